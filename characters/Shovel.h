#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

class PlayerController;
namespace engine {
class Collider;
}

// On the shovel a character holds: when the dig strikes while the shovel touches an "Ice"
// object, the object goes with a short burst of snow and the shovel button comes back.
// The strike is the Dig state's "ShovelStrike" event on the holder's animator.
class Shovel : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> particles;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void Update() override;

    // Read access for tests.
    engine::Ref<engine::GameObject> touchedIce() const { return ice; }

    static void describe(engine::Fields& f);

private:
    engine::Sequence Burst();

    engine::Ref<PlayerController> player;
    engine::Ref<engine::GameObject> ice;
    bool counted = false;
};
