// Roadside conversations: the people collected at start, the draw of a set of lines, arming a
// conversation that never tells the level, and the talk volume routing the talk button.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "npc/AIDialog.h"
#include "npc/AIDialogManager.h"
#include "npc/DialogScene.h"
#include "support/TestWorld.h"

using dialog_test::DialogScene;
using testing_support::TestWorld;

namespace {

// The scene's constructor has already stepped the world when the manager is added to the level
// manager's object, so the manager's own start waits for the first step a test makes. Fields it
// reads at start must be set before that step.
struct AIDialogTest : ::testing::Test {
    TestWorld world;
    DialogScene scene{world};
    AIDialogManager& manager = scene.lmObject.AddComponent<AIDialogManager>();

    // Draws answered from a script, with the ranges asked for.
    std::vector<int> script;
    std::vector<std::pair<int, int>> asked;
    // Replaces the manager's random source, so a test decides which set of lines comes up.
    // Clearing the record of ranges lets one test script several rounds and compare each round by
    // itself.
    void ScriptDraws(std::vector<int> draws) {
        script = std::move(draws);
        asked.clear();
        manager.draw = [this](int lo, int hi) {
            asked.emplace_back(lo, hi);
            // The range is recorded before this check, and a draw too many ends in an exception
            // instead of an invented index.
            if (script.empty()) throw std::runtime_error("no scripted draw left");
            const int next = script.front();
            script.erase(script.begin());
            return next;
        };
    }
    // Each inner list becomes one set of lines, so {{"A0", "A1"}, {"B0", "B1"}} gives two sets of
    // two lines, numbered from 0 in the order written.
    static std::vector<DialogCollection> Sets(std::initializer_list<std::vector<std::string>> sets) {
        std::vector<DialogCollection> out;
        for (const auto& lines : sets) out.push_back(DialogCollection{lines});
        return out;
    }
};

// The names are compared in order: first the people under the container, then those under the NPC
// parent. Of the container's four children only two may come through, because the bus has a
// controller that is not humanoid and the lamp has no animator.
TEST_F(AIDialogTest, CollectsHumanoidPeopleUnderTheContainerAndTheNpcParent) {
    auto& traffic = world.Create("TrafficCarsContainer");
    scene.Speaker("Walker (3)", "Untagged", true, &traffic);
    scene.Speaker("Bus", "Untagged", false, &traffic);
    world.Create("Lamp", &traffic);
    scene.Speaker("Runner", "Untagged", true, &traffic);
    auto& npcs = world.Create("TalkingNpcs");
    scene.Speaker("Tina (1)", "Untagged", true, &npcs);
    // Both sources are switched on before the step, since the collecting happens once in the
    // manager's start.
    manager.useTrafficPeople = true;
    manager.m_AIParent = &npcs;
    world.Step();  // the manager's start

    EXPECT_EQ(manager.trafficParent, &traffic);
    EXPECT_TRUE(manager.otherPeople);
    std::vector<std::string> names;
    for (const auto& p : manager.people) {
        names.push_back(p.m_Name);
        EXPECT_EQ(p.m_Knowledge, AIDialogTypes::KNOWLEDGE::NOTKNOW);
        EXPECT_TRUE(p.m_Person);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Walker ", "Runner", "Tina (1)"}))
        << "copy numbers are cut for pedestrians only, the space before them kept";
}

// Without the container the start must survive, log the name it looked for and leave the flag for
// other people unset.
TEST_F(AIDialogTest, MissingContainerIsLoggedAndNobodyIsCollected) {
    manager.useTrafficPeople = true;
    world.Step();
    EXPECT_TRUE(world.ErrorLogged("no scene object named TrafficCarsContainer"));
    EXPECT_TRUE(manager.people.empty());
    EXPECT_FALSE(manager.otherPeople);
}

// The ranges include both ends, so three sets give 0 to 2. With last index 1 and first draw 1, the
// repeat asks again for 1 to 2 and gets 2. That second answer is used whatever it is, which is why
// a set can still come twice in a row.
TEST_F(AIDialogTest, DrawAvoidsTheLastSetOnceAndTheSecondDrawStands) {
    struct Case {
        int last;
        std::vector<int> draws;
        std::vector<std::pair<int, int>> ranges;
        int drawn;
    };
    const std::vector<Case> cases = {
        {0, {1}, {{0, 2}}, 1},             // no repeat: one draw
        {1, {1, 2}, {{0, 2}, {1, 2}}, 2},  // a repeat draws again from the last index up
        {0, {0, 0}, {{0, 2}, {0, 2}}, 0},  // the second draw may repeat
        {2, {2, 2}, {{0, 2}, {2, 2}}, 2},  // at the top a repeat always stays
    };
    manager.dialogCollection = Sets({{"A0", "A1"}, {"B0", "B1"}, {"C0", "C1"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "last " << c.last << ", first draw " << c.draws.front());
        // The count field carries the index of the last set into the call and the newly drawn one
        // out of it, so each case can set its own history here.
        manager.count = c.last;
        ScriptDraws(c.draws);
        manager.SetUpForDialog(&scene.girl.gameObject(), &scene.friendOf.gameObject());
        EXPECT_EQ(asked, c.ranges);
        EXPECT_EQ(manager.count, c.drawn);
        EXPECT_EQ(manager.activeDialog->dialogs, manager.dialogCollection[c.drawn].dialogs);
    }
}

TEST_F(AIDialogTest, ArmsWithoutTheLevelsNoticeAndAnEmptyListChangesNothing) {
    manager.dialogCollection = Sets({{"Hi", "Hello", "Bye", "See you"}});
    // Kept to compare identity: a refused call must leave the very same conversation in place,
    // while a successful one must put another in its place.
    const auto initial = manager.activeDialog;
    // The empty list is refused before anything is armed, so the talk button stays hidden as well.
    manager.UsePersonSpecificDialogs(&scene.girl.gameObject(), &scene.friendOf.gameObject(), {});
    EXPECT_TRUE(world.ErrorLogged("no sets of lines"));
    EXPECT_EQ(manager.activeDialog, initial);
    EXPECT_FALSE(scene.talkButton.activeSelf());

    manager.SetUpForDialog(&scene.girl.gameObject(), &scene.friendOf.gameObject());
    const auto& armed = *manager.activeDialog;
    EXPECT_NE(manager.activeDialog, initial);
    // With this flag off the conversation still closes and frees the joystick, but the level
    // manager is not told. The count of zero notices at the end of the test depends on it.
    EXPECT_FALSE(armed.onFinish);
    EXPECT_EQ(armed.panel, &scene.panel);
    EXPECT_EQ(armed.teext, &scene.line);
    EXPECT_EQ(armed.firstPerson, &scene.girl);
    EXPECT_EQ(armed.SecondPerson, &scene.friendOf);
    EXPECT_TRUE(scene.talkButton.activeSelf());

    // Four lines take two presses, as each press plays a pair. Twenty seconds outlast a pair, so
    // the second press cannot fall into a running exchange.
    for (int press = 0; press < 2; ++press) {
        manager.Talk();
        world.Advance(20.0);
    }
    EXPECT_TRUE(manager.activeDialog->isFinished);
    EXPECT_EQ(scene.line.text, "See you");
    EXPECT_TRUE(scene.joystick.enabled());
    EXPECT_EQ(DialogScene::LevelNotices(), 0);
}

// A passer-by with a talk volume as a child, the player with a collider of her own.
struct TalkVolumeTest : AIDialogTest {
    engine::Animator& walker = scene.Speaker("Walker", "AI");
    engine::GameObject& volume = world.Create("TalkVolume", &walker.gameObject());
    engine::BoxCollider& volumeCollider = volume.AddComponent<engine::BoxCollider>();
    AIDialog& talkVolume = volume.AddComponent<AIDialog>();
    engine::BoxCollider& girlCollider = scene.girl.gameObject().AddComponent<engine::BoxCollider>();
    engine::BoxCollider& friendCollider = scene.friendOf.gameObject().AddComponent<engine::BoxCollider>();

    // The base fixture and the member initialisers have built the objects by now. The lines and
    // the trigger flag are filled in before the step, so the starts find a complete volume.
    void SetUp() override {
        volumeCollider.isTrigger = true;
        manager.dialogCollection = Sets({{"General", "Reply", "More", "Bye"}});
        talkVolume.dialogCollection = Sets({{"Own", "Own reply", "Own more", "Own bye"}});
        world.Step();  // starts: the volume takes the walker's animator
    }
};

TEST_F(TalkVolumeTest, ThePlayerEnteringRoutesTheTalkButtonToThePasserBy) {
    EXPECT_EQ(talkVolume.animator, &walker) << "found on the ancestor";
    // The friend has a collider but is tagged Untagged, so the volume must ignore her and leave
    // both the routing flag and the button alone.
    talkVolume.OnTriggerEnter(friendCollider);
    EXPECT_FALSE(scene.gm.isPopulation) << "only the player's tag counts";
    EXPECT_FALSE(scene.talkButton.activeSelf());

    // The player's entry does three things at once: it arms the general set, shows the button and
    // raises the flag that sends the next press to this conversation. The volume's own set is not
    // used, since its switch is still off.
    talkVolume.OnTriggerEnter(girlCollider);
    EXPECT_TRUE(scene.gm.isPopulation);
    EXPECT_TRUE(scene.talkButton.activeSelf());
    EXPECT_EQ(manager.activeDialog->firstPerson, &scene.girl);
    EXPECT_EQ(manager.activeDialog->SecondPerson, &walker);

    scene.gm.Talk();  // the talk button's handler
    EXPECT_TRUE(scene.Showing("General"));
    EXPECT_EQ(DialogScene::Fired(scene.girl), "talkA");
    world.Advance(2.0);
    // Leaving takes back the flag and the button only. The first line is still up at 2 s, and the
    // exchange goes on to the reply, which is up at 8 s.
    talkVolume.OnTriggerExit(girlCollider);
    EXPECT_FALSE(scene.gm.isPopulation);
    EXPECT_FALSE(scene.talkButton.activeSelf());
    world.Advance(6.0);
    EXPECT_TRUE(scene.Showing("Reply")) << "walking out does not stop the exchange";
    EXPECT_EQ(DialogScene::Fired(walker), "talkB");
    // At 13 s the first pair is over, so the iterator stands at 2 and the third line waits for a
    // press.
    world.Advance(5.0);
    ASSERT_EQ(manager.activeDialog->iterator, 2);

    // With the flag down the press does not reach the manager. Had it done so, "More" would be
    // showing and the iterator would have moved past 2.
    scene.gm.Talk();  // outside the volume the press belongs to the story
    world.Advance(1.0);
    EXPECT_EQ(manager.activeDialog->iterator, 2);
    EXPECT_EQ(scene.line.text, "Reply");
}

// Arming again must not disturb an exchange that is already running. The old one keeps its own
// record and goes on with its own lines, while the new record waits at its first line.
TEST_F(TalkVolumeTest, OwnSetsWinAndAReplacedConversationRunsOn) {
    talkVolume.useTheseDialogs = true;
    talkVolume.OnTriggerEnter(girlCollider);
    manager.Talk();
    EXPECT_TRUE(scene.Showing("Own"));

    talkVolume.useTheseDialogs = false;
    talkVolume.OnTriggerEnter(girlCollider);  // a fresh conversation while the first still plays
    EXPECT_EQ(manager.activeDialog->dialogs.front(), "General");
    // Eight seconds after the press the second line of the running exchange is up. The new
    // conversation's iterator is still 0, which shows that the old exchange does not advance the
    // wrong record.
    world.Advance(8.0);
    EXPECT_TRUE(scene.Showing("Own reply"));
    EXPECT_EQ(manager.activeDialog->iterator, 0);
}

}  // namespace
