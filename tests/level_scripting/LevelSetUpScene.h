/*
 * Loads the cast from JSON, then creates the managers and the HUD in code and wires them together,
 * so that a level set-up or a trigger finds the references it uses. Game types are registered
 * first, since the JSON names components by type. The constructor does not start anything: that
 * happens when the caller steps the world, which leaves room to change the scene before then. The
 * pose formulas are shared with the tests, so an expected position is computed and not copied.
 */
#pragma once
// A small play scene for the level set-ups and story triggers: the story cast built on the shared
// character body, a bike, and in code the game manager with the HUD it switches, the character
// switch and camera switcher on its object, and the level manager with ten spawn groups (four
// children each, every one at its own pose) and ten level groups (eight goal children each).
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "characters/MovieMakerWithPlayerSwtiching.h"
#include "characters/PlayerSwitching.h"
#include "engine/GameObject.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/kits/Joystick.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Text.h"
#include "front_end/AnimatedText.h"
#include "front_end/gameplay.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "npc/DialogSystem.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleCamera.h"

namespace setups_test {

// The static local runs the lambda on the first call only, so both test suites may call this and
// the types are still added once per process. They call it from SetUpTestSuite, before a fixture
// builds its world.
inline void AddGameTypesOnce() {
    static const bool added = [] {
        testing_support::TestWorld::AddTypes([](engine::TypeRegistry& r) {
            engine::RegisterRenderTypes(r);  // the bodies are drawn
            RegisterGameTypes(r);
        });
        return true;
    }();
    (void)added;
}

// The process-wide level state back to a fresh process.
inline void ResetLevelState() {
    // These values are static and outlast a TestWorld, so whatever one test leaves here would be
    // seen by the next.
    Utility::LevelState::CurrentLevel = 0;
    Utility::LevelState::levelUncleared();
    Utility::LevelState::resetfailCounter();
    Utility::LevelObjectsController::Names.clear();
    gameplay::count = 0;
    // A test may pause play by setting this to 0; left there, delays in the next test would not
    // run down.
    engine::Time::timeScale = 1.0f;
}

// Where spawn child `child` of level `level` stands: every child of every group is distinct.
inline glm::vec3 SpawnPosition(int level, int child) {
    // x alone tells them apart, because the child adds at most 3 to a multiple of 10. Level 3,
    // child 2 stands at {32, 0, 7}.
    return {10.0f * static_cast<float>(level) + static_cast<float>(child), 0.0f, 3.0f * static_cast<float>(child) + 1.0f};
}
// Turns about the y axis by 20 degrees per child and 7 per level: level 1, child 2 gives 47
// degrees. Over levels 1 to 10 and children 0 to 3 the angles run from 7 to 130 and no two are
// equal, so a character turned to the wrong spawn child is noticed.
inline glm::quat SpawnRotation(int level, int child) {
    return glm::angleAxis(glm::radians(20.0f * static_cast<float>(child) + 7.0f * static_cast<float>(level)),
                          glm::vec3(0.0f, 1.0f, 0.0f));
}

// Holds a reference to the world and bare pointers to objects made in it, so the world must
// outlive the scene. In both pointer arrays, index 0 is level 1.
struct LevelSetUpScene {
    testing_support::TestWorld& world;
    std::vector<std::string> problems;  // the cast scene's loading problems
    Managers::GameManagerMaster* gm = nullptr;
    Managers::LevelManager* lm = nullptr;
    engine::GameObject* player = nullptr;
    engine::GameObject* joystick = nullptr;
    engine::GameObject* runButton = nullptr;
    engine::GameObject* insPanel = nullptr;
    engine::GameObject* talkButton = nullptr;
    engine::GameObject* dialogPanel = nullptr;
    engine::Text* instruction = nullptr;
    engine::GameObject* spawn[10] = {};
    engine::GameObject* groups[10] = {};

