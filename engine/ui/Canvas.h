#pragma once
#include "engine/Component.h"

namespace engine {

class Fields;

// A screen-space layer of UI. Nothing under a disabled canvas is drawn or can be pressed.
// Canvases with a higher sorting order are drawn over (and take presses before) lower ones;
// within one order, later objects in the hierarchy lie on top of earlier ones.
// A canvas with no canvas above it fills the screen; a nested one is placed by its UiRect.
class Canvas : public Behaviour {
public:
    Canvas() { receivesUpdates_ = false; }

    int sortingOrder = 0;

    static void describe(Fields& f);
};

}  // namespace engine
