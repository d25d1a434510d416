#pragma once
#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

class Fields;

// Something drawn on a canvas. A graphic that is a raycast target catches presses at its
// rectangle: the press goes to the nearest button at or above it, and anything beneath is covered.
class Graphic : public Behaviour {
public:
    Graphic() { receivesUpdates_ = false; }

    Color color;  // tint, alpha included
    bool raycastTarget = true;

    // Replaces the alpha and keeps the other channels.
    void SetAlpha(float alpha) { color.a = alpha; }

    static void describe(Fields& f);
};

}  // namespace engine
