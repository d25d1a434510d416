/*
 * Sets up one level at a time, runs its countdown and ends it in failure or success. Each level
 * set-up calls BeginSetUp, which records the level number and places the player, then the steps
 * that place and pose the others, then FinishSetUp for arrow, instruction, level group, clock and
 * camera. The steps in between read the recorded number, so BeginSetUp must come first. Update
 * then counts down and, at zero, raises the game manager's failed flag, while success is a timed
 * sequence that ends by marking the level cleared. A missing scene reference costs its own step,
 * not the rest of the set-up.
 */
#include "game_flow/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "effects/RotateAroundObject.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/Time.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/BikeCamera.h"
#include "characters/JoystickEvent.h"
#include "characters/MovieMakerWithPlayerSwtiching.h"
#include "characters/AIController.h"
#include "characters/PlayerController.h"
#include "characters/PlayerSwitching.h"
#include "engine/animation/Animator.h"
#include "npc/HumanAIMovement.h"
#include "selfies/TakeSelfie.h"
#include "vehicles/VehicleCamera.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "game_flow/LevelUtility.h"

namespace Managers {

namespace {
// For references that may be unset: an empty one is skipped without a log line, unlike in the
// set-up helpers further down, which report it.
void SetActiveIfSet(const engine::Ref<engine::GameObject>& object, bool value) {
    if (object) object->SetActive(value);
}
}  // namespace

// The first manager to wake becomes the shared instance. A later one destroys itself and returns
// before it can replace the first.
void LevelManager::Awake() {
    if (instance && instance.Get() != this) {
        engine::Destroy(*this);
        return;
    }
    instance = this;
}

// Only the registered object clears the shared reference. Without the comparison, the end of a
// duplicate would wipe the reference to the manager still in use.
void LevelManager::OnDestroy() {
    if (instance.TryGet() == this) instance.Reset();
}

// Reports what the scene left unset but stops nothing: the code that uses these four references
// later tests them again.
void LevelManager::Start() {
    TakeReferences();
    const auto missing = [this](const char* field) {
        engine::Log::Errorf("LevelManager on {}: {} is not set", gameObject().name, field);
    };
    if (!m_TimeText) missing("m_TimeText");
    if (!m_TimerPanel) missing("m_TimerPanel");
    if (!m_Joystick) missing("m_Joystick");
    if (!m_PlayerCamera) missing("m_PlayerCamera");
}

// Finds the game manager component and the camera switcher, both on the m_GameManager object. It
// is called again before each use, since a level set-up or a button may come before Start. Once
// both are known it returns at once; while one is missing, each call looks again.
void LevelManager::TakeReferences() {
    if (gameManagerMaster && moviemaker) return;
    if (!m_GameManager) {
        engine::Log::Errorf("LevelManager on {}: m_GameManager is not set", gameObject().name);
        return;
    }
    // An editor-set camera switcher is kept; otherwise the one beside the game manager is taken.
    if (!moviemaker) moviemaker = m_GameManager->GetComponent<CameraRelated::MovieMakerWithPlayerSwtiching>();
    if (gameManagerMaster) return;
    gameManagerMaster = m_GameManager->GetComponent<GameManagerMaster>();
    if (!gameManagerMaster)
        engine::Log::Errorf("LevelManager on {}: no GameManagerMaster on {}", gameObject().name, m_GameManager->name);
}

// The clock and the level-three check are independent: the check below runs on each frame, even
// while the clock is stopped.
void LevelManager::Update() {
    const float t = time;
    // Failure comes one frame after the clock crosses zero. With 0.01 s left and a frame of 0.02
    // s, time becomes -0.01 and the label shows 0:00; the next Update finds t not above zero and
    // takes the other branch.
    if (readytoGo && t > 0.0f) {
        time = t - engine::Time::deltaTime;
        // The frame that crosses zero shows 0:00, not a negative minute.
        const float shown = std::max(time, 0.0f);
        // For 125.7 s this gives floor(2.095) = 2 minutes and floor(125.7 - 120) = 5 seconds,
        // shown as 2:05.
        const int minutes = static_cast<int>(std::floor(shown / 60.0f));
        const int seconds = static_cast<int>(std::floor(shown - 60.0f * static_cast<float>(minutes)));
        // The string is built only when a shown digit changes, about once a second, and is kept in
        // shownTime_ for the frames between.
        if (minutes != shownMinutes_ || seconds != shownSeconds_) {
            shownTime_ = fmt::format("{}:{:02}", minutes, seconds);
            shownMinutes_ = minutes;
            shownSeconds_ = seconds;
        }
        // Compared with the label's own text rather than with the last value written, so text that
        // other code put there is replaced on the next counting frame.
        if (m_TimeText && m_TimeText->text != shownTime_) m_TimeText->text = shownTime_;
    } else if (readytoGo) {
        // Lowering the flag makes this branch run once per countdown; otherwise the failure would
        // be raised again on each later frame.
        readytoGo = false;
        failwindow();
        SetActiveIfSet(m_TimerPanel, false);
    }

    // LevelThree fills Names with three entries, and the level is won once the list has been
    // emptied. islevelEnded is set here at once because the sequence sets it only after its first
    // wait of four seconds; without it, each frame in between would start another sequence.
    if (Utility::LevelState::CurrentLevel == 3 && !islevelEnded && Utility::LevelObjectsController::Names.empty()) {
        StartSequence(successWait());
        islevelEnded = true;
    }
}

// Counts down from whatever time holds and does not reset it. If time is zero or less, the next
// Update fails the level at once.
void LevelManager::StartTime() {
    SetActiveIfSet(m_TimerPanel, true);
    readytoGo = true;
}

// Takes the joystick away and raises isfailed on the game manager. No pop-up is opened here, and
// the clock is not touched; Update stops it before calling this.
void LevelManager::failwindow() {
    SetActiveIfSet(m_Joystick, false);
    TakeReferences();
    if (gameManagerMaster) gameManagerMaster->isfailed = true;
}

void LevelManager::Success() { StartSequence(successWait()); }

// Runs in three parts: a wait of 4 s, the celebration, and a wait of 3 s. The level therefore
// counts as cleared about 7 s after the start, not when Success returns.
engine::Sequence LevelManager::successWait() {
    co_await engine::Wait(4.0);

    // The references are tested after the wait, not before it, because an object can disappear
    // during those four seconds.
    if (m_Player) {
        if (auto locomotion = m_Player->GetComponent<JoystickEvent>()) locomotion->Stop();
    }
    // Update has already set this when it started the sequence itself. When Success started it,
    // this line is what stops the level-three check.
    islevelEnded = true;

    // Orbit the player. The centre becomes the follow camera's target (the player or her vehicle)
    // once the follow camera exists; until then it is the player.
    engine::Ref<RotateAroundObject> orbit;
    if (m_PlayerCamera) orbit = m_PlayerCamera->GetComponent<RotateAroundObject>();
    const engine::Ref<engine::Transform> playerTransform =
        m_Player ? engine::Ref<engine::Transform>(&m_Player->transform()) : engine::Ref<engine::Transform>();
    if (orbit) orbit->player = playerTransform;
    SetActiveIfSet(m_BikeCanas, false);
    if (m_PlayerCamera) {
        // The bike camera and the orbit sit on the same camera object. The bike camera is switched
        // off before the orbit is switched on, so that the two do not both move the camera.
        auto bikeCamera = m_PlayerCamera->GetComponent<engine::BikeCamera>();
        if (bikeCamera && bikeCamera->enabled()) {
            if (orbit) orbit->player = playerTransform;
            bikeCamera->SetEnabled(false);
        }
    }
    if (orbit)
        orbit->SetEnabled(true);
    else
        engine::Log::Errorf("LevelManager on {}: no RotateAroundObject on m_PlayerCamera", gameObject().name);

    hidePlayerUI();
    SetActiveIfSet(m_Joystick, false);

    // The effect appears 0.3 units from the player along negative z: for a player at (4, 0, 10) it
    // stands at (4, 0, 9.7). glm::quat takes w first, so (1, 0, 0, 0) is no rotation, and the
    // effect ignores the way the player faces.
    if (!SuccessParticles.empty() && m_Player) {
        if (auto copy = engine::Instantiate(SuccessParticles))
            copy->transform().SetPositionAndRotation(m_Player->transform().position() + glm::vec3(0.0f, 0.0f, -0.3f),
                                                     glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }

    // The manager's source is turned down to 0.2 before the success sound starts at full one-shot
    // volume on this object's own source. The volume is not raised again in this sequence.
    if (m_GameManager) {
        if (auto managerSource = m_GameManager->GetComponent<engine::AudioSource>()) managerSource->volume = 0.2f;
    }
    if (auto own = GetComponent<engine::AudioSource>()) {
        if (SuccessAudio) own->PlayOneShot(SuccessAudio, 1.0f);
    } else {
        engine::Log::Errorf("LevelManager on {}: no audio source for the success sound", gameObject().name);
    }

    // Leaves time for the orbit, particles and sound before the level is marked cleared.
    co_await engine::Wait(3.0);
    Utility::LevelState::MakelevelCleared();
}

void LevelManager::hidePlayerUI() {
    SetActiveIfSet(m_SecondaryHud, false);
    SetActiveIfSet(m_Joystick, false);
}

void LevelManager::showPlayerUI() {
    SetActiveIfSet(m_SecondaryHud, true);
    SetActiveIfSet(m_Joystick, true);
}

// Hides only the first child of the secondary HUD, where hidePlayerUI switches off the whole of
// it. The timer panel disappears but readytoGo stays as it is, so the countdown goes on during the
// selfie.
void LevelManager::hideUIForSelfie() {
    if (m_SecondaryHud && m_SecondaryHud->transform().childCount() > 0)
        m_SecondaryHud->transform().GetChild(0).gameObject().SetActive(false);
    SetActiveIfSet(m_RunButton, false);
    SetActiveIfSet(m_TimerPanel, false);
    TakeReferences();
    if (gameManagerMaster) SetActiveIfSet(gameManagerMaster->m_UpButton, false);
}

// Switches the same four objects on. No earlier state is remembered, so they come back on whatever
// they were before hideUIForSelfie.
void LevelManager::showUIForSelfie() {
    if (m_SecondaryHud && m_SecondaryHud->transform().childCount() > 0)
        m_SecondaryHud->transform().GetChild(0).gameObject().SetActive(true);
    SetActiveIfSet(m_RunButton, true);
    SetActiveIfSet(m_TimerPanel, true);
    TakeReferences();
    if (gameManagerMaster) SetActiveIfSet(gameManagerMaster->m_UpButton, true);
}

void LevelManager::DialogFinished() { lbehaviours.DialogClosed(); }

// Ends the orbit that successWait began. The bike camera stays as it is; this does not switch it
// on again.
void LevelManager::StopCameraRotation() {
    if (!m_PlayerCamera) return;
    if (auto orbit = m_PlayerCamera->GetComponent<RotateAroundObject>()) orbit->SetEnabled(false);
}

// Stops scaled game time for the tutorial. The scale is not restored here, so play stands still
// until other code raises it.
void LevelManager::Tutorial() {
    engine::Time::timeScale = 0.0f;
    SetActiveIfSet(m_Joystick, false);
}

// Levels count from 1 to 10. Another number gives an empty reference, the same as a group left
// unset in the scene, so callers need only one test.
engine::Ref<engine::GameObject> LevelManager::getLevelGroup(int level) const {
    switch (level) {
        case 1: return m_l1Specifics;
        case 2: return m_l2Specifics;
        case 3: return m_l3Specifics;
        case 4: return m_l4Specifics;
        case 5: return m_l5Specifics;
        case 6: return m_l6Specifics;
        case 7: return m_l7Specifics;
        case 8: return m_l8Specifics;
        case 9: return m_l9Specifics;
        case 10: return m_l10Specifics;
        default: return {};
    }
}

// Child 0 of a spawn group is the player's place; the meaning of the later children differs by
// level and is fixed by the PlaceAt calls in each set-up.
engine::Ref<engine::GameObject> LevelManager::getSpawnGroup(int level) const {
    switch (level) {
        case 1: return m_l1PlayerPosition;
        case 2: return m_l2PlayerPosition;
        case 3: return m_l3PlayerPosition;
        case 4: return m_l4PlayerPosition;
        case 5: return m_l5PlayerPosition;
        case 6: return m_l6PlayerPosition;
        case 7: return m_l7PlayerPosition;
        case 8: return m_l8PlayerPosition;
        case 9: return m_l9PlayerPosition;
        case 10: return m_l10PlayerPosition;
        default: return {};
    }
}

// ---- level set-ups ----

void LevelManager::LevelOne() { StartOfTheDay(1); }

// WalkToPlayer has to follow BeginSetUp, which chooses the player and puts her at the spawn;
// before that there is no settled target to walk to.
void LevelManager::LevelTwo() {
    BeginSetUp(2);
    PlaceAt(lbehaviours.m_Friend, "m_Friend", 1);
    ShowFirstHandItem(m_Player, "m_Player");
    ShowFirstHandItem(lbehaviours.m_Friend, "m_Friend");
    WalkToPlayer(lbehaviours.m_Friend, "m_Friend");
    Carry(lbehaviours.m_MissJean, "m_MissJean", 2);
    FinishSetUp(GroupChild(1), false, "Go to your class! you are already late.");
}

// Won by emptying the Names list, which Update watches, so the names pushed here decide how many
// selfies the level asks for. The arrow leads to the friend herself instead of a child of the
// level group.
void LevelManager::LevelThree() {
    BeginSetUp(3);
    PlaceAt(lbehaviours.m_Friend, "m_Friend", 1);
    ShowOnMap(lbehaviours.m_Friend, "m_Friend");
    SetOn(lbehaviours.m_MrPetter, "m_MrPetter", true);
    PlaceAt(lbehaviours.m_MrPetter, "m_MrPetter", 2);
    SetOn(lbehaviours.m_MissRose, "m_MissRose", true);
    PlaceAt(lbehaviours.m_MissRose, "m_MissRose", 3);
    // A new attempt starts with the full list: leftovers of an unfinished one would need extra selfies.
    auto& names = Utility::LevelObjectsController::Names;
    names.clear();
    names.push_back("Tina");
    names.push_back("Rose");
    names.push_back("Petter");
    FinishSetUp(TransformOf(lbehaviours.m_Friend, "m_Friend"), false,
                "Today is your Birthday, Take Selfie with your friends and Teachers marked on map!");
}

void LevelManager::LevelFour() {
    BeginSetUp(4);
    PlaceAt(lbehaviours.m_Friend, "m_Friend", 1);
    PlaceAt(lbehaviours.m_Timmy, "m_Timmy", 2);
    SetOn(lbehaviours.m_Timmy, "m_Timmy", true);
    SitDown(lbehaviours.m_Friend, "m_Friend", 0);
    SitDown(lbehaviours.m_Timmy, "m_Timmy", 0);
    FinishSetUp(GroupChild(1), false, "Time to lunch! Your Friends are waiting for you in Cafeteria. Go to Cafeteria.");
}

// The friend runs to the same child of the level group that the player's arrow points at, so
// following the arrow leads to the friend. The principal is seated but not moved to a spawn child.
void LevelManager::LevelFive() {
    BeginSetUp(5);
    PlaceAt(lbehaviours.m_Friend, "m_Friend", 1);
    WalkTo(lbehaviours.m_Friend, "m_Friend", GroupChild(1));
    Run(lbehaviours.m_Friend, "m_Friend");
    SitDown(lbehaviours.m_Principal, "m_Principal", 1);
    FinishSetUp(GroupChild(1), false, "Some boys are fighting with your friend! Call Principal to end the fight!");
}

void LevelManager::LevelSix() {
    BeginSetUp(6);
    PlaceAt(lbehaviours.m_Friend, "m_Friend", 1);
    PlaceAt(lbehaviours.m_Bike, "m_Bike", 3);  // spawn child 2 is not used
    HideRunButton();
    ShowFirstHandItem(m_Player, "m_Player");
    ShowFirstHandItem(lbehaviours.m_Friend, "m_Friend");
    ShowOnMap(lbehaviours.m_Bike, "m_Bike");
    WalkToPlayer(lbehaviours.m_Friend, "m_Friend");
    FinishSetUp(TransformOf(lbehaviours.m_Bike, "m_Bike"), false,
                "Your school time is over. You are free to go home, Tina need lift to her home!");
}

// The spawn children are shared out differently here: the bike takes child 2, while in level six
// it takes child 3. The phone step needs m_Player, so it must stay after BeginSetUp.
void LevelManager::LevelSeven() {
    BeginSetUp(7);
    PlaceAt(lbehaviours.m_Mother, "m_Mother", 1);
    SetOn(lbehaviours.m_Mother, "m_Mother", true);
    SetOn(lbehaviours.m_Friend, "m_Friend", false);
    PlaceAt(lbehaviours.m_Bike, "m_Bike", 2);
    HideJoystick();
    TakeOutPhoneAndDial();
    // Five seconds of play later the general step readies the talk with the mother.
    StartSequence(lbehaviours.AddDelay(5.0f));
    FinishSetUp(GroupChild(3), false, "Mom's car got broken she need a ride to go home!");
}

void LevelManager::LevelEight() {
    BeginSetUp(8);
    PlaceAt(lbehaviours.m_Mother, "m_Mother", 1);
    SetOn(lbehaviours.m_Mother, "m_Mother", true);
    SitDown(lbehaviours.m_Mother, "m_Mother", 1);
    PlaceAt(lbehaviours.m_Son, "m_Son", 2);
    SetOn(lbehaviours.m_Son, "m_Son", true);
    SitDown(lbehaviours.m_Son, "m_Son", 2);
    SetOn(lbehaviours.m_launch, "m_launch", true);
    SetOn(lbehaviours.m_Friend, "m_Friend", false);
    FinishSetUp(GroupChild(1), false,
                "Tina need help, Email her today's lecture but Thomas lost your tab, Ask him about Tab.");
}

void LevelManager::LevelNine() {
    BeginSetUp(9);
    PlaceAt(lbehaviours.m_Mother, "m_Mother", 1);
    SetOn(lbehaviours.m_Mother, "m_Mother", true);
    PlaceAt(lbehaviours.m_Son, "m_Son", 2);
    SetOn(lbehaviours.m_launch, "m_launch", true);
    SetOn(lbehaviours.m_Friend, "m_Friend", false);
    FinishSetUp(GroupChild(1), false, "Mom is calling for you go to kitchen!");
}

void LevelManager::LevelTen() { StartOfTheDay(10); }

// Levels 1 and 10 start the same morning at home, each from its own spawn and level group.
void LevelManager::StartOfTheDay(int level) {
    BeginSetUp(level);
    SetOn(lbehaviours.m_launch, "m_launch", true);
    PlaceAt(lbehaviours.m_Mother, "m_Mother", 1);
    PlaceAt(lbehaviours.m_Son, "m_Son", 2);
    SitDown(lbehaviours.m_Son, "m_Son", 0);
    PlaceAt(lbehaviours.m_Friend, "m_Friend", 3);
    ShowFirstHandItem(lbehaviours.m_Friend, "m_Friend");
    FinishSetUp(GroupChild(2), true, "Take your bag, get on bike and go to school!");
}

// Records the level before anything else, because SpawnChild, GroupChild and the error messages
// all read setUpLevel_. A stale number would place the cast at another level's spawn.
void LevelManager::BeginSetUp(int level) {
    setUpLevel_ = level;
    TakeReferences();

    // The character switch on the game manager's object chooses who is played and stores it in m_Player.
    if (!m_GameManager)
        engine::Log::Errorf("LevelManager on {}: level {}: m_GameManager is not set, no player is chosen",
                            gameObject().name, level);
    else if (auto switching = m_GameManager->GetComponent<PlayerSwitching>())
        switching->getPlayer(0);
    else
        engine::Log::Errorf("LevelManager on {}: level {}: no PlayerSwitching on {}", gameObject().name, level,
                            m_GameManager->name);

    // Returning here does not end the level's set-up: the calling method carries on with its other
    // steps, and those that need the player test m_Player themselves.
    if (!m_Player) {
        engine::Log::Errorf("LevelManager on {}: level {} starts with no played character (m_Player)",
                            gameObject().name, level);
        return;
    }
    // Position comes before the camera snap that follows; in the other order the camera would
    // settle behind the player's old place.
    m_Player->SetActive(true);
    PlaceAt(m_Player, "m_Player", 0);
    // The follow camera starts behind her at the spawn, not where the scene left it.
    if (m_PlayerCamera)
        if (auto camera = m_PlayerCamera->GetComponent<CameraRelated::VehicleCamera>()) camera->SnapToTarget();
}

// Ends each set-up; its parts do not depend on one another, so a missing one is logged or skipped
// and the rest still run. goal may be empty, for example when the level group lacks the child
// asked for, and then no arrow is set. playerArrow chooses between the two arrow helpers and is
// true only for levels 1 and 10.
void LevelManager::FinishSetUp(const engine::Ref<engine::Transform>& goal, bool playerArrow, const char* instruction) {
    const int level = setUpLevel_;
    if (m_Player && goal) {
        if (playerArrow) {
            Utility::CharacterUtil::PlayerArrowToLook(goal, true);
        } else {
            // A player without an arrow must not stop the rest of the set-up.
            try {
                Utility::CharacterUtil::ArrowToLook(m_Player, goal, true);
            } catch (const std::exception& e) {
                engine::Log::Errorf("Arrow Object is missing.{}", e.what());
            }
        }
    }

    if (GameManagerMaster::instance)
        Utility::LevelUtility::setInstructions(instruction, true);
    else
        engine::Log::Errorf("LevelManager on {}: no game manager for the instruction of level {}", gameObject().name,
                            level);
    if (auto group = getLevelGroup(level))
        Utility::LevelUtility::setCurrentLevelSpecifitcs(group, true);
    else
        engine::Log::Errorf("LevelManager on {}: level {} has no level group", gameObject().name, level);
    // The countdown begins even if the instruction or the level group was missing, so an
    // incomplete scene can still run out of time.
    StartTime();
    if (moviemaker)
        moviemaker->SetUpNewPlayer();
    else
        engine::Log::Errorf("LevelManager on {}: level {}: no camera switcher (moviemaker) for the new player",
                            gameObject().name, level);
}

// Turns a scene reference into a plain pointer, or logs the field's name and returns null. The
// pointer is for use within the calling step; members keep the reference itself, which can notice
// that the object is gone.
engine::GameObject* LevelManager::Cast(const engine::Ref<engine::GameObject>& member, const char* field) const {
    engine::GameObject* object = member.TryGet();
    if (!object) engine::Log::Errorf("LevelManager on {}: level {}: {} is not set", gameObject().name, setUpLevel_, field);
    return object;
}

// Returns the child of the current level's spawn group, or an empty reference after logging. Valid
// numbers run from 0 to childCount - 1: level six asks for child 3, so its group needs at least
// four children. Negative numbers are not tested, and no caller passes one.
engine::Ref<engine::Transform> LevelManager::SpawnChild(int child) const {
    const engine::Ref<engine::GameObject> spawn = getSpawnGroup(setUpLevel_);
    if (!spawn) {
        engine::Log::Errorf("LevelManager on {}: level {} has no spawn group (m_l{}PlayerPosition)", gameObject().name,
                            setUpLevel_, setUpLevel_);
        return {};
    }
    if (child >= spawn->transform().childCount()) {
        engine::Log::Errorf("LevelManager on {}: level {}: spawn group {} has no child {}", gameObject().name,
                            setUpLevel_, spawn->name, child);
        return {};
    }
    return engine::Ref<engine::Transform>(&spawn->transform().GetChild(child));
}

// Gives the goals for arrows and walks. The number is tested like that of a spawn child, but an
// empty result here means only that the arrow or walk is left out.
engine::Ref<engine::Transform> LevelManager::GroupChild(int child) const {
    const engine::Ref<engine::GameObject> group = getLevelGroup(setUpLevel_);
    if (!group) return {};  // FinishSetUp reports the missing group
    if (child >= group->transform().childCount()) {
        engine::Log::Errorf("LevelManager on {}: level {}: level group {} has no child {}", gameObject().name,
                            setUpLevel_, group->name, child);
        return {};
    }
    return engine::Ref<engine::Transform>(&group->transform().GetChild(child));
}

// For goals that are characters or vehicles, not children of the level group: the friend in level
// three and the bike in level six.
engine::Ref<engine::Transform> LevelManager::TransformOf(const engine::Ref<engine::GameObject>& member,
                                                         const char* field) const {
    if (engine::GameObject* object = Cast(member, field)) return engine::Ref<engine::Transform>(&object->transform());
    return {};
}

// Both lookups run before the test, so a missing object and a missing spawn child are both
// reported in one attempt. The object is moved only if both exist, and takes the spot's rotation
// as well as its position.
void LevelManager::PlaceAt(const engine::Ref<engine::GameObject>& member, const char* field, int spawnChild) {
    engine::GameObject* object = Cast(member, field);
    const engine::Ref<engine::Transform> spot = SpawnChild(spawnChild);
    if (object && spot) object->transform().SetPositionAndRotation(spot->position(), spot->rotation());
}

void LevelManager::SetOn(const engine::Ref<engine::GameObject>& member, const char* field, bool on) {
    if (engine::GameObject* object = Cast(member, field)) object->SetActive(on);
}

// Cast serves only as the test and the log here; action receives the reference itself.
void LevelManager::SitDown(const engine::Ref<engine::GameObject>& member, const char* field, int pose) {
    if (Cast(member, field)) action.SitDown(member, pose);
}

// Works for the player and for computer-led characters, whose hand items live in different
// components. PlayerController is tried first, so an object with both shows the player's item. The
// other items in the list are left as they are.
void LevelManager::ShowFirstHandItem(const engine::Ref<engine::GameObject>& member, const char* field) {
    engine::GameObject* object = Cast(member, field);
    if (!object) return;
    // Points into the list of whichever component was found, which avoids copying it. It stays
    // null if neither is there, and that case is kept apart from an empty list so that the log
    // names the right cause.
    const std::vector<engine::Ref<engine::GameObject>>* items = nullptr;
    if (auto player = object->GetComponent<PlayerController>())
        items = &player->m_InHandItems;
    else if (auto npc = object->GetComponent<Hearth::AI::AIController>())
        items = &npc->m_InHandItems;
    if (!items) {
        engine::Log::Errorf("LevelManager on {}: level {}: {} ({}) has no job controller with hand items",
                            gameObject().name, setUpLevel_, field, object->name);
        return;
    }
    if (items->empty() || !items->front()) {
        engine::Log::Errorf("LevelManager on {}: level {}: {} ({}) has no first hand item", gameObject().name,
                            setUpLevel_, field, object->name);
        return;
    }
    items->front()->SetActive(true);
}

void LevelManager::ShowOnMap(const engine::Ref<engine::GameObject>& member, const char* field) {
    if (Cast(member, field)) Utility::LevelUtility::ShowOnMiniMap(member);  // a missing marker is logged there
}

namespace {
// Logs both names: where is the level manager's object, and the object's own name tells which
// character lacks the component. The result may be empty, so each caller tests it.
engine::Ref<Hearth::AI::HumanAIMovement> MoverOf(const engine::GameObject& object, const std::string& where, int level,
                                                 const char* field) {
    auto mover = object.GetComponent<Hearth::AI::HumanAIMovement>();
    if (!mover)
        engine::Log::Errorf("LevelManager on {}: level {}: {} ({}) has no HumanAIMovement", where, level, field,
                            object.name);
    return mover;
}
}  // namespace

// A missing player is passed over silently because BeginSetUp has already logged it.
void LevelManager::WalkToPlayer(const engine::Ref<engine::GameObject>& member, const char* field) {
    engine::GameObject* object = Cast(member, field);
    if (!object || !m_Player) return;
    // The mover shifts its target by the offset once, so the player ends 2 m south of her spawn point.
    if (auto mover = MoverOf(*object, gameObject().name, setUpLevel_, field))
        mover->setDestination(engine::Ref<engine::Transform>(&m_Player->transform()), glm::vec3(0.0f, 0.0f, -2.0f),
                              0.0f);
}

// An empty goal is skipped without a log line: GroupChild reports a missing child and FinishSetUp
// a missing group.
void LevelManager::WalkTo(const engine::Ref<engine::GameObject>& member, const char* field,
                          const engine::Ref<engine::Transform>& goal) {
    engine::GameObject* object = Cast(member, field);
    if (!object || !goal) return;
    if (auto mover = MoverOf(*object, gameObject().name, setUpLevel_, field)) mover->setDestination(goal);
}

// Changes how the character moves, not where to; level five calls it after WalkTo has set the
// destination.
void LevelManager::Run(const engine::Ref<engine::GameObject>& member, const char* field) {
    engine::GameObject* object = Cast(member, field);
    if (!object) return;
    if (auto mover = MoverOf(*object, gameObject().name, setUpLevel_, field)) mover->Run();
}

// Only computer-led characters can carry through this step, since it looks for an AIController and
// not a PlayerController. anim is passed on unchanged.
void LevelManager::Carry(const engine::Ref<engine::GameObject>& member, const char* field, int anim) {
    engine::GameObject* object = Cast(member, field);
    if (!object) return;
    if (auto npc = object->GetComponent<Hearth::AI::AIController>())
        npc->Carry(anim);
    else
        engine::Log::Errorf("LevelManager on {}: level {}: {} ({}) has no AIController to carry with",
                            gameObject().name, setUpLevel_, field, object->name);
}

// Tests this manager's own m_RunButton before handing over to CharacterUtil, so that an unset
// button is logged with the level number.
void LevelManager::HideRunButton() {
    if (m_RunButton)
        Utility::CharacterUtil::RunButton(false);
    else
        engine::Log::Errorf("LevelManager on {}: level {}: m_RunButton is not set", gameObject().name, setUpLevel_);
}

// Unlike the SetActiveIfSet calls elsewhere, this logs an unset joystick, as the other set-up
// steps do for their objects.
void LevelManager::HideJoystick() {
    if (m_Joystick)
        m_Joystick->SetActive(false);
    else
        engine::Log::Errorf("LevelManager on {}: level {}: m_Joystick is not set", gameObject().name, setUpLevel_);
}

// The player starts level seven on the phone to her mother.
void LevelManager::TakeOutPhoneAndDial() {
    if (!m_Player) return;  // BeginSetUp reported it
    // The phone object and the dialling animation are handled apart, so a player without one still
    // gets the other. The phone needs both the TakeSelfie component and its Mobile reference.
    auto selfie = m_Player->GetComponent<TakeSelfie>();
    if (selfie && selfie->Mobile)
        selfie->Mobile->SetActive(true);
    else
        engine::Log::Errorf("LevelManager on {}: level {}: the player {} has no phone (TakeSelfie.Mobile)",
                            gameObject().name, setUpLevel_, m_Player->name);
    if (auto animator = m_Player->GetComponent<engine::Animator>()) {
        animator->SetBool("phone", true);
        animator->Play("Dial");
    } else {
        engine::Log::Errorf("LevelManager on {}: level {}: the player {} has no Animator for the call",
                            gameObject().name, setUpLevel_, m_Player->name);
    }
}

// Describes the nested type, so that its two values can be registered by name like the manager's
// own fields.
void LevelManager::PosNRot::describe(engine::Fields& f) {
    f.field("position", &PosNRot::position);
    f.field("rotation", &PosNRot::rotation);
}

// Binds each name to a member or method. The strings are the names used from outside, so renaming
// a member in C++ leaves them valid, while changing a string breaks whatever refers to it. A new
// scene field or level method needs an entry here as well.
void LevelManager::describe(engine::Fields& f) {
    f.field("m_l1PlayerPosition", &LevelManager::m_l1PlayerPosition);
    f.field("m_l2PlayerPosition", &LevelManager::m_l2PlayerPosition);
    f.field("m_l3PlayerPosition", &LevelManager::m_l3PlayerPosition);
    f.field("m_l4PlayerPosition", &LevelManager::m_l4PlayerPosition);
    f.field("m_l5PlayerPosition", &LevelManager::m_l5PlayerPosition);
    f.field("m_l6PlayerPosition", &LevelManager::m_l6PlayerPosition);
    f.field("m_l7PlayerPosition", &LevelManager::m_l7PlayerPosition);
    f.field("m_l8PlayerPosition", &LevelManager::m_l8PlayerPosition);
    f.field("m_l9PlayerPosition", &LevelManager::m_l9PlayerPosition);
    f.field("m_l10PlayerPosition", &LevelManager::m_l10PlayerPosition);
    f.field("m_l1Specifics", &LevelManager::m_l1Specifics);
    f.field("m_l2Specifics", &LevelManager::m_l2Specifics);
    f.field("m_l3Specifics", &LevelManager::m_l3Specifics);
    f.field("m_l4Specifics", &LevelManager::m_l4Specifics);
    f.field("m_l5Specifics", &LevelManager::m_l5Specifics);
    f.field("m_l6Specifics", &LevelManager::m_l6Specifics);
    f.field("m_l7Specifics", &LevelManager::m_l7Specifics);
    f.field("m_l8Specifics", &LevelManager::m_l8Specifics);
    f.field("m_l9Specifics", &LevelManager::m_l9Specifics);
    f.field("m_l10Specifics", &LevelManager::m_l10Specifics);
    f.field("m_Player", &LevelManager::m_Player);
    f.field("lbehaviours", &LevelManager::lbehaviours);
    f.field("m_GameManager", &LevelManager::m_GameManager);
    f.field("m_Joystick", &LevelManager::m_Joystick);
    f.field("m_PlayerCamera", &LevelManager::m_PlayerCamera);
    f.field("moviemaker", &LevelManager::moviemaker);
    f.field("SuccessAudio", &LevelManager::SuccessAudio);
    f.field("SuccessParticles", &LevelManager::SuccessParticles);
    f.field("m_SecondaryHud", &LevelManager::m_SecondaryHud);
    f.field("m_TimerPanel", &LevelManager::m_TimerPanel);
    f.field("m_FillingPanel", &LevelManager::m_FillingPanel);
    f.field("m_RunButton", &LevelManager::m_RunButton);
    f.field("m_BikeCanas", &LevelManager::m_BikeCanas);
    f.field("m_TimeText", &LevelManager::m_TimeText);
    f.field("time", &LevelManager::time);
    f.field("readytoGo", &LevelManager::readytoGo);
    f.field("islevelEnded", &LevelManager::islevelEnded);
    f.field("CLevelSpecifics", &LevelManager::CLevelSpecifics);
    f.field("PlayerPosNRot", &LevelManager::PlayerPosNRot);
    // gameManagerMaster is read-only because TakeReferences finds it at run time; it is not meant
    // to be set from outside.
    f.readOnly("action", &LevelManager::action);
    f.readOnly("gameManagerMaster", &LevelManager::gameManagerMaster);

    // The operations take no arguments. Success is listed, not successWait, so a caller by name
    // starts the sequence through the manager instead of receiving one to run.
    f.op("getLevelSpecifics", &LevelManager::getLevelSpecifics);  // answers its path
    f.op("LevelOne", &LevelManager::LevelOne);
    f.op("LevelTwo", &LevelManager::LevelTwo);
    f.op("LevelThree", &LevelManager::LevelThree);
    f.op("LevelFour", &LevelManager::LevelFour);
    f.op("LevelFive", &LevelManager::LevelFive);
    f.op("LevelSix", &LevelManager::LevelSix);
    f.op("LevelSeven", &LevelManager::LevelSeven);
    f.op("LevelEight", &LevelManager::LevelEight);
    f.op("LevelNine", &LevelManager::LevelNine);
    f.op("LevelTen", &LevelManager::LevelTen);
    f.op("StartTime", &LevelManager::StartTime);
    f.op("failwindow", &LevelManager::failwindow);
    f.op("Success", &LevelManager::Success);
    f.op("hidePlayerUI", &LevelManager::hidePlayerUI);
    f.op("showPlayerUI", &LevelManager::showPlayerUI);
    f.op("hideUIForSelfie", &LevelManager::hideUIForSelfie);
    f.op("showUIForSelfie", &LevelManager::showUIForSelfie);
    f.op("DialogFinished", &LevelManager::DialogFinished);
    f.op("StopCameraRotation", &LevelManager::StopCameraRotation);
    f.op("Tutorial", &LevelManager::Tutorial);
}

}  // namespace Managers
