// Story conversations: exchanges line by line, the talk triggers of each line, the two end
// conditions, the level's notice, repeated closes and re-arming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TypeRegistry.h"
#include "npc/DialogScene.h"
#include "npc/DialogSystem.h"
#include "support/TestWorld.h"

using dialog_test::DialogScene;
using Serialized::Dialog::DialogSystem;
using testing_support::TestWorld;

namespace {

// The conversation is declared after the world and the scene, so it is destroyed before them.
// Checks are placed between the moments when something changes: long exchanges (type 1) show a
// line for 5 s with a 1 s gap, normal ones (type 0) for 2 s with the same gap.
struct DialogSystemTest : ::testing::Test {
    TestWorld world;
    DialogScene scene{world};
    DialogSystem talk;

    // Fills in the lines first and then arms, with the girl as first and the friend as second
    // speaker. Calling it again on the same record starts that record over, whatever state it was
    // in.
    void Arm(std::vector<std::string> lines, bool onFinish = true) {
        talk.dialogs = std::move(lines);
        talk.InitateDialog(&scene.panel, &scene.talkButton, onFinish, &scene.girl, &scene.friendOf);
    }
    // Reading also resets the triggers, so each call reports what was fired since the one before.
    // A second look without a new line in between gives an empty string.
    std::string FirstFired() { return DialogScene::Fired(scene.girl); }
    std::string SecondFired() { return DialogScene::Fired(scene.friendOf); }
};

// The second speaker's closing line in a long exchange: no trigger when she is the player.
struct LongFourLines : DialogSystemTest, ::testing::WithParamInterface<bool> {};

// The first press plays L0 and L1 and hands the button back, because two lines are left. The
// second press shows L2, after which one line is left, and that already counts as the end: the
// conversation closes and the level is told before L3 appears.
TEST_P(LongFourLines, PlaysAPairPerPressThenClosesBeforeTheLastLine) {
    const bool secondIsPlayer = GetParam();
    if (secondIsPlayer) scene.friendOf.gameObject().SetTag("Player");
    Arm({"L0", "L1", "L2", "L3"});
    EXPECT_FALSE(scene.panel.activeSelf()) << "arming shows nothing";
    scene.talkButton.SetActive(true);  // the caller shows the button

    talk.Dialog(1);
    EXPECT_TRUE(scene.Showing("L0"));
    EXPECT_EQ(FirstFired(), "talkA");
    EXPECT_FALSE(scene.talkButton.activeSelf());
    EXPECT_FALSE(scene.joystick.enabled());
    // 5.5 s falls in the gap between the first line, gone at 5 s, and the second, due at 6 s.
    world.Advance(5.5);
    EXPECT_FALSE(scene.panel.activeSelf()) << "a 1 s gap between the two lines";
    world.Advance(2.5);
    EXPECT_TRUE(scene.Showing("L1"));
    EXPECT_EQ(SecondFired(), "talkB");
    // Now 11.5 s after the press, just past the end of the second line at 11 s.
    world.Advance(3.5);
    EXPECT_FALSE(scene.panel.activeSelf());
    EXPECT_TRUE(scene.talkButton.activeSelf()) << "back for the next press";
    EXPECT_FALSE(scene.joystick.enabled()) << "still no walking between presses";
    EXPECT_EQ(DialogScene::LevelNotices(), 0);

    talk.Dialog(1);
    EXPECT_TRUE(scene.Showing("L2"));
    EXPECT_EQ(FirstFired(), "talkA");
    world.Advance(5.5);
    EXPECT_TRUE(talk.isFinished);
    // The flag is used up when the level is told, so later closes of the same arming cannot tell
    // it again.
    EXPECT_FALSE(talk.onFinish);
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_EQ(DialogScene::LevelNotices(), 1);
    EXPECT_FALSE(scene.panel.activeSelf());
    world.Advance(1.0);
    EXPECT_TRUE(scene.Showing("L3")) << "the closing line comes after the close";
    // A closing line swaps the triggers: the second person gets talkA instead of talkB. When she
    // is the player she gets none at all.
    EXPECT_EQ(SecondFired(), secondIsPlayer ? "" : "talkA");
    world.Advance(5.0);
    EXPECT_FALSE(scene.panel.activeSelf());
    EXPECT_FALSE(scene.talkButton.activeSelf());
    EXPECT_EQ(DialogScene::LevelNotices(), 1);
    // Two results are joined, so the comparison holds only if both speakers have nothing left to
    // read.
    EXPECT_EQ(FirstFired() + SecondFired(), "") << "no stray triggers";
}

INSTANTIATE_TEST_SUITE_P(SecondSpeaker, LongFourLines, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IsThePlayer" : "IsAnNpc"; });

// After L1 the iterator is 2 of 3, and one line left ends a long conversation. It closes right
// there instead of offering another press, so L2 is lost.
TEST_F(DialogSystemTest, LongOddConversationClosesWithOneLineNeverShown) {
    Arm({"L0", "L1", "L2"});
    talk.Dialog(1);
    world.Advance(7.0);
    EXPECT_TRUE(scene.Showing("L1"));
    world.Advance(5.0);
    EXPECT_TRUE(talk.isFinished);
    EXPECT_EQ(talk.iterator, 2);
    EXPECT_FALSE(scene.talkButton.activeSelf());
    EXPECT_EQ(DialogScene::LevelNotices(), 1);

    // Ten more seconds would be enough for another line to start if anything were still running.
    world.Advance(10.0);
    EXPECT_EQ(scene.line.text, "L1") << "the line left over is never shown";
}

// An only line is also the last one, so the first person fires talkB where she would otherwise
// fire talkA.
TEST_F(DialogSystemTest, LongSingleLineIsTheFirstPersonsWithTalkB) {
    Arm({"Only"});
    talk.Dialog(1);
    EXPECT_TRUE(scene.Showing("Only"));
    EXPECT_EQ(FirstFired(), "talkB");
    // The line is gone at 5 s, but the close waits for the second person's turn at 6 s. The checks
    // at 5.5 s and 6.5 s lie on either side of it.
    world.Advance(5.5);
    EXPECT_FALSE(talk.isFinished) << "one line left is no end yet: the second turn finds none and closes";
    world.Advance(1.0);
    EXPECT_TRUE(talk.isFinished);
}

// L0 stands from 0 to 2 s, L1 comes at 3 s and the button is back by 5.5 s. The second press
// closes 2 s after L2 and closes again at 3 s and at 5 s.
TEST_F(DialogSystemTest, NormalThreeLinesClosesAndClosesAgainOneAndThreeSecondsLater) {
    Arm({"L0", "L1", "L2"});
    talk.Dialog(0);
    EXPECT_TRUE(scene.Showing("L0"));
    EXPECT_EQ(FirstFired(), "talkA");
    world.Advance(2.5);
    EXPECT_FALSE(scene.panel.activeSelf());
    world.Advance(1.0);
    EXPECT_TRUE(scene.Showing("L1"));
    EXPECT_EQ(SecondFired(), "talkB");
    world.Advance(2.0);
    EXPECT_TRUE(scene.talkButton.activeSelf());

    talk.Dialog(0);
    EXPECT_TRUE(scene.Showing("L2"));
    EXPECT_EQ(FirstFired(), "talkB") << "the first person's last line";
    world.Advance(1.5);
    EXPECT_FALSE(talk.isFinished);
    world.Advance(1.0);  // 2 s after the line: closed
    EXPECT_TRUE(talk.isFinished);
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_EQ(DialogScene::LevelNotices(), 1);

    // Each further close hides the button and frees the joystick again.
    auto undo = [&] {
        scene.talkButton.SetActive(true);
        scene.joystick.SetEnabled(false);
    };
    // Puts button and joystick back to how they were before the close, so that the next change can
    // only come from another close.
    undo();
    world.Advance(1.0);  // 3.5 s after the line
    EXPECT_FALSE(scene.talkButton.activeSelf());
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_FALSE(scene.panel.activeSelf());
    undo();
    world.Advance(2.0);  // 5.5 s after the line
    EXPECT_FALSE(scene.talkButton.activeSelf());
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_EQ(DialogScene::LevelNotices(), 1) << "the level is told once per arming";
    EXPECT_EQ(SecondFired(), "");
}

// The normal type closes after its last line, unlike the long one. L1 appears at 3 s and the close
// follows at 5 s, so 4.5 s is still too early and 5.5 s is late enough.
TEST_F(DialogSystemTest, NormalTwoLinesClosesTwoSecondsAfterTheSecondLineWithNoButtonBetween) {
    Arm({"L0", "L1"});
    talk.Dialog(0);
    world.Advance(3.5);
    EXPECT_TRUE(scene.Showing("L1"));
    EXPECT_EQ(SecondFired(), "talkA") << "the second person's last line";
    EXPECT_FALSE(scene.talkButton.activeSelf());
    world.Advance(1.0);
    EXPECT_FALSE(talk.isFinished);
    world.Advance(1.0);
    EXPECT_TRUE(talk.isFinished);
    EXPECT_FALSE(scene.talkButton.activeSelf());
}

// Three states of one record follow each other: played to the end, pressed once more after the
// end, and armed again with the notice switched off. The notice count must stay at 1 through all
// of them.
TEST_F(DialogSystemTest, ReArmingPlaysFromTheFirstLineAndOnFinishFalseTellsNoOne) {
    Arm({"L0", "L1"});
    talk.Dialog(1);
    // A long pair takes 5 + 1 + 5 = 11 s, so 12 s cover it completely.
    world.Advance(12.0);
    ASSERT_TRUE(talk.isFinished);
    ASSERT_EQ(DialogScene::LevelNotices(), 1);

    // Every line shown: a press closes at once, without telling the level twice.
    scene.talkButton.SetActive(true);
    talk.Dialog(1);
    EXPECT_FALSE(scene.talkButton.activeSelf());
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_EQ(DialogScene::LevelNotices(), 1);

    // The iterator and the finished flag both go back to their start values. Without that the next
    // press would close at once, as the one above did.
    Arm({"L0", "L1"}, false);
    EXPECT_EQ(talk.iterator, 0);
    EXPECT_FALSE(talk.isFinished);
    talk.Dialog(1);
    EXPECT_TRUE(scene.Showing("L0"));
    world.Advance(12.0);
    EXPECT_TRUE(talk.isFinished);
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_EQ(DialogScene::LevelNotices(), 1);
}

// The second speaker disappears after arming, so the conversation holds a reference to something
// destroyed. Her line must still show at its time, and with two lines left the button must come
// back.
TEST_F(DialogSystemTest, AGoneSpeakerGetsNoTriggerAndTheLinesGoOn) {
    Arm({"L0", "L1", "L2", "L3"});
    engine::DestroyImmediate(scene.friendOf.gameObject());
    talk.Dialog(1);
    world.Advance(8.0);
    EXPECT_TRUE(scene.Showing("L1"));
    world.Advance(4.0);
    EXPECT_TRUE(scene.talkButton.activeSelf());
}

// An unknown type has to be refused before the joystick is switched off, or the player could not
// walk any more. A missing panel is reported at arming but does not stop the exchange, which must
// still reach its close and free the joystick.
TEST_F(DialogSystemTest, BadTypeOrMissingPanelIsLoggedAndLeavesTheJoystickFree) {
    Arm({"L0"});
    talk.Dialog(2);
    EXPECT_TRUE(world.ErrorLogged("unknown dialog type 2"));
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_FALSE(scene.panel.activeSelf());

    talk.InitateDialog(nullptr, &scene.talkButton, true, &scene.girl, &scene.friendOf);
    EXPECT_TRUE(world.ErrorLogged("the talk panel is missing"));
    talk.Dialog(1);
    world.Advance(7.0);
    EXPECT_TRUE(talk.isFinished);
    EXPECT_TRUE(scene.joystick.enabled());
}

// The assignment puts a fresh record into the same variable, so the address alone does not show
// that the old conversation is gone. The running exchange has to notice it and stop without
// touching the new record.
TEST_F(DialogSystemTest, ExchangeStopsQuietlyWhenItsConversationIsOverwritten) {
    Arm({"L0", "L1", "L2", "L3"});
    talk.Dialog(1);
    talk = DialogSystem{};  // the record the exchange played is gone
    // A marker text: any line still played after this point would replace it.
    scene.line.text = "untouched";
    world.Advance(12.0);
    EXPECT_EQ(scene.line.text, "untouched");
    EXPECT_EQ(talk.iterator, 0);
}

// Sets the conversation through the type registry, as authored text, rather than in code. The text
// gives no trigger names, so the default talkA must survive the parsing.
TEST_F(DialogSystemTest, ConversationsAuthoredOnTheLevelBehavioursPlay) {
    engine::TypeRegistry registry;
    registry.Register<Managers::LevelManager>();
    const auto set = registry.SetText(scene.lmObject, "Managers::LevelManager", "lbehaviours.dialogs",
                                      R"([{"dialogs": ["Hello", "Hi"], "onFinish": true}])");
    ASSERT_TRUE(static_cast<bool>(set));
    ASSERT_EQ(scene.lm.lbehaviours.dialogs.size(), 1u);
    // A reference into the level's own list, which must not grow or shrink while the exchange is
    // playing.
    auto& story = scene.lm.lbehaviours.dialogs[0];
    EXPECT_EQ(story.talkAnimOne, "talkA");
    story.InitateDialog(&scene.panel, &scene.talkButton, true, &scene.girl, &scene.friendOf);
    story.Dialog(1);
    EXPECT_TRUE(scene.Showing("Hello"));
    world.Advance(12.0);
    EXPECT_TRUE(story.isFinished);
    EXPECT_EQ(DialogScene::LevelNotices(), 1);
}

}  // namespace
