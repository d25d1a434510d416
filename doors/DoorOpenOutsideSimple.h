#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"
#include "engine/physics/BoxCollider.h"

namespace engine {
class Collider;
class Fields;
}  // namespace engine

// An outside trigger that opens its door once, for the first tagged visitor, and leaves it open.
class DoorOpenOutsideSimple : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> RoomItems;  // optional
    bool DoorStatus = false;                    // open for good
    std::vector<std::string> Tags;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::BoxCollider> solid;

    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);
};
