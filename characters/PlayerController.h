/*
 * Holds the one pending job of a playable character, with its item, target pose, animation or hand
 * pair, and carry state. Outside callers fill these fields through the set-up methods, PickUpItem
 * then runs the job, and private Sequence methods cover the steps that can spread over several
 * frames. The public flags are shared with other components: Shovel raises and clears
 * workWithShovel, and TrollyController reads b_PickedUp before it offers itself. A name table for
 * the job types closes the header.
 */
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/animation/Animator.h"

// Performs the jobs the interaction zones hand to a playable character: the zone stores the
// job here, the pick-up button (through PlayerSwitching::PickUp) runs it with PickUpItem.
// Held items are never reparented: the hand copies (inactive children of the hands) are
// matched to world items by exact name and shown in their place.
class PlayerController : public engine::Behaviour {
public:
    // A character has a single job type at a time, kept in jobtype_ and starting at NONE. The
    // numbers are written out, so a new entry with its own number leaves the others unchanged; it
    // also needs a row in the EnumNames table below.
    enum class JOBTYPE {
        NONE = 0,
        DONE = 1,
        WORKING = 2,
        PICKUP_ITEM = 3,
        PLACE_ITEM = 4,
        IK_PICKUP_ITEM = 5,
        IK_PLACE_ITEM = 6,
        DROP_ITEM = 7,
        THROW_PARTICLES = 8,
        SWITCH_ITEM_STATE = 9,
        PLAY_ANIMATION = 10,
    };

    // The HUD buttons are held per character. Shovel::Update switches m_UseShovelButton back on
    // after a strike has removed the ice.
    engine::Ref<engine::GameObject> m_PickUpButton;
    engine::Ref<engine::GameObject> m_UseShovelButton;
    std::vector<engine::Ref<engine::GameObject>> m_InHandItems;
    bool UpdateNext = false;
    // Cleared by Shovel::Update together with workWithShovel once a strike has been used up.
    bool b_useShovel = false;
    // While this is true, TrollyController::OnTriggerEnter turns the character away, so a trolley
    // is not offered to full hands.
    bool b_PickedUp = false;
    // Raised by the listener Shovel adds to the holder's animator and lowered by Shovel::Update,
    // so one strike is handled once.
    bool workWithShovel = false;

    // Job set-up, called by the zones; each only stores. A particles argument replaces the
    // stored one only when it is set.
    void ItemToPickUp(engine::Ref<engine::GameObject> item, int Animationn, engine::Ref<engine::GameObject> sParticles);
    // The IK jobs take no animation number; this one takes a hand pair index in its place.
    void IK_ItemToPickUp(engine::Ref<engine::GameObject> item, int hndPair, engine::Ref<engine::GameObject> sParticles);
    void PlaceItem(engine::Ref<engine::GameObject> item, glm::vec3 position, int Animationn, glm::quat rot,
                   engine::Ref<engine::GameObject> sParticles);
    void IK_PlaceItem(engine::Ref<engine::GameObject> item, glm::vec3 position, glm::quat rot,
                      engine::Ref<engine::GameObject> sParticles);
    void DropItem(engine::Ref<engine::GameObject> item, glm::vec3 position, int Animationn, glm::quat rotation,
                  engine::Ref<engine::GameObject> sParticles);
    void ThrowParticles(engine::Ref<engine::GameObject> parent, glm::vec3 position, int Animationn,
                        engine::Ref<engine::GameObject> sParticles);
    void ItemStateChange(engine::Ref<engine::GameObject> item, int Animationn,
                         engine::Ref<engine::GameObject> sParticles);
    void PlayAnimation(glm::vec3 position, glm::quat rotation);
    // Two bools stand side by side here, so swapped arguments still compile; check the order at
    // each call.
    void NeedCarry(bool carrying, bool otherAnimation, int carryAnim);
    void NextState(engine::Ref<engine::GameObject> state, engine::Ref<engine::GameObject> pState);
    void PlayerPosition(glm::vec3 position);

    // Actions.
    void PickUpItem();
    void UseShovel();
    void checkNextState();
    void Carry();
    void UnCarry();
    void TalkA();
    void TalkB();
    void GrabReleaseAnim();
    void Washing();
    void Cooking();
    void showMakeItemButton();

