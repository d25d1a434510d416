/*
 * Puts a person into a sitting or sleeping pose and brings them back. SitDown and Sleep both go
 * through Settle, GetUp and WakeUp through Release, and each pair shares one animator flag that
 * the first sets and the second clears. The class keeps no state: everything lives in the person's
 * own components, so one instance can serve many people.
 */
#include "characters/HumanActions.h"

#include <array>

#include "characters/JoystickEvent.h"
#include "engine/Log.h"
#include "engine/animation/Animator.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"

namespace Hearth {

namespace {

// The position in each table is the anim number callers pass, so reordering entries changes which
// pose they get.
constexpr std::array<const char*, 3> kSittingStates = {"Enter", "Sitting2", "Sitting3"};
constexpr std::array<const char*, 2> kSleepingStates = {"GoingAsleep", "BenchLieDown"};

// Logs a missing person with the calling action's name and returns null, on which the callers do
// nothing.
engine::GameObject* Body(const engine::Ref<engine::GameObject>& person, const char* what) {
    engine::GameObject* go = person.TryGet();
    if (!go) engine::Log::Errorf("HumanActions.{}: no person given", what);
    return go;
}

// Switches what moves the body on or off; root motion stays off either way so a
// seat or bed pose never walks the character away from where it was placed.
void SetMobile(engine::GameObject& person, bool mobile) {
    // Each part is optional, so a character without a joystick, for example, can still be seated.
    if (auto capsule = person.GetComponent<engine::CapsuleCollider>()) capsule->SetEnabled(mobile);
    if (auto mover = person.GetComponent<engine::CharacterController>()) mover->SetEnabled(mobile);
    if (auto stick = person.GetComponent<JoystickEvent>()) stick->SetEnabled(mobile);
    if (auto anim = person.GetComponent<engine::Animator>()) anim->SetApplyRootMotion(false);
}

// N comes from the table, so a new entry widens the accepted range by itself, but the range in the
// error text must be edited by hand. For Sleep, N is 2: anim 1 plays "BenchLieDown", while 2 and
// -1 are refused.
template <std::size_t N>
void Settle(engine::GameObject& person, int anim, const std::array<const char*, N>& states, const char* rangeError,
            const char* flag) {
    SetMobile(person, false);
    if (anim < 0 || static_cast<std::size_t>(anim) >= N) {
        engine::Log::Error(rangeError);
        return;
    }
    auto animator = person.GetComponent<engine::Animator>();
    if (!animator) {
        engine::Log::Errorf("HumanActions: no Animator on '{}'", person.Path());
        return;
    }
    animator->Play(states[static_cast<std::size_t>(anim)]);
    animator->SetBool(flag, true);
}

void Release(engine::GameObject& person, const char* flag) {
    // Done before the animator is looked up, so the person can move again even when there is no
    // Animator to clear the flag on.
    SetMobile(person, true);
    if (auto animator = person.GetComponent<engine::Animator>()) {
        animator->SetBool(flag, false);
    } else {
        engine::Log::Errorf("HumanActions: no Animator on '{}'", person.Path());
    }
}

}  // namespace

void HumanActions::SitDown(const engine::Ref<engine::GameObject>& Person, int anim) {
    if (engine::GameObject* go = Body(Person, "SitDown"))
        Settle(*go, anim, kSittingStates, "Animation Ranage for Sitting is [0-2]", "sitting");
}

void HumanActions::GetUp(const engine::Ref<engine::GameObject>& Person) {
    // The flag must match the one SitDown sets, letter for letter: "sitting" is lower case, while
    // the sleeping flag is "Sleeping".
    if (engine::GameObject* go = Body(Person, "GetUp")) Release(*go, "sitting");
}

void HumanActions::Sleep(const engine::Ref<engine::GameObject>& Person, int anim) {
    if (engine::GameObject* go = Body(Person, "Sleep"))
        Settle(*go, anim, kSleepingStates, "Animation Ranage for Sleeping is [0-1]", "Sleeping");
}

void HumanActions::WakeUp(const engine::Ref<engine::GameObject>& Person) {
    if (engine::GameObject* go = Body(Person, "WakeUp")) Release(*go, "Sleeping");
}

}  // namespace Hearth
