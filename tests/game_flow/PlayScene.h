/*
 * Builds a complete scene in its constructor: objects first, then the references that join them to
 * the game manager and the level manager. Nothing starts until the caller steps the world, so
 * settings such as the saved level can still be changed after construction. A test resets the
 * static level state, builds the scene, steps, and then reads the outcome through the public
 * pointers.
 */
#pragma once
// A small play scene built in code: the game manager with its pop-ups and HUD, the level manager
// with ten level groups, a joystick and a player camera. Shared by the game-flow tests.
#include <string>

#include "effects/RotateAroundObject.h"
#include "engine/GameObject.h"
#include "engine/SettingsStore.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/AdsService.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/Text.h"
#include "front_end/AnimatedText.h"
#include "front_end/CLProgress.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "game_flow/Tutorials.h"
#include "support/TestWorld.h"

namespace game_flow_test {

// The process-wide level state back to a fresh process.
inline void ResetLevelState() {
    // These values are static, so they outlive a test's world and would otherwise leak from one
    // test into the next.
    Utility::LevelState::CurrentLevel = 0;
    Utility::LevelState::levelUncleared();
    Utility::LevelState::resetfailCounter();
    Utility::LevelObjectsController::Names.clear();
    engine::AudioListener::volume = 1.0f;
}

// The pointers own nothing. They refer to objects created in the world passed in, which must
// outlive this struct.
struct PlayScene {
    testing_support::TestWorld& world;
    Managers::GameManagerMaster* gm = nullptr;
    Managers::LevelManager* lm = nullptr;
    engine::GameObject* joystick = nullptr;
    engine::GameObject* start = nullptr;
    engine::GameObject* pause = nullptr;
    engine::GameObject* success = nullptr;
    engine::GameObject* failed = nullptr;
    engine::GameObject* failSkip = nullptr;
    engine::GameObject* rateus = nullptr;
    engine::GameObject* report = nullptr;
    engine::GameObject* talkPanel = nullptr;
    engine::GameObject* talkpanel6 = nullptr;
    engine::GameObject* insPanel = nullptr;
    engine::GameObject* upButton = nullptr;
    engine::Text* score = nullptr;
    engine::Text* timeText = nullptr;
    engine::Text* talkText = nullptr;
    // Indexed from zero while the object names count from one: levelGroups[3] is "Level4".
    engine::GameObject* levelGroups[10] = {};

    // `countdown`: the level manager's time in seconds. The advertising service runs unless told not to.
    explicit PlayScene(testing_support::TestWorld& w, float countdown = 250.0f, bool ads = true) : world(w) {
        if (ads) engine::AdsService::Of(world.engine()).Initialize();

        // The level manager first: its start step must run before the game manager's.
        auto& lmObject = world.Create("LevelManager");
        lmObject.AddComponent<engine::AudioSource>().playOnAwake = false;
        lm = &lmObject.AddComponent<Managers::LevelManager>();
        auto& gmObject = world.Create("GameManager");
        gmObject.AddComponent<engine::AudioSource>().playOnAwake = false;
        gmObject.AddComponent<CLProgress>();
        gmObject.AddComponent<Tutorials>();
        gm = &gmObject.AddComponent<Managers::GameManagerMaster>();

        auto& canvas = world.Create("Canvas");
        // Makes a named child of the canvas that is already inactive, so a test that finds a
        // pop-up active knows that something opened it.
        auto popUp = [&](const char* name) {
            auto& o = world.Create(name, &canvas);
            o.SetActive(false);
            return &o;
        };
        joystick = &world.Create("New_joystick", &canvas);
        // Keeps the stick from taking keyboard input, so the tests do not depend on the machine's
        // keys.
        joystick->AddComponent<engine::Joystick>().useKeyboard = false;
        start = popUp("Start");
        auto& typed = start->AddComponent<AnimatedText>();
        typed.textComp = &start->AddComponent<engine::Text>();
        // Starts disabled, which lets a test see that setting instructions switches it on.
        typed.SetEnabled(false);
        pause = popUp("Pause");
        success = popUp("Success");
        failed = popUp("Failed");
        failSkip = popUp("FailSkip");
        rateus = popUp("RateUs");
        report = popUp("Report");
        talkpanel6 = popUp("LevelSixTalk");
        insPanel = popUp("Instructions");
        talkPanel = popUp("TalkPanel");
        // Must remain the first child of the talk panel, and its only one: a test destroys it to
        // provoke the out-of-range child lookup.
        auto& line = world.Create("Line", talkPanel);
        talkText = &line.AddComponent<engine::Text>();
        upButton = &world.Create("UpButton", &canvas);
        score = &world.Create("Coins", &canvas).AddComponent<engine::Text>();
        auto& name = world.Create("PlayerName", &canvas).AddComponent<engine::Text>();
        auto& instruction = world.Create("InstructionText", insPanel).AddComponent<engine::Text>();
        auto& timerPanel = world.Create("TimerPanel", &canvas);
        timerPanel.SetActive(false);
        timeText = &world.Create("Time", &timerPanel).AddComponent<engine::Text>();
        auto& camera = world.Create("PlayerCamera");
        // The orbit stays off until something enables it, as the level manager does when a level
        // is won.
        camera.AddComponent<RotateAroundObject>().SetEnabled(false);

        // Two fields with nearly the same name: talkpanel takes the level-six pop-up, while
        // m_TalkPanel further down takes the general one that ShowTalk opens.
        gm->talkpanel = talkpanel6;
        gm->scoretext = score;
        gm->success = success;
        gm->failSkip = failSkip;
        gm->failed = failed;
        gm->pause = pause;
        gm->start = start;
        gm->rateus = rateus;
        gm->report = report;
        gm->m_TalkPanel = talkPanel;
        gm->joystick = joystick;
        // The managers refer to each other, but not in the same way: this one is given the level
        // manager component, while the level manager is given the game manager's object.
        gm->m_LevelManager = lm;
        gm->m_InsPanel = insPanel;
        gm->m_UpButton = upButton;
        gm->m_InstructionText = &instruction;
        gm->PlayerName_Text = &name;

        lm->m_GameManager = &gmObject;
        lm->m_Joystick = joystick;
        lm->m_PlayerCamera = &camera;
        lm->m_TimerPanel = &timerPanel;
        lm->m_TimeText = timeText;
        lm->time = countdown;
        // The level manager has ten separately named fields. Collecting their addresses in level
        // order lets the loop below fill them by index, so the order of this list must match the
        // level numbers.
        engine::Ref<engine::GameObject>* groups[10] = {
            &lm->m_l1Specifics, &lm->m_l2Specifics, &lm->m_l3Specifics, &lm->m_l4Specifics, &lm->m_l5Specifics,
            &lm->m_l6Specifics, &lm->m_l7Specifics, &lm->m_l8Specifics, &lm->m_l9Specifics, &lm->m_l10Specifics};
        for (int i = 0; i < 10; ++i) {
            auto& group = world.Create("Level" + std::to_string(i + 1));
            group.SetActive(false);
            // Eight children, Goal0 to Goal7, so valid child indices run from 0 to 7. The
            // level-specific child test relies on both ends of that range.
            for (int c = 0; c < 8; ++c) world.Create("Goal" + std::to_string(c), &group);
            levelGroups[i] = &group;
            *groups[i] = &group;
        }
    }

    // Reads the stored total, not the text on the HUD, so it shows what was saved even when the
    // label has not been refreshed.
    static int Coins() { return engine::SettingsStore::Current().GetInt("TotalScore"); }
};

}  // namespace game_flow_test
