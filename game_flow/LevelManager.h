#pragma once
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/Transform.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipField.h"
#include "engine/ui/Text.h"
#include "characters/HumanActions.h"
#include "level_scripting/LevelBehaviours.h"

namespace CameraRelated {
class MovieMakerWithPlayerSwtiching;
}

namespace engine {
class Fields;
}

namespace Managers {

class GameManagerMaster;

// Holds everything level-specific of the play scene: the spawn and level groups, the played
// character, the level behaviours record and the HUD pieces a level switches. Runs the countdown
// (its expiry is reported to the game manager as a failure) and the success sequence.
class LevelManager : public engine::Behaviour {
public:
    static inline engine::Ref<LevelManager> instance;

    // Spawn groups: child 0 is the player's start point, 1 and up the cast's.
    engine::Ref<engine::GameObject> m_l1PlayerPosition, m_l2PlayerPosition, m_l3PlayerPosition, m_l4PlayerPosition,
        m_l5PlayerPosition, m_l6PlayerPosition, m_l7PlayerPosition, m_l8PlayerPosition, m_l9PlayerPosition,
        m_l10PlayerPosition;
    // Level groups: inactive in the scene, activated by their level's set-up.
    engine::Ref<engine::GameObject> m_l1Specifics, m_l2Specifics, m_l3Specifics, m_l4Specifics, m_l5Specifics,
        m_l6Specifics, m_l7Specifics, m_l8Specifics, m_l9Specifics, m_l10Specifics;

    engine::Ref<engine::GameObject> m_Player;  // the character played now
    Serialized::LevelBehaviours lbehaviours;
    engine::Ref<engine::GameObject> m_GameManager;
    engine::Ref<engine::GameObject> m_Joystick;
    engine::Ref<engine::GameObject> m_PlayerCamera;  // carries RotateAroundObject
    engine::Ref<CameraRelated::MovieMakerWithPlayerSwtiching> moviemaker;  // the played character's viewpoints
    engine::AudioClipPtr SuccessAudio;
    std::string SuccessParticles;  // prefab copied at the player on success; empty for none
    engine::Ref<engine::GameObject> m_SecondaryHud;  // child 0: the controls hidden during selfies
    engine::Ref<engine::GameObject> m_TimerPanel;
    engine::Ref<engine::GameObject> m_FillingPanel;
    engine::Ref<engine::GameObject> m_RunButton;
    engine::Ref<engine::GameObject> m_BikeCanas;
    engine::Ref<engine::Text> m_TimeText;
    float time = 250.0f;  // countdown length in seconds, the same for every level

    // A pose remembered for a story step (TriggerLevelEnd's RequirePosition); nothing moves to it.
    struct PosNRot {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        static void describe(engine::Fields& f);
    };

    // Run-time state.
    Hearth::HumanActions action;  // sit, get up, sleep, wake
    engine::Ref<engine::GameObject> CLevelSpecifics;
    bool readytoGo = false;
    bool islevelEnded = false;
    engine::Ref<GameManagerMaster> gameManagerMaster;
    PosNRot PlayerPosNRot;

    // Level set-ups, called by the game manager at start.
    void LevelOne();
    void LevelTwo();
    void LevelThree();
    void LevelFour();
    void LevelFive();
    void LevelSix();
    void LevelSeven();
    void LevelEight();
    void LevelNine();
    void LevelTen();

    void StartTime();
    void failwindow();
    void Success();
    engine::Sequence successWait();
    void hidePlayerUI();
    void showPlayerUI();
    void hideUIForSelfie();
    void showUIForSelfie();
    void DialogFinished();
    void StopCameraRotation();
    void Tutorial();
    engine::Ref<engine::GameObject> getLevelSpecifics() const { return CLevelSpecifics; }

    // Level 1..10's groups; none for any other number.
    engine::Ref<engine::GameObject> getLevelGroup(int level) const;
    engine::Ref<engine::GameObject> getSpawnGroup(int level) const;

    // Takes the game manager and the camera switcher from m_GameManager (at start; again by a
    // set-up that runs first).
    void TakeReferences();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    static void describe(engine::Fields& f);

private:
    // The countdown's text for the whole seconds last shown: formatted again only when they change.
    int shownMinutes_ = -1, shownSeconds_ = -1;
    std::string shownTime_;

    // The steps every set-up shares, before and after the level's own: choose and place the player;
    // then aim the arrow, write the instruction, make the level group current, start the countdown
    // and hand the new player's view points to the camera switcher.
    void BeginSetUp(int level);
    void FinishSetUp(const engine::Ref<engine::Transform>& goal, bool playerArrow, const char* instruction);
    void StartOfTheDay(int level);  // levels 1 and 10

    // The level's own steps. A cast member is named by its field in lbehaviours; one that is not set,
    // or a spawn or group child that is missing, is logged and that step skipped.
    engine::GameObject* Cast(const engine::Ref<engine::GameObject>& member, const char* field) const;
    engine::Ref<engine::Transform> SpawnChild(int child) const;
    engine::Ref<engine::Transform> GroupChild(int child) const;
    engine::Ref<engine::Transform> TransformOf(const engine::Ref<engine::GameObject>& member, const char* field) const;
    void PlaceAt(const engine::Ref<engine::GameObject>& member, const char* field, int spawnChild);
    void SetOn(const engine::Ref<engine::GameObject>& member, const char* field, bool on);
    void SitDown(const engine::Ref<engine::GameObject>& member, const char* field, int pose);
    void ShowFirstHandItem(const engine::Ref<engine::GameObject>& member, const char* field);
    void ShowOnMap(const engine::Ref<engine::GameObject>& member, const char* field);
    void WalkToPlayer(const engine::Ref<engine::GameObject>& member, const char* field);
    void WalkTo(const engine::Ref<engine::GameObject>& member, const char* field, const engine::Ref<engine::Transform>& goal);
    void Run(const engine::Ref<engine::GameObject>& member, const char* field);
    void Carry(const engine::Ref<engine::GameObject>& member, const char* field, int anim);
    void HideRunButton();
    void HideJoystick();
    void TakeOutPhoneAndDial();

    int setUpLevel_ = 0;  // the level whose set-up runs, for its spawn and level group
};

}  // namespace Managers
