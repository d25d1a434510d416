/*
 * Drives the level stories: triggers, pick-ups, placements and closed dialogs call a hook, which
 * switches on LevelState::CurrentLevel and moves the cast, shows text or reports success.
 * actionCount records how far a story has come; where a hook checks it, a repeated call does the
 * next step or nothing. Timed steps go through PlaySequence, which runs AddDelay on the level
 * manager and comes back in GeneralPurposeMethod. The helpers throw when a scene object or
 * component is missing, and Guarded turns that into a log entry, so they have to be called from
 * inside a guarded hook.
 */
#include "level_scripting/LevelBehaviours.h"

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "characters/AIController.h"
#include "characters/JoystickEvent.h"
#include "characters/PickItem.h"
#include "characters/PlayerController.h"
#include "characters/UseIK.h"
#include "effects/Pointer.h"
#include "engine/Log.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "game_flow/LevelUtility.h"
#include "game_flow/SoundManager.h"
#include "npc/HumanAIMovement.h"
#include "selfies/TakeSelfie.h"
#include "vehicles/TakeLeaveVehicle.h"
#include "vehicles/VehicleCamera.h"

namespace Serialized {

using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Sequence;
using engine::Transform;
using Utility::CharacterUtil;
using Utility::LevelState;
using Utility::LevelUtility;

namespace {

// Runs one hook. A cast member, child or component the scene does not provide stops the hook with an
// error naming the hook and the level, instead of reaching the caller's job or sequence.
template <class F>
void Guarded(const char* hook, F&& body) {
    // Work done before the throw stays done and the rest of the body is skipped. A step that
    // raises actionCount as its last statement therefore stays current after a failure and can run
    // again on the next call.
    try {
        body();
    } catch (const std::exception& e) {
        Log::Errorf("Serialized::LevelBehaviours.{} (level {}): {}", hook, LevelState::CurrentLevel, e.what());
    }
}

// The component on a scene object the story needs; throws with both names when it is not there.
template <class T>
T& Need(const Ref<GameObject>& object, const char* what) {
    // Every use sits under Guarded or under StartDialog's own try block; a call from anywhere else
    // would let the exception out to the caller.
    if (!object) throw std::runtime_error(fmt::format("{} is not set", what));
    Ref<T> c = object->GetComponent<T>();
    if (!c)
        throw std::runtime_error(
            fmt::format("{} ({}) has no {}", what, object->Path(), engine::DemangledTypeName(typeid(T))));
    return *c;
}

// Child k of the current level's group.
Ref<Transform> Group(int k) {
    // The same number means a different object on each level: child 5 is the bike arrow's goal on
    // level 1 and the player arrow's goal on level 10.
    Ref<GameObject> child = LevelUtility::levelSpecificChild(LevelState::CurrentLevel, k);
    if (!child) throw std::runtime_error(fmt::format("the level group has no child {}", k));
    return Ref<Transform>(&child->transform());
}

void SetGroupActive(int k, bool on) { Group(k)->gameObject().SetActive(on); }

Ref<GameObject> Player() {
    Ref<GameObject> p = CharacterUtil::player();
    if (!p) throw std::runtime_error("the level manager has no player (m_Player)");
    return p;
}

Ref<Transform> TransformOf(const Ref<GameObject>& object) { return Ref<Transform>(&object->transform()); }

// Turns `who` about the vertical axis to look at the player.
void FacePlayer(const Ref<GameObject>& who) {
    Transform& t = who->transform();
    glm::vec3 target = Player()->transform().position();
    // Taking the character's own height keeps the turn level, so nobody tilts towards a player
    // standing higher or lower. When the two stand on the same spot there is no direction to look
    // in, and the character keeps its rotation.
    target.y = t.position().y;
    if (glm::length(target - t.position()) > 1e-4f) t.LookAt(target);
}

// Callers pass 0 to reach an exact spot and 2 or 3 to stop short of a person.
void WalkTo(const Ref<GameObject>& who, const char* what, const Ref<Transform>& goal, float stoppingDistance) {
    Need<Hearth::AI::HumanAIMovement>(who, what).setDestination(goal, stoppingDistance);
}

void StopLocomotion(const Ref<GameObject>& who) { Need<JoystickEvent>(who, "the player").Stop(); }

// The level manager's joystick object (shown or hidden) and the stick's own enabled flag.
void JoystickObject(bool on) {
    Ref<GameObject> stick = Managers::LevelManager::instance->m_Joystick;
    if (!stick) throw std::runtime_error("the level manager has no joystick (m_Joystick)");
    stick->SetActive(on);
}
// Works on the Joystick component and leaves the object's visibility alone. Level 2 uses it to
// take control away around the fall and to give it back afterwards.
void JoystickEnabled(bool on) {
    Ref<engine::Joystick> stick = CharacterUtil::JoyStick();
    if (!stick) throw std::runtime_error("the joystick object (m_Joystick) has no Joystick");
    stick->SetEnabled(on);
}

// Hand item 0 of a character, from whichever job controller it has.
Ref<GameObject> FirstHandItem(const Ref<GameObject>& who, const char* what) {
    const std::vector<Ref<GameObject>>* items = nullptr;
    // The NPC controller is tried first, so a character carrying both controllers gives its NPC
    // item. The item is returned as it is, possibly inactive; callers activate it themselves.
    if (auto npc = who->GetComponent<Hearth::AI::AIController>())
        items = &npc->m_InHandItems;
    else if (auto pc = who->GetComponent<PlayerController>())
        items = &pc->m_InHandItems;
    if (!items) throw std::runtime_error(fmt::format("{} ({}) has no job controller with hand items", what, who->Path()));
    if (items->empty() || !items->front())
        throw std::runtime_error(fmt::format("{} ({}) has no first hand item", what, who->Path()));
    return items->front();
}

void SetMarker(const Ref<GameObject>& who, bool on) {
    // A character without a marker is passed over quietly, unlike the components fetched through
    // Need, because the story can go on without it.
    if (auto marker = who->GetComponent<engine::MiniMapMarker>()) marker->isActive = on;
}

// Stops a navigated character where it stands and takes it off its patrol.
void HoldStill(const Ref<GameObject>& who, const char* what) {
    // Both parts are needed: the agent does the navigating, while the patrol flag belongs to the
    // movement component. If the agent is missing, the throw comes before the flag is touched.
    Need<engine::NavMeshAgent>(who, what).SetEnabled(false);
    Need<Hearth::AI::HumanAIMovement>(who, what).isPetrolling = false;
}

// A story cue is only heard: without a sound manager the story goes on, with the fault logged.
void PlayCue(int cue) {
    // Logs instead of throwing, so that the statements after a cue still run. On level 2 those
    // raise actionCount and schedule the step that gives control back to the player.
    if (auto sounds = Managers::SoundManager::instance)
        sounds->PlaySound(cue);
    else
        Log::Errorf("Serialized::LevelBehaviours: there is no sound manager for cue {}", cue);
}

void Talk(float delay, const std::string& text, float duration) { LevelUtility::ShowTalk(delay, text, duration); }
void Success() { LevelUtility::TriggerSuccess(); }

}  // namespace

// ------------------------------------------------------------------ story steps

void LevelBehaviours::GenericTrigger() {
    Guarded("GenericTrigger", [this] {
        switch (LevelState::CurrentLevel) {
            case 1: {
                Talk(0.2f, "Park Bike here, Go meet your firend, she is waiting for you.", 3);
                Ref<Transform> arrow = m_Bike->transform().Find("Arrow");
                // Stopping here leaves group children 3 and 7 as they were, although the talk text
                // has already been requested.
                if (!arrow) throw std::runtime_error(fmt::format("m_Bike ({}) has no child named Arrow", m_Bike->Path()));
                Need<Pointer>(Ref<GameObject>(&arrow->gameObject()), "the bike's Arrow").point = Group(5);
                SetGroupActive(3, true);
                SetGroupActive(7, false);
                break;
            }
            case 2:
                // The count is 1 only between the start of the teacher's patrol and the fall, both
                // of which are steps of GeneralPurposeMethod. Entering the trigger earlier or
                // later does nothing.
                if (actionCount != 1) break;  // only while the teacher patrols, before the fall
                JoystickEnabled(false);
                Need<engine::Animator>(m_Tim, "m_Tim").Play("Flex");
                // After 0.3 s GeneralPurposeMethod finds actionCount at 1 and plays the fall. That
                // step schedules the next one 0.5 s later, so the joystick comes back about 0.8 s
                // after this trigger.
                PlaySequence(AddDelay(0.3f));
                break;
            case 3: {
                SetGroupActive(7, false);
                SetGroupActive(8, true);
                Ref<GameObject> filling = lManager()->m_FillingPanel;
                if (!filling) throw std::runtime_error("the level manager has no m_FillingPanel");
                filling->SetActive(false);
                Managers::GameManagerMaster::instance->setInstructions("Take Car to Picnic Point!");
                break;
            }
            case 4:
                actions.SitDown(Player(), 0);
                Success();
                break;
            case 5:
                actions.GetUp(m_Principal);
                FacePlayer(m_Principal);
                // StartDialog reads this index to pick the conversation, so it has to be set
                // before the call. When the dialog closes, DialogClosed sends the principal
                // walking to the player.
                dialog = 0;
                StartDialog(m_Principal, Player(), true);
                break;
            case 6:
                Talk(0.1f, "Take bike and drop Tina to her House!", 5);
                break;
            case 7:
                // PerformAnimationAction uses the same counter for this level's phone search, so a
                // step taken in either hook also moves the other one on.
                if (actionCount == 0) {
                    Talk(0.1f, "Take bike to Mom's place and pick her up!", 5);
                    ++actionCount;
                } else if (actionCount == 1) {
                    // Reached on the second step only: the mother is seated on the bike once the
                    // counter stands at 1. From 2 upwards this trigger has no effect.
                    Need<TakeLeaveVehicle>(m_Bike, "m_Bike").SitOnbike(m_Mother);
                    ++actionCount;
                }
                break;
            case 8:
                Talk(0.1f, "Leave Trolly and Put Items on Shelf", 3);
                break;
            case 9:
                actions.Sleep(Player(), 0);
                Success();
                break;
            default:
                break;
        }
    });
}

void LevelBehaviours::Generic2Trigger() {
    Guarded("Generic2Trigger", [this] {
        switch (LevelState::CurrentLevel) {
            case 2:
                actions.SitDown(Player(), 0);
                Success();
                break;
            case 3:
                JoystickObject(false);
                StopLocomotion(Player());
                break;
            case 4:
                // Activates a grandchild, the first child of group child 1, and not the group
                // child itself.
                Group(1)->GetChild(0).gameObject().SetActive(true);
                break;
            case 5:
                Talk(0.3f, "Julia Go run and call Principal for help! run! run!", 4);
                break;
            case 6:
                Success();
                break;
            case 7: {
                JoystickObject(false);
                Ref<GameObject> player = Player();
                StopLocomotion(player);
                // GetChild(6) needs at least seven children, so a count of 6 is already too few.
                // The joystick is hidden and the player stopped by then, and both stay that way if
                // this throws.
                if (player->transform().childCount() <= 6)
                    throw std::runtime_error(fmt::format("the player ({}) has no child 6", player->Path()));
                PlaySequence(CameraSwitch(0.2f, player, Ref<Transform>(&player->transform().GetChild(6))));
                break;
            }
            case 10:
                SetGroupActive(2, false);
                // Goes straight to the level manager, where the other levels use
                // LevelUtility::TriggerSuccess. lManager throws if there is no manager, so the
                // failure is logged under this hook's name.
                lManager()->Success();
                break;
            default:
                break;
        }
    });
}

void LevelBehaviours::GeneralPurposeMethod() {
    Guarded("GeneralPurposeMethod", [this] {
        switch (LevelState::CurrentLevel) {
            case 2:
                // Level 2 is a chain of three steps, reached through AddDelay.
                // PerformAnimationAction leads to step 0 after 3 s, GenericTrigger to step 1 after
                // 0.3 s, and step 1 to step 2 after 0.5 s. The counter ends at 3, after which
                // further calls do nothing here.
                if (actionCount == 0) {
                    // The teacher takes her books and starts walking the rows.
                    Need<Hearth::AI::AIController>(m_MissJean, "m_MissJean").Carry(1);
                    Need<engine::NavMeshAgent>(m_MissJean, "m_MissJean").speed = 1.0f;
                    auto& mover = Need<Hearth::AI::HumanAIMovement>(m_MissJean, "m_MissJean");
                    mover.PetrollingSetUp();
                    mover.isPetrolling = true;
                    ++actionCount;
                } else if (actionCount == 1) {
                    // Tim's flex knocks the player over.
                    Ref<GameObject> player = Player();
                    // Ends the walk before the fall starts. GenericTrigger has already disabled
                    // the joystick.
                    StopLocomotion(player);
                    auto& anim = Need<engine::Animator>(player, "the player");
                    // Root motion lets the fall animation move the character itself. It is on only
                    // for the fall; the next step turns it off again, and without that later
                    // animations would keep moving the player.
                    anim.SetApplyRootMotion(true);
                    anim.SetTrigger("fall");
                    PlayCue(2);
                    ++actionCount;
                    // Step 2 is scheduled here, so the joystick stays disabled if anything above
                    // in this step throws.
                    PlaySequence(AddDelay(0.5f));
                } else if (actionCount == 2) {
                    PlayCue(0);
                    JoystickEnabled(true);
                    Need<engine::Animator>(Player(), "the player").SetApplyRootMotion(false);
                    WalkTo(m_Friend, "m_Friend", Group(19), 0.0f);
                    ++actionCount;
                }
                break;
            case 3:
            case 6:
                // On level 3 this is reached 2 s after Thomas is put to bed, and on level 6 it is
                // reached 2 s after the baby gets the bottle.
                Success();
                break;
            case 5:
                // Runs 2 s after an item was placed on this level. If the son has no hand item,
                // the helper throws and success is not reported.
                FirstHandItem(m_Son, "m_Son")->SetActive(true);
                Success();
                break;
            case 7:
                // Comes 8 s after the phone call began in PerformAnimationAction. Closing this
                // conversation leads to DialogClosed, which puts the phone away and shows the
                // joystick.
                dialog = 1;
                StartDialog(Player(), m_Mother, true);
                break;
            default:
                break;
        }
    });
}

void LevelBehaviours::AfterCutSceneLogic() {
    Guarded("AfterCutSceneLogic", [this] {
        for (std::size_t i = 0; i < CutSceneInvisibles.size(); ++i) {
            const StatePreserver& entry = CutSceneInvisibles[i];
            // Only the entries flagged in preState are switched back on, so objects without the
            // flag keep their present state. An entry with no item is logged and the loop goes on
            // with the others.
            if (!entry.preState) continue;
            if (!entry.item) {
                Log::Errorf("Serialized::LevelBehaviours.AfterCutSceneLogic: CutSceneInvisibles {} has no item", i);
                continue;
            }
            entry.item->SetActive(true);
        }
    });
    // Stands outside the guarded block, so the level's change after the cutscene happens even if
    // restoring the objects failed.
    ChangeObjectState();
}

void LevelBehaviours::ChangeObjectState() {
    Guarded("ChangeObjectState", [] {
        // Runs on every level, before the switch. Levels without a case of their own get this call
        // and nothing more.
        Managers::GameManagerMaster::instance->PauseCamMovement();
        switch (LevelState::CurrentLevel) {
            case 1:
                SetGroupActive(10, false);
                SetGroupActive(3, true);
                break;
            case 4:
                Success();
                break;
            default:
                break;
        }
    });
}

Sequence LevelBehaviours::AddDelay(float delay) {
    // GeneralPurposeMethod reads the level and actionCount after the wait, not when the delay was
    // requested. The step that runs is therefore the one that is current when the time is up.
    co_await engine::Wait(delay);
    GeneralPurposeMethod();
}

// The person and the view point are taken by value, so the coroutine keeps its own references
// across the wait. Reference parameters could outlive the caller's locals.
Sequence LevelBehaviours::CameraSwitch(float delay, Ref<GameObject> Person, Ref<Transform> switchPoint) {
    co_await engine::Wait(delay);
    Guarded("CameraSwitch", [&] {
        Ref<GameObject> camera = lManager()->m_PlayerCamera;
        if (!camera) throw std::runtime_error("the level manager has no m_PlayerCamera");
        auto& follow = Need<CameraRelated::VehicleCamera>(camera, "m_PlayerCamera");
        // Only slot 0 is replaced, and any further views in the list stay. With no switch point
        // the list is left alone and just the target changes. The view and the target are both in
        // place before CamSwitch is called.
        if (switchPoint) {
            if (follow.cameraSwitchView.empty())
                follow.cameraSwitchView.push_back(switchPoint);
            else
                follow.cameraSwitchView[0] = switchPoint;
        }
        follow.target = TransformOf(Person);
        follow.CamSwitch();
    });
}

void LevelBehaviours::PlaySequence(Sequence sequence) {
    Managers::LevelManager* manager = Managers::LevelManager::instance.TryGet();
    if (!manager) {
        Log::Error("Serialized::LevelBehaviours: there is no level manager to run a story sequence on");
        return;
    }
    // The sequence calls back into this record, so it may only run on the manager that holds it.
    if (&manager->lbehaviours != this) {
        Log::Error("Serialized::LevelBehaviours: a story sequence belongs to a record the level manager does not hold");
        return;
    }
    // Ownership of the sequence moves to the manager. On the two early returns above it is dropped
    // instead, and its delayed step never runs.
    manager->StartSequence(std::move(sequence));
}

// For use inside guarded code only, because it throws where PlaySequence logs and returns.
Ref<Managers::LevelManager> LevelBehaviours::lManager() const {
    if (!Managers::LevelManager::instance) throw std::runtime_error("there is no level manager");
    return Managers::LevelManager::instance;
}

void LevelBehaviours::StartDialog(Ref<GameObject> firstPerson, Ref<GameObject> secondPerson, bool onFinish) {
    // Everything is checked before InitateDialog, so a missing panel, button or animator leaves
    // the panel and button untouched. Errors end here and do not reach the calling hook: on level
    // 8 actionCount still goes from 0 to 1 when the dialog could not start.
    try {
        if (dialog < 0 || static_cast<std::size_t>(dialog) >= dialogs.size())
            throw std::runtime_error(fmt::format("there is no dialog {} ({} dialogs)", dialog, dialogs.size()));
        if (!m_TalkPanel) throw std::runtime_error("m_TalkPanel is not set");
        if (!m_TalkButton) throw std::runtime_error("m_TalkButton is not set");
        Ref<engine::Animator> first = Ref<engine::Animator>(&Need<engine::Animator>(firstPerson, "the first person"));
        Ref<engine::Animator> second =
            Ref<engine::Animator>(&Need<engine::Animator>(secondPerson, "the second person"));
        dialogs[static_cast<std::size_t>(dialog)].InitateDialog(m_TalkPanel, m_TalkButton, onFinish, first, second);
        m_TalkButton->SetActive(true);
    } catch (const std::exception& e) {
        Log::Errorf("Serialized::LevelBehaviours.StartDialog: {}", e.what());
    }
}

// ------------------------------------------------------------------ callbacks

void LevelBehaviours::PickUpAction(Ref<GameObject> /*item*/) {
    Guarded("PickUpAction", [this] {
        // Level 8 is won by the player's pick-up alone, as AIPickUpAction has no such branch. On
        // all other levels the call goes to BedtimePickUp, which acts on level 3 only.
        if (LevelState::CurrentLevel == 8)
            Success();
        else
            BedtimePickUp();
    });
}

// Has no effect on any level, but describe still registers it as a callable operation.
void LevelBehaviours::ItemStatechangeAction(Ref<GameObject> /*Item*/) {}

void LevelBehaviours::ItemPlaceAction(Ref<GameObject> Item) {
    // Shares Placement with the NPC hook. The stocking on level 1 is handled in AIItemPlaceAction
    // only, so a placement by the player changes nothing there.
    Guarded("ItemPlaceAction", [this, &Item] { Placement(Item); });
}

void LevelBehaviours::PerformAnimationAction() {
    Guarded("PerformAnimationAction", [this] {
        switch (LevelState::CurrentLevel) {
            case 2:
                if (actionCount != 0) break;
                // The teacher's greeting; her patrol starts 3 s later and raises the counter then.
                Need<Hearth::AI::AIController>(m_MissJean, "m_MissJean").UnCarry(false);
                Need<engine::NavMeshAgent>(m_MissJean, "m_MissJean").speed = 2.5f;
                WalkTo(m_MissJean, "m_MissJean", TransformOf(Player()), 3.0f);
                Talk(3, "Miss Jean: Look who has arrived! take your seats.", 4);
                // The delay matches that of the talk text above: the greeting is due when
                // GeneralPurposeMethod starts the patrol. The counter stays at 0 until then.
                PlaySequence(AddDelay(3));
                break;
            case 3:
                // BedtimePickUp sets the count to 3 when Thomas gets up to follow the player, so
                // he can't be put to bed before that.
                if (actionCount != 3) break;
                Need<Hearth::AI::HumanAIMovement>(m_Son, "m_Son").DeactivateAI();
                // The pose is taken from group child 6 with a fixed offset: a child at (2, 0, 4)
                // puts Thomas at (2, 0.7, 5), turned 90 degrees about the vertical axis.
                m_Son->transform().SetPositionAndRotation(Group(6)->position() + glm::vec3(0.0f, 0.7f, 1.0f),
                                                          glm::quat(glm::radians(glm::vec3(0.0f, 90.0f, 0.0f))));
                actions.Sleep(m_Son, 0);
                PlaySequence(AddDelay(2));
                ++actionCount;
                break;
            case 4:
                // The counter makes this a one-time line; performing the action again stays
                // silent.
                if (actionCount != 0) break;
                Talk(0.2f, "Julia bring us the food, We are hungry and waiting for you.", 3);
                ++actionCount;
                break;
            case 5:
                Talk(0.1f, "Bag is not here, find it in another room!", 2);
                break;
            case 6:
                if (actionCount != 0) break;
                Talk(3.3f, "Seems like nothing is missing. OK come with me, i am going to show you way to the kitchen!",
                     3);
                ++actionCount;
                break;
            case 7:
                // The first two searches each give a hint to look elsewhere and the third finds
                // the phone. Its delay of 8 s leads to the conversation with the mother in
                // GeneralPurposeMethod.
                if (actionCount == 0) {
                    Talk(0.3f, "Phone is not here I think it is up stairs!", 4);
                    ++actionCount;
                } else if (actionCount == 1) {
                    Talk(0.3f, "Phone is still not here I think it is in launch down stairs!", 4);
                    ++actionCount;
                } else if (actionCount == 2) {
                    auto& anim = Need<engine::Animator>(Player(), "the player");
                    // The flag stays set during the call and the conversation that follows, until
                    // DialogClosed clears it.
                    anim.SetBool("phone", true);
                    anim.Play("Dial");
                    Talk(4.2f,
                         "Hello Officer! I am Emma from Mr. Rufus's Home, someone is trying to break into house. Help "
                         "Us!",
                         4);
                    PlaySequence(AddDelay(8));
                    ++actionCount;
                }
                break;
            case 8:
                // The first call opens dialog 2, so the list needs at least three entries. The
                // second gives the hint, and from then on the hook is silent.
                if (actionCount == 0) {
                    dialog = 2;
                    StartDialog(Player(), m_Son, true);
                    ++actionCount;
                } else if (actionCount == 1) {
                    Talk(0.4f, "It is not here, It would probably somewhere in the launch. Try there", 4);
                    ++actionCount;
                }
                break;
            case 9:
                if (actionCount == 0) {
                    FacePlayer(m_Mother);
                    dialog = 3;
                    StartDialog(Player(), m_Mother, true);
                    ++actionCount;
                } else if (actionCount == 1) {
                    Log::Info("Player is Sleeping Now!");
                    ++actionCount;
                }
                break;
            case 10:
                // Runs once. Its arrow and joystick calls send the player on to group child 5, and
                // Generic2Trigger later ends the level.
                if (actionCount != 0) break;
                FacePlayer(m_Mother);
                Talk(0.1f, "Thank you for your help, I will give you a good reward for that. You can go now.", 3);
                CharacterUtil::PlayerArrowToLook(Group(5), true);
                JoystickEnabled(true);
                ++actionCount;
                break;
            default:
                break;
        }
    });
}

void LevelBehaviours::UncarryAction(Ref<GameObject> /*Item*/) {
    Guarded("UncarryAction", [this] {
        switch (LevelState::CurrentLevel) {
            case 3:
                // Counts only between the baby's pick-up, which sets 1, and Thomas's turn, which
                // needs 2. Putting something down at another time does not disturb the order.
                if (actionCount != 1) break;
                // The baby is put down in its cot.
                HoldStill(m_Baby, "m_Baby");
                actions.Sleep(m_Baby, 0);
                Talk(1, "Now take Thomas to his room!", 2);
                ++actionCount;
                break;
            case 4:
                Log::Infof("actionCount {}", actionCount);
                break;
            default:
                break;
        }
    });
}

void LevelBehaviours::AIPickUpAction(Ref<GameObject> /*item*/) {
    Guarded("AIPickUpAction", [this] { BedtimePickUp(); });
}

// Level 3's pick-ups, by the player or an NPC.
void LevelBehaviours::BedtimePickUp() {
    // Neither caller passes the item on, so any pick-up on this level moves the story. Counts 0
    // and 2 act here, while UncarryAction takes 1 and PerformAnimationAction takes 3, which gives
    // the order baby up, baby down, Thomas up, Thomas to bed.
    if (LevelState::CurrentLevel != 3) return;
    if (actionCount == 0) {
        // The baby is picked up.
        HoldStill(m_Baby, "m_Baby");
        ++actionCount;
    } else if (actionCount == 2) {
        // Thomas gets out of his seat and follows the player to bed.
        Transform& son = m_Son->transform();
        // Moves him one unit along z, for example from 5 to 4, before he turns. FacePlayer works
        // from his current position, so the other order would aim him from the old place.
        son.SetPosition(son.position() - glm::vec3(0.0f, 0.0f, 1.0f));
        FacePlayer(m_Son);
        actions.GetUp(m_Son);
        WalkTo(m_Son, "m_Son", TransformOf(Player()), 2.0f);
        Talk(0.1f, "Come on thomas. its time to sleep! Come With Me", 2);
        ++actionCount;
    }
}

void LevelBehaviours::AIItemPlaceAction(Ref<GameObject> Item) {
    Guarded("AIItemPlaceAction", [this, &Item] {
        if (LevelState::CurrentLevel == 1) {
            // Two placements are handled: the first uses entry 0 of the level's list and the
            // second entry 1, since the counter goes up only after the call. A third is ignored.
            if (placingActions >= 2) return;
            PlaceAndUpdateState(m_TrollyPlacer, next);
            // Goes up even if the call above failed, because PlaceAndUpdateState logs its own
            // errors and lets none out.
            ++placingActions;
            return;
        }
        Placement(Item);
    });
}

// The placements levels 5, 6, 8 and 9 take from the player and NPCs alike.
void LevelBehaviours::Placement(const Ref<GameObject>& Item) {
    switch (LevelState::CurrentLevel) {
        case 5:
            // The item is not looked at, so anything placed on this level leads to success 2 s
            // later through GeneralPurposeMethod.
            PlaySequence(AddDelay(2));
            break;
        case 6: {
            // The name has to match exactly. Other items, or none at all, leave the level running.
            if (!Item || Item->name != "bottle") break;
            Ref<GameObject> bottle = FirstHandItem(m_Baby, "m_Baby");
            bottle->SetActive(true);
            Transform& hand = bottle->transform();
            if (hand.childCount() < 2)
                throw std::runtime_error(
                    fmt::format("the baby's hand item {} needs two children (the hand goals)", bottle->Path()));
            auto& ik = Need<UseIK>(m_Baby, "m_Baby");
            // The bottle's child 0 is the goal for the left hand and child 1 for the right. Both
            // are set before the component is enabled, so it doesn't start without its goals.
            ik.m_LeftHPosition = Ref<Transform>(&hand.GetChild(0));
            ik.m_RightHPosition = Ref<Transform>(&hand.GetChild(1));
            ik.useHand = true;
            ik.SetEnabled(true);
            PlaySequence(AddDelay(2));
            break;
        }
        case 8:
        case 9:
            Success();
            break;
        default:
            break;
    }
}

void LevelBehaviours::AIPerformAnimationAction(Ref<GameObject> CallingAI, glm::vec3 position, glm::quat rotation) {
    Guarded("AIPerformAnimationAction", [&] {
        if (LevelState::CurrentLevel != 4) return;
        // A friend reaches her seat in the cafeteria.
        CallingAI->transform().SetPositionAndRotation(position, rotation);
        actions.SitDown(CallingAI, 0);
    });
}

void LevelBehaviours::DialogClosed() {
    Guarded("DialogClosed", [this] {
        switch (LevelState::CurrentLevel) {
            case 5:
                WalkTo(m_Principal, "m_Principal", TransformOf(Player()), 3.0f);
                break;
            case 7: {
                Ref<GameObject> player = Player();
                Need<engine::Animator>(player, "the player").SetBool("phone", false);
                // The joystick comes back before the phone is looked for, so a missing Mobile
                // can't leave the player without control.
                JoystickObject(true);
                Ref<GameObject> phone = Need<TakeSelfie>(player, "the player").Mobile;
                if (!phone) throw std::runtime_error("the player's TakeSelfie has no Mobile");
                phone->SetActive(false);
                break;
            }
            default:
                break;
        }
    });
}

void LevelBehaviours::TalkWrapper2() {
    Guarded("TalkWrapper2", [this] {
        // Checks the range again because `dialog` is a plain field that can change after
        // StartDialog has run. The index is not reset when a conversation ends.
        if (dialog < 0 || static_cast<std::size_t>(dialog) >= dialogs.size())
            throw std::runtime_error(fmt::format("there is no dialog {} ({} dialogs)", dialog, dialogs.size()));
        dialogs[static_cast<std::size_t>(dialog)].Dialog(1);
    });
}

void LevelBehaviours::SelfieTakenWith(Ref<GameObject> Person) {
    Guarded("SelfieTakenWith", [this, &Person] {
        if (LevelState::CurrentLevel != 3) return;
        if (!Person) throw std::runtime_error("the selfie has no person");
        auto& names = Utility::LevelObjectsController::Names;
        const std::string who = Person->name;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != who) continue;
            // This runs before the erase, while the list still holds the person just photographed.
            // With Tina, Rose, Petter in the list, a selfie with Tina marks Miss Rose, and one
            // with Rose, then at the front, marks Mr. Petter.
            if (names[i] == "Tina") {
                CharacterUtil::PlayerArrowToLook(TransformOf(m_MissRose), true);
                SetMarker(m_MissRose, true);
            } else if (names.front() == "Rose") {
                CharacterUtil::PlayerArrowToLook(TransformOf(m_MrPetter), true);
                SetMarker(m_MrPetter, true);
            }
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
            SetMarker(Person, false);
            // The loop's step skips the entry that moved into the freed place, as the game always did.
        }
        if (names.empty()) return;  // the level manager wins the level on its next frame
        // Chosen from the front of the list after the erase. With Rose, Petter left the hint names
        // Miss Rose, and with only Petter left it names him. A selfie with somebody who is not on
        // the list removes nothing and repeats the current hint.
        const bool petter = names.front() == "Petter";
        const std::string hint = petter ? "Now Take Selfie With your Science Teacher Mr. Petter"
                                        : "Now Take Selfie With your English Teacher Miss. Rose";
        CharacterUtil::PlayerArrowToLook(TransformOf(petter ? m_MrPetter : m_MissRose), true);
        Talk(0.2f, hint, 3);
    });
}

