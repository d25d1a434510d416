// What the window's focus does to the game: mute, and in the play scene the pause pop-up.
#include "app/FocusPause.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Time.h"
#include "engine/audio/AudioListener.h"
#include "game_flow/GameManagerMaster.h"
#include "support/TestWorld.h"

using engine::AudioListener;
using engine::Time;

namespace {

struct FocusPauseTest : ::testing::Test {
    void SetUp() override {
        AudioListener::volume = 1.0f;
        Time::timeScale = 1.0f;
    }
    void TearDown() override {
        AudioListener::volume = 1.0f;
        Time::timeScale = 1.0f;
    }

    // A scene of that name; with `manager`, a game manager whose pause pop-up starts hidden.
    void MakeScene(const std::string& name, bool manager) {
        ASSERT_TRUE(world.LoadSceneJson(nlohmann::json{{"objects", nlohmann::json::array()}}, name).empty());
        if (!manager) return;
        engine::GameObject& pause = world.Create("PausePopUp");
        pause.SetActive(false);
        gm = &world.CreateWith<Managers::GameManagerMaster>("GameManager");
        gm->pause = engine::Ref<engine::GameObject>(pause);
        world.Step();
    }
    bool PauseShown() const { return gm && gm->pause && gm->pause->activeSelf(); }

    testing_support::TestWorld world;
    Managers::GameManagerMaster* gm = nullptr;
};

TEST_F(FocusPauseTest, InThePlaySceneFocusLossPausesAndOnlyTheResumeButtonEndsIt) {
    MakeScene("MainScene", true);
    app::FocusPause focus(world.engine());

    focus.Changed(false);
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_EQ(AudioListener::volume, 0.0f);

    // Back in focus: still paused, and the pop-up keeps its silence.
    focus.Changed(true);
    world.Step(3);
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_EQ(AudioListener::volume, 0.0f);

    gm->Resume();
    EXPECT_FALSE(PauseShown());
    EXPECT_EQ(AudioListener::volume, 1.0f);
    EXPECT_EQ(Time::timeScale, 1.0f);
}

TEST_F(FocusPauseTest, ElsewhereFocusLossOnlyMutesAndTheVolumeComesBack) {
    // The menu; and a play scene whose game manager is gone (nothing to pause).
    for (const char* scene : {"MainMenu", "MainScene"}) {
        SCOPED_TRACE(scene);
        MakeScene(scene, false);
        app::FocusPause focus(world.engine());
        AudioListener::volume = 0.7f;
        focus.Changed(false);
        EXPECT_EQ(AudioListener::volume, 0.0f);
        focus.Changed(false);  // a second loss must not take the silence for the player's volume
        EXPECT_TRUE(focus.away());
        EXPECT_EQ(Time::timeScale, 1.0f);
        focus.Changed(true);
        EXPECT_FLOAT_EQ(AudioListener::volume, 0.7f);
        focus.Changed(true);  // gaining focus it already had changes nothing
        EXPECT_FLOAT_EQ(AudioListener::volume, 0.7f);
    }
}

}  // namespace
