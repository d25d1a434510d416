#pragma once
#include <array>

#include "characters/CharacterControllerDataHolder.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"

namespace Hearth::Trolly {

// On each character that can push the shopping trolley: takes the trolley the trolley's
// trigger offers, attaches it to the hooking point, widens the capsule mover over it, slows
// the joystick's turning and keeps both hands on the grips in the IK pass.
class HookItem : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> m_HookingPoint;
    engine::Ref<engine::GameObject> m_HookButton;
    engine::Ref<engine::GameObject> m_UnHookButton;
    // Entry 0 walking alone, entry 1 while pushing; both are filled at start.
    std::array<Serialized::CharacterControllerDataHolder, 2> characterData{};
    bool isSelfie = false;
    engine::Ref<engine::Transform> m_LookAtObject;

    // Called by the trolley when the character walks into its trigger.
    void ItemAvailableToHook(engine::Ref<engine::GameObject> item, engine::Ref<engine::Transform> leftHand,
                             engine::Ref<engine::Transform> rightHand, engine::Ref<engine::Transform> playerTransform,
                             engine::Ref<engine::GameObject> particle);
    void showHookButton();
    void hideHookButton();
    void showUnHookButton();
    void hideUnHookButton();

    void HookIt();
    void UnHookItem();
    // Before a pick-up: let go of the trolley if it is attached.
    void CheckAndLeave();
    // A dropped item goes into the stored trolley; skipped when none is stored.
    void PlaceItem(engine::Ref<engine::Transform> item);

    void Start() override;
    void OnAnimatorIK(int layer) override;

    // Read access for scripts and tests.
    bool attached() const { return isAvail; }
    engine::Ref<engine::GameObject> item() const { return m_Item; }

    static void describe(engine::Fields& f);

private:
    void ApplyShape(const Serialized::CharacterControllerDataHolder& shape);
    void SetTurnSpeed(float degreesPerSecond);
    void PauseCamera();

    engine::Ref<engine::GameObject> m_Item;
    engine::Ref<engine::GameObject> m_Particles;
    engine::Ref<engine::Transform> m_LeftHPosition;
    engine::Ref<engine::Transform> m_RightHPosition;
    engine::Ref<engine::Transform> m_HookPosition;
    bool isAvail = false;

    engine::Ref<engine::Animator> animator_;
    bool gripsMissingLogged_ = false;
};

}  // namespace Hearth::Trolly
