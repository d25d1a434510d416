/*
 * Exercises the static helpers that level scripts call for talk pop-ups, the mini-map, level
 * groups, instructions and the player's arrow. The helpers are given no scene; they work on the
 * managers that the play scene has set up, so the fixture builds that scene and steps it once
 * before a test calls them. Timed effects are checked by advancing the world to either side of the
 * deadline, and error paths by searching the world's log.
 */
#include <gtest/gtest.h>

#include <string>

#include "effects/Pointer.h"
#include "engine/Time.h"
#include "engine/kits/MiniMapMarker.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/LevelUtility.h"
#include "PlayScene.h"

using engine::Time;
using game_flow_test::PlayScene;
using testing_support::TestWorld;
using Utility::CharacterUtil;
using Utility::LevelUtility;

namespace {

// Level 10 saved: no set-up runs, so the helpers see a quiet scene.
struct LevelUtilityTest : ::testing::Test {
    TestWorld world;
    // Declared after the world so that it is destroyed first, since it holds a reference to it.
    // The pointer lets SetUp store the level before the scene is built.
    std::unique_ptr<PlayScene> play;

    void SetUp() override {
        game_flow_test::ResetLevelState();
        engine::SettingsStore::Current().SetInt("Level", 10);
        play = std::make_unique<PlayScene>(world);
        world.Step();
    }
    // Resets again afterwards because the level state is static and would carry over into the next
    // test.
    void TearDown() override { game_flow_test::ResetLevelState(); }
};

}  // namespace

TEST_F(LevelUtilityTest, SecondTalkShowsAtOnceAndTheFirstTimerStillHides) {
    LevelUtility::ShowTalk(0.0f, "first", 3.0f);
    world.Advance(1.0);
    EXPECT_TRUE(play->talkPanel->activeSelf());
    EXPECT_EQ(play->talkText->text, "first");

    LevelUtility::ShowTalk(0.0f, "second", 5.0f);
    EXPECT_EQ(play->talkText->text, "second") << "an open pop-up shows the new text at once";
    // The first call, made at 0 s for 3 s, ends at 3.0 s; the second, made at 1 s for 5 s, would
    // end at 6 s. This stops at 2.9 s, and the next advance reaches 3.1 s.
    world.Advance(1.9);
    EXPECT_TRUE(play->talkPanel->activeSelf());
    world.Advance(0.2);
    EXPECT_FALSE(play->talkPanel->activeSelf()) << "the first call's end cuts the second short";
    EXPECT_FALSE(play->talkText->gameObject().activeSelf());
}

TEST_F(LevelUtilityTest, TalkRequestedWhilePausedWaitsForPlay) {
    Time::timeScale = 0.0f;
    LevelUtility::ShowTalk(0.1f, "hint", 3.0f);
    // Two seconds of frames, far more than the 0.1 s delay, yet none of it counts because the
    // delay runs on scaled time.
    world.Step(120);
    EXPECT_FALSE(play->talkPanel->activeSelf());
    Time::timeScale = 1.0f;
    world.Advance(0.05);
    EXPECT_FALSE(play->talkPanel->activeSelf());
    world.Advance(0.1);
    EXPECT_TRUE(play->talkPanel->activeSelf());
    // Play time is now about 3.05 s. The pop-up opened at 0.1 s and lasts 3 s, so it closes at
    // about 3.1 s, inside the next advance.
    world.Advance(2.9);
    EXPECT_TRUE(play->talkPanel->activeSelf());
    world.Advance(0.2);
    EXPECT_FALSE(play->talkPanel->activeSelf());
}

TEST_F(LevelUtilityTest, TalkErrorsAreLoggedAndTheCallerGoesOn) {
    // The text line is the panel's only child, so without it the lookup of that child runs out of
    // range, which is logged and does not stop the test.
    engine::DestroyImmediate(play->talkText->gameObject());
    LevelUtility::ShowTalk(0.0f, "no line", 1.0f);
    EXPECT_TRUE(world.ErrorLogged("out of bounds"));
    play->gm->m_TalkPanel = nullptr;
    LevelUtility::ShowTalk(0.0f, "no panel", 1.0f);
    EXPECT_GE(world.ErrorCount(), 2);
}

