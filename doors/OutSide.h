#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class Collider;
class Fields;
}  // namespace engine

namespace DoorSystem {

class DoorManager;

// The door's trigger volume on its outer side: hands each served visitor to the door.
class OutSide : public engine::Behaviour {
public:
    // Only trigger callbacks: no per-frame calls to make.
    OutSide() { receivesUpdates_ = false; }

    engine::Ref<DoorManager> doorManager;  // on this object or the nearest ancestor, found at start

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);
};

}  // namespace DoorSystem
