/*
 * Steers an animator's right hand and gaze towards two target transforms while ikActive is on, and
 * sets the weights to zero while it is off. Apply does all the work and keeps no state, so running
 * it from both Update and the IK pass simply writes the current targets again.
 */
#include "characters/Ikscript.h"

void Ikscript::describe(engine::Fields& f) {
    f.field("animator", &Ikscript::animator);
    f.field("ikActive", &Ikscript::ikActive);
    f.field("rightHandObj", &Ikscript::rightHandObj);
    f.field("lookObj", &Ikscript::lookObj);
}

void Ikscript::OnAnimatorIK(int /*layer*/) { Apply(); }

void Ikscript::Update() { Apply(); }

void Ikscript::Apply() {
    engine::Animator* a = animator.TryGet();
    if (!a) return;
    using engine::AvatarIKGoal;
    if (ikActive) {
        // The two targets are independent: one that is not set is skipped without touching its
        // weights.
        if (const engine::Transform* look = lookObj.TryGet()) {
            a->SetLookAtWeight(1.0f);
            a->SetLookAtPosition(look->position());
        }
        if (const engine::Transform* hand = rightHandObj.TryGet()) {
            a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
            a->SetIKRotationWeight(AvatarIKGoal::RightHand, 1.0f);
            a->SetIKPosition(AvatarIKGoal::RightHand, hand->position());
            a->SetIKRotation(AvatarIKGoal::RightHand, hand->rotation());
        }
    } else {
        // Written on every call while inactive, so right-hand or look-at weights set elsewhere on
        // this animator get overwritten.
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 0.0f);
        a->SetIKRotationWeight(AvatarIKGoal::RightHand, 0.0f);
        a->SetLookAtWeight(0.0f);
    }
}
