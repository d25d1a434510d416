#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/physics/Collider.h"

// A pickup that shows its effect and vanishes when the player touches it.
class particleScript : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> p1;  // the effect to show

    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);
};
