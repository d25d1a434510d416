#pragma once
#include "engine/Component.h"

namespace engine {
class Fields;
}

namespace CameraRelated {

// Marks a child of a character as one of its camera viewpoints; it does nothing else.
class Camget : public engine::Behaviour {
public:
    Camget() { receivesUpdates_ = false; }
    static void describe(engine::Fields& f);
};

}  // namespace CameraRelated
