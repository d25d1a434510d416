#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"

// Turns a reward graphic about its local z axis.
class RewardScript : public engine::Behaviour {
public:
    float speed = 90.0f;  // degrees per second

    void Update() override;

    static void describe(engine::Fields& f);
};