void LevelBehaviours::PlayerSitOnVehicle() {
    Guarded("PlayerSitOnVehicle", [this] {
        // On level 6 the friend takes her seat as soon as the player sits on the bike. On level 7
        // the mother is seated by GenericTrigger instead.
        if (LevelState::CurrentLevel != 6) return;
        Need<TakeLeaveVehicle>(m_Bike, "m_Bike").SitOnbike(m_Friend);
    });
}

// SoundManager calls this at the end of every cue that played. No story step hangs on it.
void LevelBehaviours::AfterSoundPlayed() {}

void LevelBehaviours::AIMeetDestination() {}

void LevelBehaviours::PlaceAndUpdateState(Ref<GameObject> place, const std::vector<NextItem>& nextItems) {
    Guarded("PlaceAndUpdateState", [&] {
        for (const NextItem& entry : nextItems) {
            // The search goes on after a match, so several entries for the same level are all
            // applied, each with the same index.
            if (entry.level != LevelState::CurrentLevel) continue;
            // An entry without a next state for this placement hands out nothing.
            if (placingActions < 0 || static_cast<std::size_t>(placingActions) >= entry.things.size()) {
                Log::Errorf("Serialized::LevelBehaviours.PlaceAndUpdateState: the next-state list of level {} has "
                            "no entry {} ({} entries)",
                            entry.level, placingActions, entry.things.size());
                continue;
            }
            const Ref<Transform>& thing = entry.things[static_cast<std::size_t>(placingActions)];
            if (!thing) {
                Log::Errorf("Serialized::LevelBehaviours.PlaceAndUpdateState: entry {} of level {}'s next-state list "
                            "is not set",
                            placingActions, entry.level);
                continue;
            }
            Ref<GameObject> state(&thing->gameObject());
            auto& zone = Need<PickItem>(place, "m_TrollyPlacer");
            // The new state and its flag are stored first, because UpdateNextState takes no
            // arguments and gets nothing from this call directly.
            zone.nextState = state;
            zone.isNextState = true;
            zone.UpdateNextState();
            auto& controller = Need<PlayerController>(Player(), "the player");
            controller.UpdateNext = false;
            controller.checkNextState();
            // When the new state is itself a pick-up zone, the placing zone takes over its item.
            // Otherwise it keeps the one it had.
            if (auto nextZone = state->GetComponent<PickItem>()) zone.item = nextZone->item;
        }
    });
}

