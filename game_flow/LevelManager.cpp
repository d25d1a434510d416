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
#include "characters/PlayerSwitching.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "game_flow/LevelUtility.h"

namespace Managers {

namespace {
void SetActiveIfSet(const engine::Ref<engine::GameObject>& object, bool value) {
    if (object) object->SetActive(value);
}
}  // namespace

void LevelManager::Awake() {
    if (instance && instance.Get() != this) {
        engine::Destroy(*this);
        return;
    }
    instance = this;
}

void LevelManager::OnDestroy() {
    if (instance.TryGet() == this) instance.Reset();
}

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

void LevelManager::TakeReferences() {
    if (gameManagerMaster) return;
    if (!m_GameManager) {
        engine::Log::Errorf("LevelManager on {}: m_GameManager is not set", gameObject().name);
        return;
    }
    gameManagerMaster = m_GameManager->GetComponent<GameManagerMaster>();
    if (!gameManagerMaster)
        engine::Log::Errorf("LevelManager on {}: no GameManagerMaster on {}", gameObject().name, m_GameManager->name);
    // The camera switcher of character switching is taken here too once it exists.
}

void LevelManager::Update() {
    const float t = time;
    if (readytoGo && t > 0.0f) {
        time = t - engine::Time::deltaTime;
        // The frame that crosses zero shows 0:00, not a negative minute.
        const float shown = std::max(time, 0.0f);
        const int minutes = static_cast<int>(std::floor(shown / 60.0f));
        const int seconds = static_cast<int>(std::floor(shown - 60.0f * static_cast<float>(minutes)));
        if (m_TimeText) m_TimeText->text = fmt::format("{}:{:02}", minutes, seconds);
    } else if (readytoGo) {
        readytoGo = false;
        failwindow();
        SetActiveIfSet(m_TimerPanel, false);
    }

    if (Utility::LevelState::CurrentLevel == 3 && !islevelEnded && Utility::LevelObjectsController::Names.empty()) {
        StartSequence(successWait());
        islevelEnded = true;
    }
}

void LevelManager::StartTime() {
    SetActiveIfSet(m_TimerPanel, true);
    readytoGo = true;
}

void LevelManager::failwindow() {
    SetActiveIfSet(m_Joystick, false);
    TakeReferences();
    if (gameManagerMaster) gameManagerMaster->isfailed = true;
}

void LevelManager::Success() { StartSequence(successWait()); }

engine::Sequence LevelManager::successWait() {
    co_await engine::Wait(4.0);

    if (m_Player) {
        if (auto locomotion = m_Player->GetComponent<JoystickEvent>()) locomotion->Stop();
    }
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

    if (!SuccessParticles.empty() && m_Player) {
        if (auto copy = engine::Instantiate(SuccessParticles))
            copy->transform().SetPositionAndRotation(m_Player->transform().position() + glm::vec3(0.0f, 0.0f, -0.3f),
                                                     glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }

    if (m_GameManager) {
        if (auto managerSource = m_GameManager->GetComponent<engine::AudioSource>()) managerSource->volume = 0.2f;
    }
    if (auto own = GetComponent<engine::AudioSource>()) {
        if (SuccessAudio) own->PlayOneShot(SuccessAudio, 1.0f);
    } else {
        engine::Log::Errorf("LevelManager on {}: no audio source for the success sound", gameObject().name);
    }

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

void LevelManager::hideUIForSelfie() {
    if (m_SecondaryHud && m_SecondaryHud->transform().childCount() > 0)
        m_SecondaryHud->transform().GetChild(0).gameObject().SetActive(false);
    SetActiveIfSet(m_RunButton, false);
    SetActiveIfSet(m_TimerPanel, false);
    TakeReferences();
    if (gameManagerMaster) SetActiveIfSet(gameManagerMaster->m_UpButton, false);
}

void LevelManager::showUIForSelfie() {
    if (m_SecondaryHud && m_SecondaryHud->transform().childCount() > 0)
        m_SecondaryHud->transform().GetChild(0).gameObject().SetActive(true);
    SetActiveIfSet(m_RunButton, true);
    SetActiveIfSet(m_TimerPanel, true);
    TakeReferences();
    if (gameManagerMaster) SetActiveIfSet(gameManagerMaster->m_UpButton, true);
}

void LevelManager::DialogFinished() { lbehaviours.DialogClosed(); }

void LevelManager::StopCameraRotation() {
    if (!m_PlayerCamera) return;
    if (auto orbit = m_PlayerCamera->GetComponent<RotateAroundObject>()) orbit->SetEnabled(false);
}

void LevelManager::Tutorial() {
    engine::Time::timeScale = 0.0f;
    SetActiveIfSet(m_Joystick, false);
}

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
// Choosing the played character, the cast and their poses, and the camera switcher's view points
// join these once character switching, locomotion and the level behaviours' cast exist.

void LevelManager::CommonSetUp(int level, int arrowGoalChild, bool playerArrow, const char* instruction) {
    TakeReferences();
    const engine::Ref<engine::GameObject> spawn = getSpawnGroup(level);
    const engine::Ref<engine::GameObject> group = getLevelGroup(level);

    // Step 1: the character switch on the game manager's object chooses who is played.
    if (GameManagerMaster::instance) {
        if (auto switching = GameManagerMaster::instance->gameObject().GetComponent<PlayerSwitching>())
            switching->getPlayer(0);
        else
            engine::Log::Warningf("LevelManager on {}: no PlayerSwitching on the game manager's object",
                                  gameObject().name);
    }
    if (m_Player) {
        m_Player->SetActive(true);
        if (spawn && spawn->transform().childCount() > 0) {
            const engine::Transform& start = spawn->transform().GetChild(0);
            m_Player->transform().SetPositionAndRotation(start.position(), start.rotation());
        } else {
            engine::Log::Errorf("LevelManager on {}: level {} has no spawn group with a player start",
                                gameObject().name, level);
        }
        if (arrowGoalChild >= 0 && group && arrowGoalChild < group->transform().childCount()) {
            engine::Ref<engine::Transform> goal(&group->transform().GetChild(arrowGoalChild));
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
    } else {
        engine::Log::Warningf("LevelManager on {}: level {} starts with no played character", gameObject().name,
                              level);
    }

    if (GameManagerMaster::instance)
        Utility::LevelUtility::setInstructions(instruction, true);
    else
        engine::Log::Errorf("LevelManager on {}: no game manager for the instruction of level {}", gameObject().name,
                            level);
    if (group)
        Utility::LevelUtility::setCurrentLevelSpecifitcs(group, true);
    else
        engine::Log::Errorf("LevelManager on {}: level {} has no level group", gameObject().name, level);
    StartTime();
    if (moviemaker) moviemaker->SetUpNewPlayer();
}

void LevelManager::LevelOne() { CommonSetUp(1, 2, true, "Take your bag, get on bike and go to school!"); }

void LevelManager::LevelTwo() { CommonSetUp(2, 1, false, "Go to your class! you are already late."); }

void LevelManager::LevelThree() {
    // A new attempt starts with the full list: leftovers of an unfinished one would need extra selfies.
    auto& names = Utility::LevelObjectsController::Names;
    names.clear();
    names.push_back("Tina");
    names.push_back("Rose");
    names.push_back("Petter");
    CommonSetUp(3, -1, false,
                "Today is your Birthday, Take Selfie with your friends and Teachers marked on map!");
}

void LevelManager::LevelFour() {
    CommonSetUp(4, 1, false, "Time to lunch! Your Friends are waiting for you in Cafeteria. Go to Cafeteria.");
}

void LevelManager::LevelFive() {
    CommonSetUp(5, 1, false, "Some boys are fighting with your friend! Call Principal to end the fight!");
}

void LevelManager::LevelSix() {
    SetActiveIfSet(m_RunButton, false);
    CommonSetUp(6, -1, false, "Your school time is over. You are free to go home, Tina need lift to her home!");
}

void LevelManager::LevelSeven() {
    SetActiveIfSet(m_Joystick, false);
    CommonSetUp(7, 3, false, "Mom's car got broken she need a ride to go home!");
}

void LevelManager::LevelEight() {
    CommonSetUp(8, 1, false,
                "Tina need help, Email her today's lecture but Thomas lost your tab, Ask him about Tab.");
}

void LevelManager::LevelNine() { CommonSetUp(9, 1, false, "Mom is calling for you go to kitchen!"); }

void LevelManager::LevelTen() { CommonSetUp(10, 2, true, "Take your bag, get on bike and go to school!"); }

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
