/*
 * Steers a character's hands, feet and gaze towards target transforms during the animator's IK
 * pass. SetPair and SetfootPair choose the targets from bodyTransform, and OnAnimatorIK reads them
 * on each pass, so a new pair shows from the next pass on. The mode flags decide which limbs are
 * held.
 */
#include "characters/UseIK.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/Log.h"

namespace {

using engine::AvatarIKGoal;

// Full weight at the target's pose. An empty target leaves the goal at the pass's
// cleared weights rather than holding the limb at a stale or made-up pose.
void Hold(engine::Animator& a, AvatarIKGoal goal, const engine::Ref<engine::Transform>& target) {
    const engine::Transform* t = target.TryGet();
    if (!t) return;
    a.SetIKPositionWeight(goal, 1.0f);
    a.SetIKRotationWeight(goal, 1.0f);
    a.SetIKPosition(goal, t->position());
    a.SetIKRotation(goal, t->rotation());
}

// Like Hold, an empty target changes nothing, so neither the weight nor the position is written.
void LookAt(engine::Animator& a, const engine::Ref<engine::Transform>& target) {
    const engine::Transform* t = target.TryGet();
    if (!t) return;
    a.SetLookAtWeight(1.0f);
    a.SetLookAtPosition(t->position());
}

}  // namespace

void UseIK::describe(engine::Fields& f) {
    f.field("m_LeftHPosition", &UseIK::m_LeftHPosition);
    f.field("m_RightHPosition", &UseIK::m_RightHPosition);
    f.field("m_LeftFPosition", &UseIK::m_LeftFPosition);
    f.field("m_RightFPosition", &UseIK::m_RightFPosition);
    f.field("isSelfie", &UseIK::isSelfie);
    f.field("lookingAt", &UseIK::lookingAt);
    f.field("m_LookAtObject", &UseIK::m_LookAtObject);
    f.field("bodyTransform", &UseIK::bodyTransform);
    f.field("useHand", &UseIK::useHand);
    f.field("useHandNFoot", &UseIK::useHandNFoot);
    f.readOnly("animator", &UseIK::animator_);
    f.op("SetPair", &UseIK::SetPair);
    f.op("SetfootPair", &UseIK::SetfootPair);
}

void UseIK::Start() {
    animator_ = GetComponent<engine::Animator>();
    if (!animator_) engine::Log::Errorf("UseIK: no Animator on '{}'", gameObject().Path());
}

// Bounds check shared by both setters; what names the caller in the message. With three pairs, 0
// to 2 are valid, while 3 or -1 throws std::out_of_range before any target is changed.
const HandPair& UseIK::Pair(int pairNo, const char* what) const {
    if (pairNo < 0 || static_cast<std::size_t>(pairNo) >= bodyTransform.size())
        throw std::out_of_range(fmt::format("UseIK.{}({}) on '{}': bodyTransform has {} pairs", what, pairNo,
                                            gameObject().Path(), bodyTransform.size()));
    return bodyTransform[static_cast<std::size_t>(pairNo)];
}

void UseIK::SetPair(int pairNo) {
    const HandPair& pair = Pair(pairNo, "SetPair");
    // Each side is replaced only if the pair provides it, so a pair with just a right hand leaves
    // the left target as it was.
    if (pair.leftHand) m_LeftHPosition = pair.leftHand;
    if (pair.rightHand) m_RightHPosition = pair.rightHand;
}

// Feet draw on the same bodyTransform list as hands: the pair's leftHand becomes the left foot's
// target and its rightHand the right foot's.
void UseIK::SetfootPair(int pairNo) {
    const HandPair& pair = Pair(pairNo, "SetfootPair");
    if (pair.leftHand) m_LeftFPosition = pair.leftHand;
    if (pair.rightHand) m_RightFPosition = pair.rightHand;
}

void UseIK::OnAnimatorIK(int /*layer*/) {
    // The pass runs before Start on a character's first frame: take the animator then.
    if (!animator_) animator_ = GetComponent<engine::Animator>();
    engine::Animator* a = animator_.TryGet();
    // Silent because this runs on every pass; Start already logs a missing animator.
    if (!a) return;

    // The first flag set wins. With useHand and useHandNFoot both on, only the hands are held and
    // the feet are left alone.
    if (useHand) {
        Hold(*a, AvatarIKGoal::LeftHand, m_LeftHPosition);
        Hold(*a, AvatarIKGoal::RightHand, m_RightHPosition);
    } else if (useHandNFoot) {
        Hold(*a, AvatarIKGoal::LeftHand, m_LeftHPosition);
        Hold(*a, AvatarIKGoal::RightHand, m_RightHPosition);
        Hold(*a, AvatarIKGoal::LeftFoot, m_LeftFPosition);
        Hold(*a, AvatarIKGoal::RightFoot, m_RightFPosition);
    } else if (isSelfie) {
        // Only the right hand is held here, together with the gaze; the left hand gets no target.
        LookAt(*a, m_LookAtObject);
        Hold(*a, AvatarIKGoal::RightHand, m_RightHPosition);
    } else if (lookingAt) {
        LookAt(*a, m_LookAtObject);
    } else {
        // With no mode on, zero weights let the hands and head follow the plain animation.
        for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
            a->SetIKPositionWeight(goal, 0.0f);
            a->SetIKRotationWeight(goal, 0.0f);
        }
        a->SetLookAtWeight(0.0f);
    }
}
