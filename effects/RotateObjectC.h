#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"

// Spins its object about its own axes, in degrees a second.
class RotateObjectC : public engine::Behaviour {
public:
    float rotateX = 0.0f;
    float rotateY = 5.0f;
    float rotateZ = 0.0f;

    void Update() override;

    static void describe(engine::Fields& f);
};
