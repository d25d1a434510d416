/*
 * Pins the rider's hands and feet to the bike's grip targets during the animator's IK pass. Each
 * pass looks up the bike afresh from the hierarchy, so seating or unseating the rider takes effect
 * without registration.
 */
#include "engine/kits/BikeRiderAnimation.h"

#include <algorithm>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/kits/BikeController.h"

namespace engine {

void BikeRiderAnimation::describe(Fields& f) {
    f.field("ikActive", &BikeRiderAnimation::ikActive);
    f.field("ikWeight", &BikeRiderAnimation::ikWeight);
}

Ref<BikeController> BikeRiderAnimation::CurrentBike() const {
    // Starts at the parent, so the rider's own object is left out of the search; a rider at the
    // scene root gets an empty Ref.
    const GameObject* parent = gameObject().ParentObject();
    return parent ? parent->GetComponentInParent<BikeController>() : Ref<BikeController>();
}

void BikeRiderAnimation::OnAnimatorIK(int /*layer*/) {
    if (!ikActive) return;
    Ref<Animator> animator = GetComponent<Animator>();
    Ref<BikeController> bike = CurrentBike();
    if (!animator || !bike) return;
    // One clamped weight serves all four goals, for position and rotation alike: 1.5 acts as 1.
    const float weight = std::clamp(ikWeight, 0.0f, 1.0f);
    const std::pair<AvatarIKGoal, Transform*> goals[] = {
        {AvatarIKGoal::LeftHand, bike->leftHandTarget.TryGet()},
        {AvatarIKGoal::RightHand, bike->rightHandTarget.TryGet()},
        {AvatarIKGoal::LeftFoot, bike->leftFootTarget.TryGet()},
        {AvatarIKGoal::RightFoot, bike->rightFootTarget.TryGet()},
    };
    for (const auto& [goal, target] : goals) {
        if (!target) continue;
        animator->SetIKPosition(goal, target->position());
        animator->SetIKRotation(goal, target->rotation());
        animator->SetIKPositionWeight(goal, weight);
        animator->SetIKRotationWeight(goal, weight);
    }
}

}  // namespace engine
