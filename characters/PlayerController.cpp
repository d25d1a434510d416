/*
 * Performs a player's jobs in two phases. Set-up methods such as ItemToPickUp, PlaceItem and
 * NeedCarry only store the job in shared members; PickUpItem then reads jobtype_ and runs it.
 * Timed steps are sequences that wait for part of an animation, swap the world item with its copy
 * in m_InHandItems, and report to the level's story hub. checkNextState moves the minimap marker
 * and arrow on to the next zone. Because the sequences read the shared members after their waits,
 * a job set up in between can affect them.
 */
#include "characters/PlayerController.h"

#include <glm/gtx/norm.hpp>

#include <exception>
#include <string>

#include "characters/JoystickEvent.h"
#include "characters/PickItem.h"
#include "characters/PlayerCollection.h"
#include "characters/UseIK.h"
#include "effects/Pointer.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelUtility.h"

// The trolley hook comes with the trolley; until it is in the build no character has one.
#if __has_include("characters/HookItem.h")
#include "characters/HookItem.h"
// Both uses of the trolley hook below are compiled only under this macro, so the class is never
// named without its header.
#define SCHOOLDAY_HAS_HOOK_ITEM 1
#endif

using engine::GameObject;
using engine::Ref;
using Managers::LevelManager;

namespace {

// The story hub; none (logged) when the scene has no level manager.
Serialized::LevelBehaviours* Behaviours(const char* callback) {
    // The address points into the level manager, so callers use it at once and do not keep it
    // across a wait.
    if (LevelManager* lm = LevelManager::instance.TryGet()) return &lm->lbehaviours;
    engine::Log::Errorf("PlayerController: no level manager to report {} to", callback);
    return nullptr;
}

// A world item and its hand copy are separate objects paired by equal names, so renaming one
// breaks the pairing. An empty reference on either side never matches.
bool SameName(const Ref<GameObject>& copy, const Ref<GameObject>& item) {
    return copy && item && copy->name == item->name;
}

// The item must not be empty; one without a collider is left as it is.
void SetCollider(const Ref<GameObject>& item, bool on) {
    if (auto c = item->GetComponent<engine::Collider>()) c->SetEnabled(on);
}

}  // namespace

void PlayerController::Awake() {
    animator_ = GetComponent<engine::Animator>();
    if (!animator_) engine::Log::Errorf("PlayerController on {}: no Animator", gameObject().Path());
}

engine::Animator* PlayerController::Anim() {
    // A zone or script may call in before Awake (the object was set up inactive).
    if (!animator_) animator_ = GetComponent<engine::Animator>();
    return animator_.TryGet();
}

// Returns 0 without an Animator, so waits computed from it become zero and the job still goes
// through.
float PlayerController::BaseStateLength() {
    engine::Animator* a = Anim();
    return a ? a->GetCurrentAnimatorStateInfo(0).length : 0.0f;
}

// ---- job set-up -----------------------------------------------------------------------

void PlayerController::ItemToPickUp(Ref<GameObject> item, int Animationn, Ref<GameObject> sParticles) {
    jobtype_ = JOBTYPE::PICKUP_ITEM;
    m_Animation = Animationn;
    m_Item = item;
    // An empty argument keeps the particle object of an earlier job; the other set-up methods do
    // the same.
    if (sParticles) stateParticles = sParticles;
}

void PlayerController::IK_ItemToPickUp(Ref<GameObject> item, int hndPair, Ref<GameObject> sParticles) {
    m_Item = item;
    jobtype_ = JOBTYPE::IK_PICKUP_ITEM;
    // Selects the hand pose that IKPickUp later passes to UseIK. No animation number is stored,
    // since the IK path plays none.
    handPair = hndPair;
    if (sParticles) stateParticles = sParticles;
}

void PlayerController::PlaceItem(Ref<GameObject> item, glm::vec3 position, int Animationn, glm::quat rot,
                                 Ref<GameObject> sParticles) {
    m_Item = item;
    m_Position = position;
    m_Rotation = rot;
    jobtype_ = JOBTYPE::PLACE_ITEM;
    m_Animation = Animationn;
    if (sParticles) stateParticles = sParticles;
}

void PlayerController::IK_PlaceItem(Ref<GameObject> item, glm::vec3 position, glm::quat rot,
                                    Ref<GameObject> sParticles) {
    m_Item = item;
    m_Position = position;
    m_Rotation = rot;
    jobtype_ = JOBTYPE::IK_PLACE_ITEM;
    if (sParticles) stateParticles = sParticles;
}