    void Awake() override;

    // Read access for the zones, scripts and tests.
    JOBTYPE jobtype() const { return jobtype_; }
    engine::Ref<engine::GameObject> item() const { return m_Item; }
    // Returns a reference to the live member, so a caller that keeps it sees later setPosition
    // writes. Copy the vector to freeze a value.
    const glm::vec3& position() const { return m_Position; }
    void setPosition(const glm::vec3& p) { m_Position = p; }  // the zones' target position
    const glm::quat& rotation() const { return m_Rotation; }
    engine::Ref<engine::GameObject> nextState() const { return m_NextState; }
    engine::Ref<engine::GameObject> previousState() const { return m_PreviousState; }
    engine::Ref<engine::GameObject> particles() const { return stateParticles; }
    int animation() const { return m_Animation; }
    bool carrying() const { return carry; }
    int carryAnimation() const { return carryAnims; }
    bool otherAnimation() const { return otherAnim; }
    int pair() const { return handPair; }

    static void describe(engine::Fields& f);

private:
    engine::Animator* Anim();
    void AnimatedPickUp();
    void Placing(bool drop);
    void IKPickUp();
    void IKPlacement();
    void TakeIntoHand();
    void PutDownAt(const engine::Ref<engine::GameObject>& item);
    float BaseStateLength();

    engine::Sequence PickingSequence(float length);
    engine::Sequence CarryPose();
    engine::Sequence PutDown(float length, bool drop);
    engine::Sequence Release();
    engine::Sequence PutOutFire();
    // The Ref is taken by value so that a coroutine body keeps its own copy in its frame; a
    // reference parameter could dangle after the first suspension.
    engine::Sequence ItemState(engine::Ref<engine::GameObject> item);
    engine::Sequence InputPause(float length);
    // Only the pointer would be kept across a suspension, so the text must outlive the sequence,
    // as a string literal does.
    engine::Sequence Talk(const char* trigger);
    engine::Sequence WashingSequence();
    engine::Sequence CookingSequence();
    engine::Sequence MakeItemSequence();

    engine::Ref<engine::GameObject> m_Item;
    glm::vec3 m_Position{0.0f};
    // glm's constructor takes w first, so 1, 0, 0, 0 is the identity rotation.
    glm::quat m_Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Ref<engine::GameObject> m_NextState;
    engine::Ref<engine::GameObject> m_PreviousState;
    engine::Ref<engine::GameObject> stateParticles;
    // The trailing underscore keeps the field apart from the jobtype() accessor, since a class
    // cannot use one name for both.
    JOBTYPE jobtype_ = JOBTYPE::NONE;
    int m_Animation = 0;
    bool carry = false;
    int carryAnims = 0;
    int handPair = 0;
    bool otherAnim = true;

    engine::Ref<engine::Animator> animator_;
};

// A specialization must stand at namespace scope, after the class that defines the enum.
template <>
struct engine::EnumNames<PlayerController::JOBTYPE> {
    // One row per enumerator, each name spelled exactly like its identifier. An enumerator without
    // a row would have no name in this table.
    static constexpr std::pair<PlayerController::JOBTYPE, const char*> values[] = {
        {PlayerController::JOBTYPE::NONE, "NONE"},
        {PlayerController::JOBTYPE::DONE, "DONE"},
        {PlayerController::JOBTYPE::WORKING, "WORKING"},
        {PlayerController::JOBTYPE::PICKUP_ITEM, "PICKUP_ITEM"},
        {PlayerController::JOBTYPE::PLACE_ITEM, "PLACE_ITEM"},
        {PlayerController::JOBTYPE::IK_PICKUP_ITEM, "IK_PICKUP_ITEM"},
        {PlayerController::JOBTYPE::IK_PLACE_ITEM, "IK_PLACE_ITEM"},
        {PlayerController::JOBTYPE::DROP_ITEM, "DROP_ITEM"},
        {PlayerController::JOBTYPE::THROW_PARTICLES, "THROW_PARTICLES"},
        {PlayerController::JOBTYPE::SWITCH_ITEM_STATE, "SWITCH_ITEM_STATE"},
        {PlayerController::JOBTYPE::PLAY_ANIMATION, "PLAY_ANIMATION"},
    };
};
