#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"

// Spins its object about its own z axis, in degrees a second.
class RotateScript : public engine::Behaviour {
public:
    float speed = 0.0f;

    void Update() override;

    static void describe(engine::Fields& f);
};
