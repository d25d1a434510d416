#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/physics/Collider.h"

// A pickup that vanishes and shows its effect when the player touches it.
class particle2 : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> p;  // the effect to show

    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);
};
