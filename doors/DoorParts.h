#pragma once
#include <string_view>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"
#include "engine/physics/BoxCollider.h"

// What a simple door trigger finds at start: the door's animator and solid box collider (on the
// trigger's object or its nearest ancestor) and the trigger on the door's other side.
struct DoorParts {
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::BoxCollider> solid;
    engine::Ref<engine::GameObject> opposite;

    // An inside trigger's opposite is its sibling "Outside", an outside trigger's the parent's child 0
    // (which must not be the outside trigger itself).
    static DoorParts Find(const engine::GameObject& trigger, bool insideTrigger);

    void SetBool(std::string_view name, bool value) const;
    void SetOppositeActive(bool active) const;
    // Only a blocking collider: a trigger volume found as the first box stays as it is.
    void SetSolidEnabled(bool enabled) const;
    // One step of at most 2 x the frame time straight towards the opposite trigger.
    void StepTowardsOpposite(engine::GameObject* visitor) const;
};