TEST_F(LevelUtilityTest, HidingFromTheMapRetiresTheItemOneSecondLater) {
    auto& plain = world.Create("Crate");
    LevelUtility::HideFromMiniMap(&plain);
    LevelUtility::ShowOnMiniMap(&plain);
    EXPECT_TRUE(world.ErrorLogged("No Map Marker Script on Crate"));
    // Longer than the one-second retirement, to show that an object without a marker is left
    // active.
    world.Advance(1.5);
    EXPECT_TRUE(plain.activeSelf());

    auto& zone = world.Create("Zone");
    auto& marker = zone.AddComponent<engine::MiniMapMarker>();
    marker.sprite = "goal";
    LevelUtility::HideFromMiniMap(&zone);
    // The marker's flag drops at once, while the object, the component and the sprite are only
    // checked after the second has passed.
    EXPECT_FALSE(marker.isActive);
    world.Advance(0.9);
    EXPECT_TRUE(zone.activeSelf());
    world.Advance(0.2);
    EXPECT_FALSE(zone.activeSelf());
    EXPECT_FALSE(marker.enabled());
    EXPECT_TRUE(marker.sprite.empty());

    LevelUtility::ShowOnMiniMap(&zone);
    EXPECT_TRUE(marker.isActive);
}

TEST_F(LevelUtilityTest, LevelSpecificChildOnlyForLevelsOneToTen) {
    struct Case {
        int level, child;
        engine::GameObject* expected;
    };
    // Levels count from one and children from zero: level 4 is levelGroups[3], whose eight
    // children make 7 the last valid index and 8 the first that returns null and logs.
    const Case cases[] = {{0, 1, nullptr},
                          {11, 1, nullptr},
                          {-3, 0, nullptr},
                          {4, 7, &play->levelGroups[3]->transform().GetChild(7).gameObject()},
                          {10, 0, &play->levelGroups[9]->transform().GetChild(0).gameObject()},
                          {4, 8, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << "," << c.child);
        auto found = LevelUtility::levelSpecificChild(c.level, c.child);
        EXPECT_EQ(found.TryGet(), c.expected);
    }
    EXPECT_TRUE(world.ErrorLogged("levelSpecificChild(4, 8)"));
}

TEST_F(LevelUtilityTest, InstructionsAndLevelGroupGoThroughTheManagers) {
    LevelUtility::setInstructions("Go to school", true);
    EXPECT_EQ(play->gm->m_InstructionText->text, "Go to school");
    auto typed = play->start->GetComponent<AnimatedText>();
    EXPECT_EQ(typed->message, "Go to school");
    EXPECT_TRUE(typed->enabled());

    // With false the text goes to the instruction panel only, so the animated line keeps the
    // earlier message.
    LevelUtility::setInstructions("Only the panel", false);
    EXPECT_EQ(typed->message, "Go to school");

    LevelUtility::setCurrentLevelSpecifitcs(play->levelGroups[2], true);
    EXPECT_EQ(play->lm->getLevelSpecifics().TryGet(), play->levelGroups[2]);
    EXPECT_TRUE(play->levelGroups[2]->activeSelf());
}

TEST_F(LevelUtilityTest, PlayerArrowAimsOrLogsWhenMissing) {
    auto& player = world.Create("Girl");
    play->lm->m_Player = &player;
    auto& goal = world.Create("Goal");

    CharacterUtil::PlayerArrowToLook(&goal.transform(), true);
    EXPECT_TRUE(world.ErrorLogged("Arrow Object is missing."));

    // The arrow is created after the failed call and found by the next one, so the helper looks it
    // up when called.
    auto& arrow = world.Create("Arrow", &player);
    arrow.SetActive(false);
    auto& pointer = arrow.AddComponent<Pointer>();
    CharacterUtil::PlayerArrowToLook(&goal.transform(), true);
    EXPECT_TRUE(arrow.activeSelf());
    EXPECT_EQ(pointer.point.TryGet(), &goal.transform());
    EXPECT_FALSE(pointer.isUpdated);

    // Hiding the arrow sets isUpdated, whereas aiming it above left the flag false.
    CharacterUtil::SetPlayerArrowToLook(&goal.transform(), false);
    EXPECT_FALSE(arrow.activeSelf());
    EXPECT_TRUE(pointer.isUpdated) << "a ridden vehicle takes the goal over";
}