// ------------------------------------------------------------------ editor

void LevelBehaviours::describe(engine::Fields& f) {
    // The strings are separate from the C++ names, so renaming a member leaves its entry under the
    // old text until that is changed too.
    f.field("m_Bike", &LevelBehaviours::m_Bike);
    f.field("m_Friend", &LevelBehaviours::m_Friend);
    f.field("m_MissJean", &LevelBehaviours::m_MissJean);
    f.field("m_Tim", &LevelBehaviours::m_Tim);
    f.field("m_MrPetter", &LevelBehaviours::m_MrPetter);
    f.field("m_MissRose", &LevelBehaviours::m_MissRose);
    f.field("m_Timmy", &LevelBehaviours::m_Timmy);
    f.field("m_Principal", &LevelBehaviours::m_Principal);
    f.field("m_Mother", &LevelBehaviours::m_Mother);
    f.field("m_Baby", &LevelBehaviours::m_Baby);
    f.field("m_Son", &LevelBehaviours::m_Son);
    f.field("m_launch", &LevelBehaviours::m_launch);
    f.field("m_TrollyPlacer", &LevelBehaviours::m_TrollyPlacer);
    f.field("CutSceneInvisibles", &LevelBehaviours::CutSceneInvisibles);
    f.field("next", &LevelBehaviours::next);
    f.field("m_TalkPanel", &LevelBehaviours::m_TalkPanel);
    f.field("m_TalkButton", &LevelBehaviours::m_TalkButton);
    f.field("dialogs", &LevelBehaviours::dialogs);
    f.field("dialog", &LevelBehaviours::dialog);
    f.field("actionCount", &LevelBehaviours::actionCount);
    f.field("placingActions", &LevelBehaviours::placingActions);
    f.readOnly("actions", &LevelBehaviours::actions);

    // The story steps and callbacks, reached as "lbehaviours.NAME" on the level manager.
    f.op("GenericTrigger", &LevelBehaviours::GenericTrigger);
    // A hook is reachable by name only if it is listed here. The sequences and the shared steps
    // BedtimePickUp and Placement are left out, as they run through other hooks.
    f.op("Generic2Trigger", &LevelBehaviours::Generic2Trigger);
    f.op("GeneralPurposeMethod", &LevelBehaviours::GeneralPurposeMethod);
    f.op("AfterCutSceneLogic", &LevelBehaviours::AfterCutSceneLogic);
    f.op("ChangeObjectState", &LevelBehaviours::ChangeObjectState);
    f.op("StartDialog", &LevelBehaviours::StartDialog);
    f.op("PickUpAction", &LevelBehaviours::PickUpAction);
    f.op("ItemStatechangeAction", &LevelBehaviours::ItemStatechangeAction);
    f.op("ItemPlaceAction", &LevelBehaviours::ItemPlaceAction);
    f.op("PerformAnimationAction", &LevelBehaviours::PerformAnimationAction);
    f.op("UncarryAction", &LevelBehaviours::UncarryAction);
    f.op("AIPickUpAction", &LevelBehaviours::AIPickUpAction);
    f.op("AIItemPlaceAction", &LevelBehaviours::AIItemPlaceAction);
    f.op("AIPerformAnimationAction", &LevelBehaviours::AIPerformAnimationAction);
    f.op("DialogClosed", &LevelBehaviours::DialogClosed);
    f.op("TalkWrapper2", &LevelBehaviours::TalkWrapper2);
    f.op("SelfieTakenWith", &LevelBehaviours::SelfieTakenWith);
    f.op("PlayerSitOnVehicle", &LevelBehaviours::PlayerSitOnVehicle);
    f.op("AfterSoundPlayed", &LevelBehaviours::AfterSoundPlayed);
    f.op("AIMeetDestination", &LevelBehaviours::AIMeetDestination);
    f.op("PlaceAndUpdateState", &LevelBehaviours::PlaceAndUpdateState);
}

}  // namespace Serialized
