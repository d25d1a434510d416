/*
 * Carries out one stored job at a time for an NPC. A caller first fills in the item, pose,
 * animation number and next zone through the set-up methods, then Execute picks a branch by
 * jobtype_. Most branches start sequences that wait, then swap the world item with its namesake
 * among the hand copies, and tell the level behaviours through Report. Several sequences read the
 * shared job fields only after their wait, so the set-up has to stay unchanged until they are
 * done.
 */
#include "characters/AIController.h"

#include <glm/gtx/norm.hpp>

#include "characters/JoystickEvent.h"
#include "characters/PickItem.h"
#include "characters/PlayerCollection.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelUtility.h"
#include "npc/HumanAIMovement.h"

// The trolley hook comes with the trolley; until it is in the build no character has one.
#if __has_include("characters/HookItem.h")
#include "characters/HookItem.h"
// Both uses of HookItem, in AnimatedPickUp and PutDown, compile away when this is not defined.
#define SCHOOLDAY_HAS_HOOK_ITEM 1
#endif

using engine::GameObject;
using engine::Ref;
using Managers::LevelManager;

namespace Hearth::AI {

namespace {

// Hand copies and world items are paired by object name alone, so a copy must carry exactly its
// item's name. An empty reference on either side matches nothing, which lets callers pass unfilled
// slots or a cleared m_Item.
bool SameName(const Ref<GameObject>& copy, const Ref<GameObject>& item) {
    return copy && item && copy->name == item->name;
}

// An item without a collider is left as it is. The item itself must be set; both callers get here
// only after SameName has checked it.
void SetCollider(const Ref<GameObject>& item, bool on) {
    if (auto c = item->GetComponent<engine::Collider>()) c->SetEnabled(on);
}

}  // namespace

void AIController::Awake() {
    animator_ = GetComponent<engine::Animator>();
    if (!animator_) engine::Log::Errorf("AIController on {}: no Animator", gameObject().Path());
}

// Null when there is no Animator, so callers test the result and skip their animation steps.
engine::Animator* AIController::Anim() {
    // A zone or script may call in before Awake (the NPC was set up inactive).
    if (!animator_) animator_ = GetComponent<engine::Animator>();
    return animator_.TryGet();
}

// Length of the state layer 0 is in at the moment of the call. Without an Animator it is 0, and
// the waits built on it become zero seconds long.
float AIController::BaseStateLength() {
    engine::Animator* a = Anim();
    return a ? a->GetCurrentAnimatorStateInfo(0).length : 0.0f;
}

// Every job report goes to the level behaviours through the level manager's instance.
void AIController::Report(const char* callback, Ref<GameObject> subject,
                          const std::function<void(Serialized::LevelBehaviours&)>& call) {
    // The listener hears of the report first, and also when there is no level manager. The pose
    // sent is whatever the fields hold: a pick-up sets none, so it carries the one from an earlier
    // job.
    if (onReport) onReport(AIReport{callback, subject, m_Position, m_Rotation});
    if (LevelManager* lm = LevelManager::instance.TryGet())
        call(lm->lbehaviours);
    else
        engine::Log::Errorf("AIController on {}: no level manager to report {} to", gameObject().Path(), callback);
}

// ---- job set-up -----------------------------------------------------------------------

void AIController::ItemToPickUp(Ref<GameObject> item, int Animation, Ref<GameObject> sParticles) {
    jobtype_ = JOBTYPE::PICKUP_ITEM;
    m_Animation = Animation;
    m_Item = item;
    // Empty particles keep the earlier ones, here and in the other set-up methods, so Execute can
    // switch off an effect that was given with a previous job.
    if (sParticles) stateParticles = sParticles;
}

void AIController::PlaceItem(Ref<GameObject> item, glm::vec3 position, int Animation, glm::quat rot,
                             Ref<GameObject> sParticles) {
    m_Item = item;
    m_Position = position;
    m_Rotation = rot;
    jobtype_ = JOBTYPE::PLACE_ITEM;
    m_Animation = Animation;
    if (sParticles) stateParticles = sParticles;
}

void AIController::DropItem(Ref<GameObject> item, glm::vec3 position, int Animation, glm::quat rotation,
                            Ref<GameObject> sParticles) {
    // PlaceItem stores PLACE_ITEM as the job type, so the type has to be overwritten after this
    // call, not before it.
    PlaceItem(item, position, Animation, rotation, sParticles);
    jobtype_ = JOBTYPE::DROP_ITEM;
}

void AIController::ThrowParticles(Ref<GameObject> parent, glm::vec3 position, int Animation,
                                  Ref<GameObject> sParticles) {
    m_Item = parent;
    m_Position = position;
    jobtype_ = JOBTYPE::THROW_PARTICLES;
    m_Animation = Animation;
    if (sParticles) stateParticles = sParticles;
}

void AIController::ItemStateChange(Ref<GameObject> item, int Animation, Ref<GameObject> sParticles) {
    m_Item = item;
    jobtype_ = JOBTYPE::SWITCH_ITEM_STATE;
    m_Animation = Animation;
    if (sParticles) stateParticles = sParticles;
}

// Only stores the pose and the type; nothing happens until Execute. m_Item and m_Animation keep
// their earlier values.
void AIController::PlayAnimation(glm::vec3 position, glm::quat rotation) {
    m_Position = position;
    m_Rotation = rotation;
    jobtype_ = JOBTYPE::PLAY_ANIMATION;
}

// carryAnim selects the pose in CarryPose: 1 sets the carry flag, 2 also sets the Animator's
// carryAnims integer to 1, and other numbers give no pose. otherAnimation makes a pick-up play its
// grab animation and makes UnCarry go through Release.
void AIController::NeedCarry(bool carrying, bool otherAnimation, int carryAnim) {
    carry = carrying;
    otherAnim = otherAnimation;
    carryAnims = carryAnim;
}

// Only stored here; checkNextState activates `state` and takes `pState` off the minimap when the
// job runs.
void AIController::NextState(Ref<GameObject> state, Ref<GameObject> pState) {
    m_NextState = state;
    m_PreviousState = pState;
}

// This is the target position of the job, not the NPC's own: calling it between set-up and
// put-down moves the spot where the item lands.
void AIController::PlayerPosition(glm::vec3 position) { m_Position = position; }

// ---- performing the job ---------------------------------------------------------------

void AIController::Execute() {
    if (stateParticles) stateParticles->SetActive(false);

    // A running NPC walks while it works.
    if (engine::Animator* a = Anim(); a && a->GetBool("Run")) {
        if (auto mover = GetComponent<HumanAIMovement>())
            mover->Run();
        else
            engine::Log::Errorf("AIController on {}: no HumanAIMovement to stop running", gameObject().Path());
    }

    switch (jobtype_) {
        case JOBTYPE::PLACE_ITEM:
            Placing(false);
            return;
        case JOBTYPE::DROP_ITEM:
            Placing(true);
            return;
        case JOBTYPE::THROW_PARTICLES:
            // The one job that leaves out checkNextState; the level hears of it through
            // Generic2Trigger after PutOutFire's wait.
            GrabReleaseAnim();
            StartSequence(PutOutFire());
            return;
        case JOBTYPE::SWITCH_ITEM_STATE:
            checkNextState();
            GrabReleaseAnim();
            // The item is passed by value, so the sequence keeps this one even if a new job
            // replaces m_Item during its wait.
            StartSequence(ItemState(m_Item));
            return;
        case JOBTYPE::PLAY_ANIMATION:
            checkNextState();
            // No sequence is started: the controller plays nothing itself and hands the pose to
            // the level behaviours within this call.
            Report("AIPerformAnimationAction", Ref<GameObject>(gameObject()), [this](Serialized::LevelBehaviours& b) {
                b.AIPerformAnimationAction(Ref<GameObject>(gameObject()), m_Position, m_Rotation);
            });
            return;
        default:
            // PICKUP_ITEM lands here, and so does any type without a case of its own, DONE
            // included. With an empty m_Item the call returns at once.
            AnimatedPickUp();
            return;
    }
}

void AIController::AnimatedPickUp() {
    if (!m_Item) return;
    // An NPC pushing the trolley lets go of it first.
#ifdef SCHOOLDAY_HAS_HOOK_ITEM
    if (auto hook = GetComponent<Hearth::Trolly::HookItem>()) hook->CheckAndLeave();
#endif

    // Face the item, turning about the vertical axis only: the one move the controller makes.
    glm::vec3 target = m_Item->transform().position();
    const glm::vec3 own = transform().position();
    target.y = own.y;
    // Looking at one's own position gives no direction. The limit is a squared distance, so 1e-8
    // means 0.0001 units.
    if (glm::distance2(target, own) > 1e-8f) transform().LookAt(target);

    // Without otherAnim no grab animation plays, but the wait below is still taken from the
    // current state's length.
    if (otherAnim) GrabReleaseAnim();
    PlayerCollection::ItemCollected().push_back(m_Item);
    checkNextState();
    // Read now, before the animation step: the length of the state being left.
    const float length = BaseStateLength();
    StartSequence(PickingSequence(length));
    // Set when the pick-up starts; the swap into the hand follows in PickingSequence after its
    // wait.
    b_PickedUp = true;
}

// The item is not attached to the hand: the copy with its name is shown, and the world item is
// hidden with its collider off. If no copy has that name, nothing changes and the item stays in
// the world.
void AIController::TakeIntoHand() {
    for (const auto& copy : m_InHandItems) {
        if (!SameName(copy, m_Item)) continue;
        copy->SetActive(true);
        SetCollider(m_Item, false);
        m_Item->SetActive(false);
    }
}

engine::Sequence AIController::PickingSequence(float length) {
    // Half the state's length puts the swap in mid-movement: a 1.6 s state swaps the item after
    // 0.8 s.
    co_await engine::Wait(length * 0.5);
    TakeIntoHand();
    // Set before the report, so a job that a level behaviour sets up from AIPickUpAction keeps its
    // type.
    jobtype_ = JOBTYPE::DONE;
    // The pose has a sequence of its own, so the report does not wait for its extra second.
    if (carry) StartSequence(CarryPose());
    Report("AIPickUpAction", m_Item, [this](Serialized::LevelBehaviours& b) { b.AIPickUpAction(m_Item); });
}

engine::Sequence AIController::CarryPose() {
    co_await engine::Wait(1.0);
    engine::Animator* a = Anim();
    if (!a) co_return;
    if (carryAnims == 1) {
        a->SetBool("carry", true);
    } else if (carryAnims == 2) {
        a->SetBool("carry", true);
        a->SetInteger("carryAnims", 1);
    } else {
        // Any number but 1 or 2 leaves the Animator untouched, layer weights included.
        co_return;
    }
    a->SetLayerWeight(1, 1.0f);
    a->SetLayerWeight(2, 1.0f);
}

// Serves both PLACE_ITEM and DROP_ITEM. While carrying, it hands over to UnCarry and returns, so
// neither PutDown nor AIItemPlaceAction runs; with otherAnim set, Release puts the item down and
// reports UncarryAction instead.
void AIController::Placing(bool drop) {
    // Appended without a check for duplicates: an item that was picked up and then placed has been
    // added twice.
    PlayerCollection::ItemCollected().push_back(m_Item);
    if (drop && stateParticles) stateParticles->SetActive(false);
    checkNextState();
    b_PickedUp = false;
    if (carry) {
        UnCarry();
        return;
    }
    GrabReleaseAnim();
    const float length = BaseStateLength();
    StartSequence(PutDown(length, drop));
    // Sent without waiting for PutDown, so a level behaviour may hear of the placement before the
    // item is back in the world.
    Report("AIItemPlaceAction", m_Item, [this](Serialized::LevelBehaviours& b) { b.AIItemPlaceAction(m_Item); });
}

// The reverse of TakeIntoHand, except that it hides every hand copy, not just the matching one.
// The world item returns only if some copy shares its name.
void AIController::PutDownAt(const Ref<GameObject>& item) {
    for (const auto& copy : m_InHandItems) {
        if (!copy) continue;
        copy->SetActive(false);
        if (!SameName(copy, item)) continue;
        // Moved before it is activated, so a hidden item does not show or collide at the place it
        // was picked up from.
        item->transform().SetPositionAndRotation(m_Position, m_Rotation);
        SetCollider(item, true);
        item->SetActive(true);
    }
}

// With a 2 s state the item appears after 1 s; when dropped, it then has 2.5 s to fall, so an
// added body is removed at 3.5 s.
engine::Sequence AIController::PutDown(float length, bool drop) {
    co_await engine::Wait(length * 0.5);
    PutDownAt(m_Item);
    if (!drop) co_return;

    // The dropped item falls under physics for a moment before it goes into the trolley.
    Ref<GameObject> dropped = m_Item;
    // The local reference holds on to this item through the next wait, in which a new job may
    // overwrite m_Item.
    if (!dropped) co_return;
    // An item that already has a body of its own keeps it.
    Ref<engine::Rigidbody> body;
    // `body` stays empty when the item brought its own Rigidbody, and that is what spares it from
    // the Destroy below.
    if (!dropped->GetComponent<engine::Rigidbody>()) body = dropped->AddComponent<engine::Rigidbody>();
    co_await engine::Wait(2.5);
    if (body) engine::Destroy(*body);
    // The NPC's own hook puts a copy into the trolley; without a hook the item stays where it fell.
#ifdef SCHOOLDAY_HAS_HOOK_ITEM
    if (auto hook = GetComponent<Hearth::Trolly::HookItem>(); hook && dropped) hook->PlaceItem(dropped->transform());
#endif
    m_Item.Reset();
}

// With otherAnim, Release takes over: it puts the item back into the world and reports. Otherwise
// only the flag and the Animator are reset, at once; no item is moved and nothing is reported.
void AIController::UnCarry() {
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

void AIController::UnCarry(bool otherAnimation) {
    // Same field that NeedCarry sets, so the value also holds for later jobs.
    otherAnim = otherAnimation;
    UnCarry();
}

// Lowers the carry pose, plays the release animation and, a second later, swaps the hand copy for
// the world item. Item and pose are read after the wait.
engine::Sequence AIController::Release() {
    if (engine::Animator* a = Anim()) {
        a->SetBool("carry", false);
        // Undoes the 1 that CarryPose sets for its second pose.
        a->SetInteger("carryAnims", 0);
        a->SetLayerWeight(1, 0.0f);
        a->SetLayerWeight(2, 0.0f);
    }
    GrabReleaseAnim();
    co_await engine::Wait(1.0);
    carry = false;
    // The collider stays off since the pick-up.
    for (const auto& copy : m_InHandItems) {
        if (!SameName(copy, m_Item)) continue;
        copy->SetActive(false);
        m_Item->transform().SetPositionAndRotation(m_Position, m_Rotation);
        m_Item->SetActive(true);
    }
    Report("UncarryAction", m_Item, [this](Serialized::LevelBehaviours& b) { b.UncarryAction(m_Item); });
}

engine::Sequence AIController::PutOutFire() {
    // A fixed time, not taken from the length of any animation.
    co_await engine::Wait(3.0);
    if (engine::Animator* a = Anim()) a->SetBool("craft", false);
    // Hand copy 3 is the extinguisher; its child 0 is the spray.
    Ref<GameObject> extinguisher = m_InHandItems.size() > 3 ? m_InHandItems[3] : Ref<GameObject>();
    if (extinguisher && extinguisher->transform().childCount() > 0)
        extinguisher->transform().GetChild(0).gameObject().SetActive(false);
    else
        engine::Log::Errorf("AIController on {}: hand copy 3 with a child 0 is missing", gameObject().Path());
    // Sent whether or not the spray was found, so the level is told in both cases. There is no
    // subject to pass.
    Report("Generic2Trigger", {}, [](Serialized::LevelBehaviours& b) { b.Generic2Trigger(); });
}

engine::Sequence AIController::ItemState(Ref<GameObject> item) {
    co_await engine::Wait(1.0);
    if (item) item->SetActive(false);
    // Nothing on the way here rejects an empty item, so the callback can receive an empty
    // reference.
    Report("ItemStatechangeAction", item, [item](Serialized::LevelBehaviours& b) { b.ItemStatechangeAction(item); });
    jobtype_ = JOBTYPE::DONE;
}

// 3 jumps straight to a state, while 2 and 1 set triggers for the Animator to act on. Any other
// number returns early, which also skips the joystick pause.
void AIController::GrabReleaseAnim() {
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
    // Only an NPC that listens to the on-screen joystick pauses it.
    if (GetComponent<JoystickEvent>()) StartSequence(InputPause(BaseStateLength()));
}

// The stick is kept in a local so that the same object is switched off and on again. Without one,
// the wait and the camera call still take place.
engine::Sequence AIController::InputPause(float length) {
    Ref<GameObject> stick;
    if (auto joystick = GetComponent<JoystickEvent>(); joystick && joystick->stick)
        stick = Ref<GameObject>(joystick->stick->gameObject());
    else
        engine::Log::Errorf("AIController on {}: its JoystickEvent has no stick to pause", gameObject().Path());
    if (stick) stick->SetActive(false);
    co_await engine::Wait(length);
    if (stick) stick->SetActive(true);
    if (auto* gm = Managers::GameManagerMaster::instance.TryGet())
        gm->PauseCamMovement();
    else
        engine::Log::Errorf("AIController on {}: no game manager to resume the camera", gameObject().Path());
}

// The player's chain step without the arrow: an NPC has none.
void AIController::checkNextState() {
    // With no next zone the previous one is not touched either, and keeps its place on the
    // minimap.
    if (!m_NextState) return;
    m_NextState->SetActive(true);
    // Without UpdateNext any next zone goes on the minimap. With it, only a zone that has a
    // PickItem does, after receiving m_Item, so the item must be stored before this method runs.
    if (!UpdateNext) {
        Utility::LevelUtility::ShowOnMiniMap(m_NextState);
    } else if (auto zone = m_NextState->GetComponent<PickItem>()) {
        // The zone where the picked item must go down receives it from here.
        zone->item = m_Item;
        Utility::LevelUtility::ShowOnMiniMap(m_NextState);
    }
    if (LevelManager::instance)
        Utility::LevelUtility::HideFromMiniMap(m_PreviousState);
    else
        engine::Log::Errorf("AIController on {}: no level manager to retire the previous zone", gameObject().Path());
}

// ---- other actions --------------------------------------------------------------------

void AIController::Carry() { StartSequence(CarryPose()); }

void AIController::Carry(int anim) {
    // Stored for CarryPose, which reads it after its one-second wait. The carry flag stays as it
    // is, so this call does not change which way Placing goes.
    carryAnims = anim;
    StartSequence(CarryPose());
}

void AIController::TalkA() { StartSequence(Talk("talkA")); }
void AIController::TalkB() { StartSequence(Talk("talkB")); }

// The sequence holds the trigger name as a bare pointer, so pass string literals as TalkA and
// TalkB do.
engine::Sequence AIController::Talk(const char* trigger) {
    engine::Animator* a = Anim();
    if (!a) co_return;
    a->SetLayerWeight(1, 1.0f);
    a->SetLayerWeight(2, 1.0f);
    a->SetTrigger(trigger);
    const float length = a->GetCurrentAnimatorStateInfo(1).length;
    co_await engine::Wait(length);
    // Fetched again because the Animator may be gone after the wait.
    if (engine::Animator* after = Anim()) {
        // The weights go to 0, not back to their earlier values; the carry pose uses the same two
        // layers.
        after->SetLayerWeight(1, 0.0f);
        after->SetLayerWeight(2, 0.0f);
    }
}

void AIController::Washing() { StartSequence(WashingSequence()); }
void AIController::Cooking() { StartSequence(CookingSequence()); }
void AIController::showMakeItemButton() { StartSequence(MakeItemSequence()); }

engine::Sequence AIController::WashingSequence() {
    co_await engine::Wait(2.0);
    // Calls the level manager directly rather than through Report, so onReport hears nothing of
    // it.
    if (LevelManager* lm = LevelManager::instance.TryGet())
        lm->Success();
    else
        engine::Log::Errorf("AIController on {}: no level manager for the success", gameObject().Path());
}

engine::Sequence AIController::CookingSequence() {
    co_await engine::Wait(2.0);
    if (engine::Animator* a = Anim()) a->SetBool("craft", false);
    // Child 1 is the second child, so the item needs at least two. A missing one is logged, and
    // the joystick is still handled below.
    if (m_Item && m_Item->transform().childCount() > 1)
        m_Item->transform().GetChild(1).gameObject().SetActive(true);
    else
        engine::Log::Errorf("AIController on {}: the item has no child 1 to show", gameObject().Path());
    LevelManager* lm = LevelManager::instance.TryGet();
    if (lm && lm->m_Joystick)
        lm->m_Joystick->SetActive(true);
    else
        engine::Log::Errorf("AIController on {}: no level manager joystick to show", gameObject().Path());
}

engine::Sequence AIController::MakeItemSequence() { co_await engine::Wait(2.0); }

void AIController::describe(engine::Fields& f) {
    f.field("m_InHandItems", &AIController::m_InHandItems);
    f.field("UpdateNext", &AIController::UpdateNext);
    f.field("b_PickedUp", &AIController::b_PickedUp);
    // The job in hand: kept by the controller itself, so only read.
    f.readOnly("m_Item", &AIController::m_Item);
    f.readOnly("m_Position", &AIController::m_Position);
    f.readOnly("m_Rotation", &AIController::m_Rotation);
    f.readOnly("m_NextState", &AIController::m_NextState);
    f.readOnly("m_PreviousState", &AIController::m_PreviousState);
    f.readOnly("stateParticles", &AIController::stateParticles);
    // Published without the member's underscore; the string, not the member's name, is what this
    // entry is known by.
    f.readOnly("jobtype", &AIController::jobtype_);
    f.readOnly("carry", &AIController::carry);
    f.readOnly("m_Animation", &AIController::m_Animation);
    f.readOnly("carryAnims", &AIController::carryAnims);
    f.readOnly("otherAnim", &AIController::otherAnim);
    // The zones' job set-up, callable as a zone would.
    f.op("ItemToPickUp", &AIController::ItemToPickUp);
    f.op("PlaceItem", &AIController::PlaceItem);
    f.op("DropItem", &AIController::DropItem);
    f.op("ThrowParticles", &AIController::ThrowParticles);
    f.op("ItemStateChange", &AIController::ItemStateChange);
    f.op("PlayAnimation", &AIController::PlayAnimation);
    f.op("NeedCarry", &AIController::NeedCarry);
    f.op("NextState", &AIController::NextState);
    f.op("PlayerPosition", &AIController::PlayerPosition);
    f.op("Execute", &AIController::Execute);
    f.op("checkNextState", &AIController::checkNextState);
    // Carry and UnCarry are overloaded, so the cast is needed to choose the version without
    // arguments.
    f.op("Carry", static_cast<void (AIController::*)()>(&AIController::Carry));
    f.op("UnCarry", static_cast<void (AIController::*)()>(&AIController::UnCarry));
    f.op("TalkA", &AIController::TalkA);
    f.op("TalkB", &AIController::TalkB);
    f.op("GrabReleaseAnim", &AIController::GrabReleaseAnim);
    f.op("Washing", &AIController::Washing);
    f.op("Cooking", &AIController::Cooking);
    f.op("showMakeItemButton", &AIController::showMakeItemButton);
}

}  // namespace Hearth::AI