void PlayerController::DropItem(Ref<GameObject> item, glm::vec3 position, int Animationn, glm::quat rotation,
                                Ref<GameObject> sParticles) {
    PlaceItem(item, position, Animationn, rotation, sParticles);
    // Has to follow the PlaceItem call, which sets the job type to PLACE_ITEM. PickUpItem tells
    // the two apart by this value alone.
    jobtype_ = JOBTYPE::DROP_ITEM;
}

void PlayerController::ThrowParticles(Ref<GameObject> parent, glm::vec3 position, int Animationn,
                                      Ref<GameObject> sParticles) {
    // Holds the object the zone passed as parent, not something to carry; PutOutFire does not read
    // it.
    m_Item = parent;
    m_Position = position;
    jobtype_ = JOBTYPE::THROW_PARTICLES;
    m_Animation = Animationn;
    if (sParticles) stateParticles = sParticles;
}

void PlayerController::ItemStateChange(Ref<GameObject> item, int Animationn, Ref<GameObject> sParticles) {
    m_Item = item;
    jobtype_ = JOBTYPE::SWITCH_ITEM_STATE;
    m_Animation = Animationn;
    if (sParticles) stateParticles = sParticles;
}

void PlayerController::PlayAnimation(glm::vec3 position, glm::quat rotation) {
    m_Position = position;
    m_Rotation = rotation;
    jobtype_ = JOBTYPE::PLAY_ANIMATION;
}

// The three values stay in force for later jobs until the next call, so a zone sends them before
// each job that depends on them.
void PlayerController::NeedCarry(bool carrying, bool otherAnimation, int carryAnim) {
    carry = carrying;
    otherAnim = otherAnimation;
    carryAnims = carryAnim;
}

void PlayerController::NextState(Ref<GameObject> state, Ref<GameObject> pState) {
    // Only stored here; the next zone is not activated until checkNextState runs as part of the
    // job.
    m_NextState = state;
    m_PreviousState = pState;
}

void PlayerController::PlayerPosition(glm::vec3 position) { m_Position = position; }

// ---- performing the job ---------------------------------------------------------------

void PlayerController::PickUpItem() {
    if (m_PickUpButton) m_PickUpButton->SetActive(false);
    if (stateParticles) stateParticles->SetActive(false);

    // JoystickEvent::Run is a toggle, so it may be called only while "Run" is true; otherwise this
    // would start the character running.
    if (engine::Animator* a = Anim(); a && a->GetBool("Run")) {
        if (auto joystick = GetComponent<JoystickEvent>())
            joystick->Run();
        else
            engine::Log::Errorf("PlayerController on {}: no JoystickEvent to stop running", gameObject().Path());
    }

    // PICKUP_ITEM has no case of its own and is handled by the default branch.
    switch (jobtype_) {
        case JOBTYPE::PLACE_ITEM:
            Placing(false);
            return;
        case JOBTYPE::DROP_ITEM:
            Placing(true);
            return;
        case JOBTYPE::THROW_PARTICLES:
            GrabReleaseAnim();
            StartSequence(PutOutFire());
            return;
        case JOBTYPE::IK_PICKUP_ITEM:
            IKPickUp();
            return;
        case JOBTYPE::IK_PLACE_ITEM:
            IKPlacement();
            return;
        case JOBTYPE::SWITCH_ITEM_STATE:
            // Runs before the timed part, so the next zone is already active while the item is
            // still visible.
            checkNextState();
            GrabReleaseAnim();
            StartSequence(ItemState(m_Item));
            return;
        case JOBTYPE::PLAY_ANIMATION:
            checkNextState();
            // No animation is started here; the story hub is told and acts on it.
            if (auto* b = Behaviours("PerformAnimationAction")) b->PerformAnimationAction();
            return;
        default:
            AnimatedPickUp();
            return;
    }
}

