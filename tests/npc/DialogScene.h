#pragma once
// The pieces a conversation touches: the level manager (which hosts the exchanges and hears of
// their end), the game manager (camera pause, talk routing), the joystick, the talk panel with its
// line text, the talk button and two speakers whose animators keep every talk trigger they get.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/Text.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "support/TestWorld.h"

namespace dialog_test {

// Talk triggers and nothing that consumes them, so a test can read which one a line fired.
inline std::shared_ptr<const engine::AnimatorController> TalkController(bool humanoid) {
    const std::string text = std::string(R"({"humanoid": )") + (humanoid ? "true" : "false") + R"(,
        "parameters": [{"name": "talkA", "type": "trigger"}, {"name": "talkB", "type": "trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1, "loop": true, "pose": "idle"}]}]})";
    auto parsed = engine::AnimatorController::Parse(text, "talk-test");
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    return parsed.controller;
}

struct DialogScene {
    testing_support::TestWorld& world;
    engine::GameObject& gmObject = world.Create("GameManager");
    Managers::GameManagerMaster& gm = AddGameManager();
    engine::GameObject& lmObject = world.Create("LevelManager");
    Managers::LevelManager& lm = AddLevelManager();
    engine::Joystick& joystick = world.CreateWith<engine::Joystick>("New_joystick");
    engine::GameObject& panel = world.Create("TalkPanel");
    engine::Text& line = world.Create("Line", &panel).AddComponent<engine::Text>();
    engine::GameObject& talkButton = world.Create("TalkButton");
    engine::Animator& girl = Speaker("Girl", "Player");
    engine::Animator& friendOf = Speaker("Friend", "Untagged");

    explicit DialogScene(testing_support::TestWorld& w) : world(w) {
        joystick.useKeyboard = false;
        joystick.useGamepad = false;
        panel.SetActive(false);
        talkButton.SetActive(false);
        gm.m_LevelManager = &lm;
        lm.m_GameManager = &gmObject;
        lm.m_Joystick = &joystick.gameObject();
        lm.m_Player = &girl.gameObject();
        lm.lbehaviours.m_TalkPanel = &panel;
        lm.lbehaviours.m_TalkButton = &talkButton;
        world.Step();  // Awake and Start
    }
    ~DialogScene() { engine::Time::timeScale = 1.0f; }

    engine::Animator& Speaker(const std::string& name, const std::string& tag, bool humanoid = true,
                              engine::GameObject* parent = nullptr) {
        auto& object = world.Create(name, parent);
        object.SetTag(tag);
        auto& animator = object.AddComponent<engine::Animator>();
        animator.SetController(TalkController(humanoid));
        return animator;
    }

    // The talk trigger the speaker got since the last look ("" for none, "both" for two).
    static std::string Fired(engine::Animator& speaker) {
        const bool a = speaker.IsTriggerSet("talkA"), b = speaker.IsTriggerSet("talkB");
        speaker.ResetTrigger("talkA");
        speaker.ResetTrigger("talkB");
        return a && b ? "both" : a ? "talkA" : b ? "talkB" : "";
    }

    // How often the level manager was told that a conversation finished.
    static int LevelNotices() {
        const auto& lines = engine::Log::Peek();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const engine::LogLine& l) {
            return l.level == engine::LogLevel::Info &&
                   l.message.find("conversation finished, the level is told") != std::string::npos;
        }));
    }

    bool Showing(const std::string& text) const { return panel.activeSelf() && line.text == text; }

private:
    Managers::GameManagerMaster& AddGameManager() {
        gmObject.AddComponent<engine::AudioSource>().playOnAwake = false;
        auto& g = gmObject.AddComponent<Managers::GameManagerMaster>();
        g.SetEnabled(false);  // its start would run a level set-up of its own
        return g;
    }
    Managers::LevelManager& AddLevelManager() {
        lmObject.AddComponent<engine::AudioSource>().playOnAwake = false;
        return lmObject.AddComponent<Managers::LevelManager>();
    }
};

}  // namespace dialog_test
