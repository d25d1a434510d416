/*
 * Lets a character take hold of a trolley, push it and let it go. An offer stores the trolley and
 * its hand and standing places, HookIt acts on them, and UnHookItem undoes the attachment, the
 * body shape and the turning speed. The isAvail flag ties these together: it is true while hooked,
 * and it decides what the IK pass does with the hands and whether CheckAndLeave has work to do.
 * Start has to run before hooking, because it fills both body shapes.
 */
#include "characters/HookItem.h"

#include "characters/JoystickEvent.h"
#include "characters/TrollyController.h"
#include "engine/Log.h"
#include "engine/kits/Joystick.h"
#include "engine/physics/CharacterController.h"
#include "game_flow/GameManagerMaster.h"

using engine::AvatarIKGoal;
using engine::GameObject;
using engine::Ref;
using engine::Transform;

namespace Hearth::Trolly {

namespace {
// An unset button or particle object is skipped without an error, so characters without them still
// hook.
void SetActiveIfSet(const Ref<GameObject>& object, bool on) {
    if (object) object->SetActive(on);
}
}  // namespace

void HookItem::Start() {
    animator_ = GetComponent<engine::Animator>();
    if (!animator_) engine::Log::Errorf("HookItem on {}: no Animator", gameObject().Path());

    // This copy is the shape UnHookItem goes back to, so changes made to the mover after Start do
    // not survive a hook and release.
    if (auto mover = GetComponent<engine::CharacterController>())
        characterData[0] = {mover->center, mover->radius, mover->height};
    else
        engine::Log::Errorf("HookItem on {}: no CharacterController", gameObject().Path());
    // The pushing shape reaches forward over the trolley.
    characterData[1] = {glm::vec3(0.0f, 1.64f, 1.21f), 1.0f, 3.07f};
}

// Nothing is checked here and null refs are accepted; HookIt and OnAnimatorIK test each one when
// they use it.
void HookItem::ItemAvailableToHook(Ref<GameObject> item, Ref<Transform> leftHand, Ref<Transform> rightHand,
                                   Ref<Transform> playerTransform, Ref<GameObject> particle) {
    m_Item = item;
    m_LeftHPosition = leftHand;
    m_RightHPosition = rightHand;
    m_HookPosition = playerTransform;
    m_Particles = particle;
}

void HookItem::showHookButton() { SetActiveIfSet(m_HookButton, true); }
void HookItem::hideHookButton() { SetActiveIfSet(m_HookButton, false); }
void HookItem::showUnHookButton() { SetActiveIfSet(m_UnHookButton, true); }
void HookItem::hideUnHookButton() { SetActiveIfSet(m_UnHookButton, false); }

// Only a missing trolley stops the hook. A missing standing place or hooking point is logged and
// the remaining steps still run, with isAvail already true.
void HookItem::HookIt() {
    if (!m_Item) {
        engine::Log::Errorf("HookItem on {}: no trolley to hook", gameObject().Path());
        return;
    }
    hideHookButton();
    showUnHookButton();
    isAvail = true;
    SetActiveIfSet(m_Particles, false);
    // With its centre at z 1.21 and a radius of 1.0, the pushing shape covers z from 0.21 to 2.21.
    ApplyShape(characterData[1]);
    if (m_HookPosition)
        transform().SetPositionAndRotation(m_HookPosition->position(), m_HookPosition->rotation());
    else
        engine::Log::Errorf("HookItem on {}: the trolley gave no place to stand", gameObject().Path());
    if (auto mover = GetComponent<engine::CharacterController>()) mover->ResetMotion();
    // Attached only after the character has moved to its standing place; a hooking point that
    // moves with the character would otherwise drag the trolley along in that jump.
    if (m_HookingPoint)
        m_Item->transform().SetParent(&m_HookingPoint->transform(), true);
    else
        engine::Log::Errorf("HookItem on {}: no m_HookingPoint to attach the trolley to", gameObject().Path());
    // Half the 80 that UnHookItem sets, so the character turns more slowly with a trolley.
    SetTurnSpeed(40.0f);
    PauseCamera();
}

// m_Item and the grips stay stored, so HookIt can take the same trolley again without a new offer.
// The turning speed becomes a fixed 80, whatever it was before hooking.
void HookItem::UnHookItem() {
    if (m_Item) m_Item->transform().SetParent(nullptr, true);
    isAvail = false;
    hideUnHookButton();
    ApplyShape(characterData[0]);
    SetTurnSpeed(80.0f);
    PauseCamera();
}

// The test keeps a character without a trolley from having its shape and turning speed reset and
// its camera paused.
void HookItem::CheckAndLeave() {
    if (isAvail) UnHookItem();
}

void HookItem::PlaceItem(Ref<Transform> item) {
    if (!m_Item) return;
    if (auto trolley = m_Item->GetComponent<TrollyController>())
        trolley->PlaceItem(item);
    else
        engine::Log::Errorf("HookItem on {}: '{}' has no TrollyController", gameObject().Path(), m_Item->name);
}

// The states have an order: a hooked trolley wins over the selfie pose, and the hands and gaze are
// released only when neither is on.
void HookItem::OnAnimatorIK(int /*layer*/) {
    engine::Animator* a = animator_.TryGet();
    if (!a) return;
    auto grip = [a](AvatarIKGoal goal, const Transform& at) {
        a->SetIKPositionWeight(goal, 1.0f);
        a->SetIKRotationWeight(goal, 1.0f);
        a->SetIKPosition(goal, at.position());
        a->SetIKRotation(goal, at.rotation());
    };

    if (isAvail) {
        if (m_LeftHPosition && m_RightHPosition) {
            grip(AvatarIKGoal::LeftHand, *m_LeftHPosition);
            grip(AvatarIKGoal::RightHand, *m_RightHPosition);
        } else if (!gripsMissingLogged_) {
            gripsMissingLogged_ = true;
            engine::Log::Errorf("HookItem on {}: the trolley's grips are missing", gameObject().Path());
        }
        return;
    }
    if (isSelfie) {
        if (m_LookAtObject) {
            a->SetLookAtWeight(1.0f);
            a->SetLookAtPosition(m_LookAtObject->position());
        }
        // The selfie pose uses the same right-hand ref that a trolley offer fills.
        if (m_RightHPosition) grip(AvatarIKGoal::RightHand, *m_RightHPosition);
        return;
    }
    for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
        a->SetIKPositionWeight(goal, 0.0f);
        a->SetIKRotationWeight(goal, 0.0f);
    }
    a->SetLookAtWeight(0.0f);
}