void PlayerController::AnimatedPickUp() {
    if (!m_Item) return;
    // A character pushing the trolley lets go of it first.
#ifdef SCHOOLDAY_HAS_HOOK_ITEM
    if (auto hook = GetComponent<Hearth::Trolly::HookItem>()) hook->CheckAndLeave();
#endif

    // Face the item, turning about the vertical axis only.
    glm::vec3 target = m_Item->transform().position();
    const glm::vec3 own = transform().position();
    target.y = own.y;
    // The height is levelled first so the character does not tilt. An item at (3, 2, 4) seen from
    // the origin becomes (3, 0, 4), squared distance 25, and the character turns. Directly above
    // or below, the distance is 0 and there is no direction to face, so the turn is skipped.
    if (glm::distance2(target, own) > 1e-8f) transform().LookAt(target);

    // With otherAnim off there is neither a grab animation nor the input pause that comes with it.
    if (otherAnim) GrabReleaseAnim();
    PlayerCollection::ItemCollected().push_back(m_Item);
    checkNextState();
    // Read now, before the animation step: the length of the state being left.
    const float length = BaseStateLength();
    // The length is passed by value, so a later state change does not alter the wait. A length of
    // 2 moves the item into the hand after 1.
    StartSequence(PickingSequence(length));
    b_PickedUp = true;
}

// Shows the hand copy and hides the world item. SameName also proves that m_Item is set, which
// SetCollider needs. When no copy has the item's name, the world item stays as it is.
void PlayerController::TakeIntoHand() {
    for (const auto& copy : m_InHandItems) {
        if (!SameName(copy, m_Item)) continue;
        copy->SetActive(true);
        SetCollider(m_Item, false);
        m_Item->SetActive(false);
    }
}

engine::Sequence PlayerController::PickingSequence(float length) {
    co_await engine::Wait(length * 0.5);
    TakeIntoHand();
    // Set once the item is in hand, so the finished job is not read as a pending IK, place or drop
    // job.
    jobtype_ = JOBTYPE::DONE;
    if (carry) StartSequence(CarryPose());
    // Reported after the swap, so the hub sees the world item already hidden.
    if (auto* b = Behaviours("PickUpAction")) b->PickUpAction(m_Item);
}

engine::Sequence PlayerController::CarryPose() {
    co_await engine::Wait(1.0);
    engine::Animator* a = Anim();
    if (!a) co_return;
    // Value 1 sets only the bool, 2 also sets the integer to 1, and any other value leaves without
    // touching the layers.
    if (carryAnims == 1) {
        a->SetBool("carry", true);
    } else if (carryAnims == 2) {
        a->SetBool("carry", true);
        a->SetInteger("carryAnims", 1);
    } else {
        co_return;
    }
    // Without weight on layers 1 and 2 the pose would not show over the base layer. UnCarry and
    // Release set the same two back to 0.
    a->SetLayerWeight(1, 1.0f);
    a->SetLayerWeight(2, 1.0f);
}

void PlayerController::Placing(bool drop) {
    PlayerCollection::ItemCollected().push_back(m_Item);
    if (drop && stateParticles) stateParticles->SetActive(false);
    // Comes before the put-down because, with UpdateNext set, the next zone receives m_Item from
    // here.
    checkNextState();
    b_PickedUp = false;
    // A carried item takes its own route: with otherAnim set, Release puts it down and reports
    // UncarryAction instead of ItemPlaceAction.
    if (carry) {
        UnCarry();
        return;
    }
    GrabReleaseAnim();
    const float length = BaseStateLength();
    StartSequence(PutDown(length, drop));
    // The report does not wait for PutDown, so the hub can be told before the item is back in the
    // world.
    if (auto* b = Behaviours("ItemPlaceAction")) b->ItemPlaceAction(m_Item);
}

// Every hand copy is hidden before the names are compared, so the hands end up empty. With copies
// Cup and Broom and the item Broom, both copies go and only the world Broom is placed.
void PlayerController::PutDownAt(const Ref<GameObject>& item) {
    for (const auto& copy : m_InHandItems) {
        if (!copy) continue;
        copy->SetActive(false);
        if (!SameName(copy, item)) continue;
        // The item is moved while still inactive, so it does not appear for a moment at its old
        // place.
        item->transform().SetPositionAndRotation(m_Position, m_Rotation);
        SetCollider(item, true);
        item->SetActive(true);
    }
}