    // `runGameManager`: the game manager starts with the saved "Level" and runs its set-up.
    explicit LevelSetUpScene(testing_support::TestWorld& w, bool runGameManager = false) : world(w) {
        // Every member of the cast is the shared character body with what the set-ups reach on it added
        // here, so the fixture does not change with the story characters' own prefabs.
        nlohmann::json objects = nlohmann::json::array();
        // Layer and tag are both set because triggers can judge by either. Bag comes first in the
        // hand items, and the set-up tests look at item 0.
        objects.push_back(
            {{"prefab", "CharacterBody"},
             {"name", "Player"},
             {"tag", "Player"},
             {"layer", 8},
             {"set", {{"JoystickEvent", {{"enabled", true}}}}},
             {"components",
              {{{"type", "PlayerController"}, {"fields", {{"m_InHandItems", {"./RightHand/Bag", "./RightHand/Tab"}}}}},
               {{"type", "TakeSelfie"}, {"fields", {{"Mobile", "./RightHand/Phone"}}}}}}});
        // The markers start inactive, so one found active later was switched on by the code under
        // test.
        for (const char* npc : {"Tina", "MissJean", "Tim", "Timmy", "Petter", "Rose", "Principal", "Mother", "Baby",
                                "Thomas"})
            objects.push_back(
                {{"prefab", "CharacterBody"},
                 {"name", npc},
                 {"tag", "AI"},
                 {"components",
                  {{{"type", "NavMeshAgent"}},
                   {{"type", "Hearth::AI::HumanAIMovement"}},
                   {{"type", "Hearth::AI::AIController"},
                    {"fields", {{"m_InHandItems", {"./RightHand/Bag", "./RightHand/Tab"}}}}},
                   {{"type", "MiniMapMarker"}, {"fields", {{"isActive", false}}}}}}});
        objects.push_back({{"name", "Bike"},
                           {"tag", "PlayerCar"},
                           {"components", {{{"type", "MiniMapMarker"}, {"fields", {{"isActive", false}}}}}},
                           {"children", {{{"name", "Arrow"}, {"components", {{{"type", "Pointer"}}}}}}}});
        objects.push_back({{"name", "Lounge"}, {"active", false}});
        problems = world.LoadSceneJson({{"objects", objects}});
        player = world.Find("/Player").TryGet();

        // The level manager first: its start step must run before the game manager's.
        auto& lmObject = world.Create("LevelManager");
        lm = &lmObject.AddComponent<Managers::LevelManager>();
        auto& gmObject = world.Create("GameManager");
        auto& switching = gmObject.AddComponent<PlayerSwitching>();
        auto& movie = gmObject.AddComponent<CameraRelated::MovieMakerWithPlayerSwtiching>();
        gm = &gmObject.AddComponent<Managers::GameManagerMaster>();
        // Disabled before the first step, so its start does not run and no saved level is set up.
        // The test then chooses the level itself.
        if (!runGameManager) gm->SetEnabled(false);

        auto& canvas = world.Create("Canvas");
        auto hidden = [&](const char* name, engine::GameObject* parent) {
            auto& o = world.Create(name, parent);
            o.SetActive(false);
            return &o;
        };
        joystick = &world.Create("New_joystick", &canvas);
        auto& stick = joystick->AddComponent<engine::Joystick>();
        stick.useKeyboard = false;
        auto* start = hidden("Start", &canvas);
        auto& typed = start->AddComponent<AnimatedText>();
        typed.textComp = &start->AddComponent<engine::Text>();
        typed.SetEnabled(false);
        insPanel = hidden("Instructions", &canvas);
        instruction = &world.Create("InstructionText", insPanel).AddComponent<engine::Text>();
        auto* talkPanel = hidden("TalkPanel", &canvas);
        world.Create("Line", talkPanel).AddComponent<engine::Text>();
        auto& upButton = world.Create("UpButton", &canvas);
        runButton = &world.Create("RunButton", &canvas);
        talkButton = hidden("TalkButton", &canvas);
        dialogPanel = hidden("DialogPanel", &canvas);
        world.Create("Line", dialogPanel).AddComponent<engine::Text>();
        auto& timerPanel = world.Create("TimerPanel", &canvas);
        timerPanel.SetActive(false);
        auto& timeText = world.Create("Time", &timerPanel).AddComponent<engine::Text>();
        auto& camera = world.Create("PlayerCamera");
        camera.AddComponent<CameraRelated::VehicleCamera>();

        gm->start = start;
        gm->m_TalkPanel = talkPanel;
        gm->joystick = joystick;
        gm->m_LevelManager = lm;
        gm->m_InsPanel = insPanel;
        gm->m_UpButton = &upButton;
        gm->m_InstructionText = instruction;
        for (const char* popUp : {"Pause", "Success", "Failed", "FailSkip", "RateUs", "Report", "LevelSixTalk"})
            hidden(popUp, &canvas);

        switching.joystick = &stick;
        switching.cam = &camera;
        switching.levelManager = lm;
        // One player, one camera setting and one camera button, so index 0 is valid in all three
        // lists once the player has loaded.
        if (player) switching.Players = {player};
        switching.camSettings = {PlayerSwitching::PersonSpecCamSettings{}};
        switching.CameraButton = {&world.Create("CameraButton", &canvas)};
        movie.cam = &camera;

        lm->m_GameManager = &gmObject;
        lm->m_Joystick = joystick;
        lm->m_PlayerCamera = &camera;
        lm->m_TimerPanel = &timerPanel;
        lm->m_TimeText = &timeText;
        lm->m_RunButton = runButton;

        // A reference, so the assignments land in the level manager itself. Field and scene names
        // differ in places: m_Friend is Tina, m_Son is Thomas and m_launch is the Lounge object.
        Serialized::LevelBehaviours& cast = lm->lbehaviours;
        cast.m_Friend = world.Find("/Tina");
        cast.m_MissJean = world.Find("/MissJean");
        cast.m_Tim = world.Find("/Tim");
        cast.m_Timmy = world.Find("/Timmy");
        cast.m_MrPetter = world.Find("/Petter");
        cast.m_MissRose = world.Find("/Rose");
        cast.m_Principal = world.Find("/Principal");
        cast.m_Mother = world.Find("/Mother");
        cast.m_Baby = world.Find("/Baby");
        cast.m_Son = world.Find("/Thomas");
        cast.m_Bike = world.Find("/Bike");
        cast.m_launch = world.Find("/Lounge");
        cast.m_TalkButton = talkButton;
        // This is DialogPanel; the game manager's field of the same name holds TalkPanel.
        cast.m_TalkPanel = dialogPanel;
        // Default entries, so an index from 0 to 3 is in range; the level seven test ends with
        // dialog at 1.
        cast.dialogs.resize(4);

        // Addresses of the fields in level order, so that the loop can fill entry i for level i +
        // 1. An entry out of order would give one level another level's group.
        engine::Ref<engine::GameObject>* spawnFields[10] = {
            &lm->m_l1PlayerPosition, &lm->m_l2PlayerPosition, &lm->m_l3PlayerPosition, &lm->m_l4PlayerPosition,
            &lm->m_l5PlayerPosition, &lm->m_l6PlayerPosition, &lm->m_l7PlayerPosition, &lm->m_l8PlayerPosition,
            &lm->m_l9PlayerPosition, &lm->m_l10PlayerPosition};
        engine::Ref<engine::GameObject>* groupFields[10] = {
            &lm->m_l1Specifics, &lm->m_l2Specifics, &lm->m_l3Specifics, &lm->m_l4Specifics, &lm->m_l5Specifics,
            &lm->m_l6Specifics, &lm->m_l7Specifics, &lm->m_l8Specifics, &lm->m_l9Specifics, &lm->m_l10Specifics};
        for (int i = 0; i < 10; ++i) {
            const int level = i + 1;
            auto& s = world.Create(fmt::format("L{}PlayerPosition", level), &lmObject);
            // Children are created in index order, so GetChild(c) has the pose that
            // SpawnPosition(level, c) describes.
            for (int c = 0; c < 4; ++c)
                world.Create(fmt::format("Spawn{}", c), &s)
                    .transform()
                    .SetPositionAndRotation(SpawnPosition(level, c), SpawnRotation(level, c));
            auto& g = world.Create(fmt::format("L{}Specifics", level), &lmObject);
            // Off until a set-up switches it on, which lets a test see that only the right group
            // was chosen.
            g.SetActive(false);
            for (int c = 0; c < 8; ++c)
                world.Create(fmt::format("Goal{}", c), &g).transform().SetPosition({5.0f * c, 0.0f, 40.0f + level});
            spawn[i] = &s;
            groups[i] = &g;
            *spawnFields[i] = &s;
            *groupFields[i] = &g;
        }
    }

    // Looks up a root object, so it serves the JSON cast but not children such as the canvas
    // panels.
    engine::GameObject& Cast(const std::string& name) { return *world.Find("/" + name); }
};

}  // namespace setups_test