void HookItem::ApplyShape(const Serialized::CharacterControllerDataHolder& shape) {
    auto mover = GetComponent<engine::CharacterController>();
    if (!mover) {
        engine::Log::Errorf("HookItem on {}: no CharacterController to reshape", gameObject().Path());
        return;
    }
    mover->center = shape.center;
    mover->radius = shape.radius;
    mover->height = shape.height;
}

void HookItem::SetTurnSpeed(float degreesPerSecond) {
    auto joystick = GetComponent<JoystickEvent>();
    if (!joystick || !joystick->stick) {
        engine::Log::Errorf("HookItem on {}: no JoystickEvent stick to set the turning speed", gameObject().Path());
        return;
    }
    // Only the x speed changes; the stick's other axis keeps its value.
    joystick->stick->speed.x = degreesPerSecond;
}

void HookItem::PauseCamera() {
    if (auto* gm = Managers::GameManagerMaster::instance.TryGet())
        gm->PauseCamMovement();
    else
        engine::Log::Errorf("HookItem on {}: no GameManagerMaster to pause the camera", gameObject().Path());
}

void HookItem::describe(engine::Fields& f) {
    f.field("m_HookingPoint", &HookItem::m_HookingPoint);
    f.field("m_HookButton", &HookItem::m_HookButton);
    f.field("m_UnHookButton", &HookItem::m_UnHookButton);
    f.field("characterData", &HookItem::characterData);
    f.field("isSelfie", &HookItem::isSelfie);
    f.field("m_LookAtObject", &HookItem::m_LookAtObject);
    // Read-only because the offer and hook methods own these values; setting isAvail alone would
    // skip the reshaping, attaching and turning speed that belong to it.
    f.readOnly("m_Item", &HookItem::m_Item);
    f.readOnly("m_Particles", &HookItem::m_Particles);
    f.readOnly("m_LeftHPosition", &HookItem::m_LeftHPosition);
    f.readOnly("m_RightHPosition", &HookItem::m_RightHPosition);
    f.readOnly("m_HookPosition", &HookItem::m_HookPosition);
    f.readOnly("isAvail", &HookItem::isAvail);
    f.readOnly("animator", &HookItem::animator_);
    f.op("ItemAvailableToHook", &HookItem::ItemAvailableToHook);
    f.op("showHookButton", &HookItem::showHookButton);
    f.op("hideHookButton", &HookItem::hideHookButton);
    f.op("showUnHookButton", &HookItem::showUnHookButton);
    f.op("hideUnHookButton", &HookItem::hideUnHookButton);
    f.op("HookIt", &HookItem::HookIt);
    f.op("UnHookItem", &HookItem::UnHookItem);
    f.op("CheckAndLeave", &HookItem::CheckAndLeave);
}

}  // namespace Hearth::Trolly