engine::Sequence PlayerController::PutDown(float length, bool drop) {
    co_await engine::Wait(length * 0.5);
    PutDownAt(m_Item);
    if (!drop) co_return;

    // The dropped item falls under physics for a moment before it goes into the trolley.
    Ref<GameObject> dropped = m_Item;
    // The local reference keeps following this item through the next wait even if m_Item is
    // changed meanwhile.
    if (!dropped) co_return;
    // An item that already has a body of its own keeps it.
    Ref<engine::Rigidbody> body;
    if (!dropped->GetComponent<engine::Rigidbody>()) body = dropped->AddComponent<engine::Rigidbody>();
    co_await engine::Wait(2.5);
    // body is set only when a Rigidbody was added above, so an item's own body is never destroyed.
    // The check also covers an item that was destroyed during the wait.
    if (body) engine::Destroy(*body);
    // The hook puts a copy into the trolley; without a hook the item stays where it fell.
#ifdef SCHOOLDAY_HAS_HOOK_ITEM
    if (auto hook = GetComponent<Hearth::Trolly::HookItem>(); hook && dropped) hook->PlaceItem(dropped->transform());
#endif
    m_Item.Reset();
}

void PlayerController::UnCarry() {
    // With otherAnim set, the whole release, including clearing the carry flag, is left to the
    // sequence.
    if (otherAnim) {
        StartSequence(Release());
        return;
    }
    carry = false;
    if (engine::Animator* a = Anim()) {
        a->SetBool("carry", false);
        a->SetLayerWeight(1, 0.0f);
        a->SetLayerWeight(2, 0.0f);
    }
}

// Drops the carry pose at once, then waits before swapping the hand copy for the world item, so
// the release animation has time to play.
engine::Sequence PlayerController::Release() {
    if (engine::Animator* a = Anim()) {
        a->SetBool("carry", false);
        a->SetInteger("carryAnims", 0);
        a->SetLayerWeight(1, 0.0f);
        a->SetLayerWeight(2, 0.0f);
    }
    GrabReleaseAnim();
    co_await engine::Wait(1.0);
    // Cleared only after the wait; until then Placing still treats the character as carrying.
    carry = false;
    // The collider stays off since the pick-up.
    for (const auto& copy : m_InHandItems) {
        if (!SameName(copy, m_Item)) continue;
        copy->SetActive(false);
        m_Item->transform().SetPositionAndRotation(m_Position, m_Rotation);
        m_Item->SetActive(true);
    }
    if (auto* b = Behaviours("UncarryAction")) b->UncarryAction(m_Item);
}

void PlayerController::IKPickUp() {
    // The swap is immediate, since no animation has to reach the item first.
    TakeIntoHand();
    jobtype_ = JOBTYPE::DONE;
    // A missing UseIK is logged and the pick-up continues, so the chain and the story report are
    // not lost with it.
    try {
        auto ik = GetComponent<UseIK>();
        if (!ik) throw std::runtime_error("no UseIK on " + gameObject().Path());
        // The pair is set before useHand turns the hands on, so they do not start with the
        // previous pose.
        ik->SetPair(handPair);
        ik->useHand = true;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
    checkNextState();
    if (auto* b = Behaviours("PickUpAction")) b->PickUpAction(m_Item);
}

void PlayerController::IKPlacement() {
    PlayerCollection::ItemCollected().push_back(m_Item);
    checkNextState();
    b_PickedUp = false;
    // Runs after checkNextState but leaves m_Item set, so the report below still names the item
    // that was placed.
    PutDownAt(m_Item);
    if (auto ik = GetComponent<UseIK>())
        ik->useHand = false;
    else
        engine::Log::Errorf("PlayerController on {}: no UseIK to release the hands", gameObject().Path());
    if (auto* b = Behaviours("ItemPlaceAction")) b->ItemPlaceAction(m_Item);
}

engine::Sequence PlayerController::PutOutFire() {
    co_await engine::Wait(3.0);
    if (engine::Animator* a = Anim()) a->SetBool("craft", false);
    // Hand copy 3 is the extinguisher; its child 0 is the spray.
    Ref<GameObject> extinguisher = m_InHandItems.size() > 3 ? m_InHandItems[3] : Ref<GameObject>();
    if (extinguisher && extinguisher->transform().childCount() > 0)
        extinguisher->transform().GetChild(0).gameObject().SetActive(false);
    else
        engine::Log::Errorf("PlayerController on {}: hand copy 3 with a child 0 is missing", gameObject().Path());
    if (auto* b = Behaviours("Generic2Trigger")) b->Generic2Trigger();
}

// The item is a by-value parameter stored with the sequence, so a new m_Item set during the wait
// does not change which object is hidden and reported.
engine::Sequence PlayerController::ItemState(Ref<GameObject> item) {
    co_await engine::Wait(1.0);
    if (item) item->SetActive(false);
    if (auto* b = Behaviours("ItemStatechangeAction")) b->ItemStatechangeAction(item);
    jobtype_ = JOBTYPE::DONE;
}

// Number 3 plays a state directly, while 2 and 1 fire triggers and leave the transition to the
// animator. Any other number returns early, so movement is not paused when nothing plays.
void PlayerController::GrabReleaseAnim() {
    engine::Animator* a = Anim();
    if (!a) return;
    switch (m_Animation) {
        case 3:
            a->Play("2Hand");
            break;
        case 2:
            a->SetTrigger("pick");
            break;
        case 1:
            a->SetTrigger("knock");
            break;
        default:
            return;
    }
    StartSequence(InputPause(BaseStateLength()));
}

// Hides the stick for the given length so the character cannot be steered during the animation.
// Without a stick the wait and the camera call still take place.
engine::Sequence PlayerController::InputPause(float length) {
    Ref<GameObject> stick;
    if (auto joystick = GetComponent<JoystickEvent>(); joystick && joystick->stick)
        stick = Ref<GameObject>(joystick->stick->gameObject());
    else
        engine::Log::Errorf("PlayerController on {}: no JoystickEvent stick to pause", gameObject().Path());
    if (stick) stick->SetActive(false);
    co_await engine::Wait(length);
    // Uses the reference taken before the wait, so the same object that was hidden is shown again;
    // it is tested again because it may be gone by now.
    if (stick) stick->SetActive(true);
    if (auto* gm = Managers::GameManagerMaster::instance.TryGet())
        gm->PauseCamMovement();
    else
        engine::Log::Errorf("PlayerController on {}: no game manager to resume the camera", gameObject().Path());
}

void PlayerController::checkNextState() {
    // Without a next state nothing moves on, and the previous zone also keeps its minimap marker.
    if (!m_NextState) return;
    m_NextState->SetActive(true);
    // With UpdateNext off the next object is only marked on the minimap. With it on, it must have
    // a PickItem, which receives the item before being marked.
    if (!UpdateNext) {
        Utility::LevelUtility::ShowOnMiniMap(m_NextState);
    } else if (auto zone = m_NextState->GetComponent<PickItem>()) {
        // The zone where the picked item must go down receives it from here.
        zone->item = m_Item;
        Utility::LevelUtility::ShowOnMiniMap(m_NextState);
    }
    // The search starts at the character and includes its children. A character without a Pointer
    // gets a warning, and the chain still continues.
    if (auto arrow = gameObject().GetComponentInChildren<Pointer>())
        arrow->point = Ref<engine::Transform>(m_NextState->transform());
    else
        engine::Log::Warningf("PlayerController on {}: no active Pointer for the arrow", gameObject().Path());
    if (LevelManager::instance)
        Utility::LevelUtility::HideFromMiniMap(m_PreviousState);
    else
        engine::Log::Errorf("PlayerController on {}: no level manager to retire the previous zone",
                            gameObject().Path());
}

// ---- other actions --------------------------------------------------------------------

void PlayerController::UseShovel() {
    if (engine::Animator* a = Anim()) a->Play("Dig");
    b_useShovel = true;
    if (m_UseShovelButton) m_UseShovelButton->SetActive(false);
}

// Applies the pose chosen by carryAnims but does not set the carry flag, which belongs to
// NeedCarry.
void PlayerController::Carry() { StartSequence(CarryPose()); }

void PlayerController::TalkA() { StartSequence(Talk("talkA")); }
void PlayerController::TalkB() { StartSequence(Talk("talkB")); }

// Raises layers 1 and 2 for the gesture, waits for the length of layer 1's current state, then
// lowers them. The length comes from layer 1 because the base layer's state has its own timing.
engine::Sequence PlayerController::Talk(const char* trigger) {
    engine::Animator* a = Anim();
    if (!a) co_return;
    a->SetLayerWeight(1, 1.0f);
    a->SetLayerWeight(2, 1.0f);
    a->SetTrigger(trigger);
    const float length = a->GetCurrentAnimatorStateInfo(1).length;
    co_await engine::Wait(length);
    // The animator is fetched again because the raw pointer from before the wait may no longer be
    // valid.
    if (engine::Animator* after = Anim()) {
        after->SetLayerWeight(1, 0.0f);
        after->SetLayerWeight(2, 0.0f);
    }
}

void PlayerController::Washing() { StartSequence(WashingSequence()); }
void PlayerController::Cooking() { StartSequence(CookingSequence()); }
void PlayerController::showMakeItemButton() { StartSequence(MakeItemSequence()); }

engine::Sequence PlayerController::WashingSequence() {
    co_await engine::Wait(2.0);
    if (LevelManager* lm = LevelManager::instance.TryGet())
        lm->Success();
    else
        engine::Log::Errorf("PlayerController on {}: no level manager for the success", gameObject().Path());
}

// Ends the "craft" pose, shows the item's second child and brings the joystick back. Each step is
// checked separately, so a missing item does not leave the player without the joystick.
engine::Sequence PlayerController::CookingSequence() {
    co_await engine::Wait(2.0);
    if (engine::Animator* a = Anim()) a->SetBool("craft", false);
    // Child index 1 needs at least two children, hence the test for more than one.
    if (m_Item && m_Item->transform().childCount() > 1)
        m_Item->transform().GetChild(1).gameObject().SetActive(true);
    else
        engine::Log::Errorf("PlayerController on {}: the item has no child 1 to show", gameObject().Path());
    LevelManager* lm = LevelManager::instance.TryGet();
    if (lm && lm->m_Joystick)
        lm->m_Joystick->SetActive(true);
    else
        engine::Log::Errorf("PlayerController on {}: no level manager joystick to show", gameObject().Path());
}

engine::Sequence PlayerController::MakeItemSequence() { co_await engine::Wait(2.0); }

void PlayerController::describe(engine::Fields& f) {
    f.field("m_PickUpButton", &PlayerController::m_PickUpButton);
    f.field("m_UseShovelButton", &PlayerController::m_UseShovelButton);
    f.field("m_InHandItems", &PlayerController::m_InHandItems);
    f.field("UpdateNext", &PlayerController::UpdateNext);
    f.field("b_useShovel", &PlayerController::b_useShovel);
    f.field("b_PickedUp", &PlayerController::b_PickedUp);
    f.field("workWithShovel", &PlayerController::workWithShovel);
    // The job in hand: kept by the controller itself, so only read.
    f.readOnly("m_Item", &PlayerController::m_Item);
    f.readOnly("m_Position", &PlayerController::m_Position);
    f.readOnly("m_Rotation", &PlayerController::m_Rotation);
    f.readOnly("m_NextState", &PlayerController::m_NextState);
    f.readOnly("m_PreviousState", &PlayerController::m_PreviousState);
    f.readOnly("stateParticles", &PlayerController::stateParticles);
    f.readOnly("jobtype", &PlayerController::jobtype_);
    f.readOnly("m_Animation", &PlayerController::m_Animation);
    f.readOnly("carry", &PlayerController::carry);
    f.readOnly("carryAnims", &PlayerController::carryAnims);
    f.readOnly("handPair", &PlayerController::handPair);
    f.readOnly("otherAnim", &PlayerController::otherAnim);
    // The zones' job set-up, callable as a zone would.
    f.op("ItemToPickUp", &PlayerController::ItemToPickUp);
    f.op("IK_ItemToPickUp", &PlayerController::IK_ItemToPickUp);
    f.op("PlaceItem", &PlayerController::PlaceItem);
    f.op("IK_PlaceItem", &PlayerController::IK_PlaceItem);
    f.op("DropItem", &PlayerController::DropItem);
    f.op("ThrowParticles", &PlayerController::ThrowParticles);
    f.op("ItemStateChange", &PlayerController::ItemStateChange);
    f.op("PlayAnimation", &PlayerController::PlayAnimation);
    f.op("NeedCarry", &PlayerController::NeedCarry);
    f.op("NextState", &PlayerController::NextState);
    f.op("PlayerPosition", &PlayerController::PlayerPosition);
    f.op("PickUpItem", &PlayerController::PickUpItem);
    f.op("UseShovel", &PlayerController::UseShovel);
    f.op("checkNextState", &PlayerController::checkNextState);
    f.op("Carry", &PlayerController::Carry);
    f.op("UnCarry", &PlayerController::UnCarry);
    f.op("TalkA", &PlayerController::TalkA);
    f.op("TalkB", &PlayerController::TalkB);
    f.op("GrabReleaseAnim", &PlayerController::GrabReleaseAnim);
    f.op("Washing", &PlayerController::Washing);
    f.op("Cooking", &PlayerController::Cooking);
    f.op("showMakeItemButton", &PlayerController::showMakeItemButton);
}
