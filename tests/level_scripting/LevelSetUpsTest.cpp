/*
 * Runs level set-ups in the small scene and checks what they leave behind: where the cast stands,
 * what is switched on, where the arrow points and what the HUD says. StartedLevel saves a level
 * index, builds the scene and steps one frame, so the set-up has run when its constructor returns.
 * One test walks a table with a row per level; the others look closer at single levels, over time
 * or with pieces taken away. The level state belongs to the process, so it is reset around each
 * test and again in loops that start several levels.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "characters/AIController.h"
#include "characters/PlayerController.h"
#include "effects/Pointer.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/animation/Animator.h"
#include "engine/kits/MiniMapMarker.h"
#include "front_end/AnimatedText.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "selfies/TakeSelfie.h"
#include "support/TestWorld.h"
#include "tests/level_scripting/LevelSetUpScene.h"

using namespace engine;
using setups_test::LevelSetUpScene;
using setups_test::SpawnPosition;
using setups_test::SpawnRotation;
using testing_support::TestWorld;
using Utility::LevelObjectsController;
using Utility::LevelState;

namespace {

struct LevelSetUpsTest : ::testing::Test {
    static void SetUpTestSuite() { setups_test::AddGameTypesOnce(); }
    void SetUp() override { setups_test::ResetLevelState(); }
    void TearDown() override { setups_test::ResetLevelState(); }
};

// The saved level index is set before the scene starts; the first frame runs the game manager's start,
// which runs that level's set-up.
struct StartedLevel {
    // Declared before the scene, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    TestWorld world;
    LevelSetUpScene scene;
    // The comma expression writes the saved level first and then yields world, so the setting is
    // in place before the scene is built. The index counts from 0: 5 starts level six.
    explicit StartedLevel(int savedIndex, std::vector<std::string> leftoverNames = {})
        : scene((SettingsStore::Current().SetInt("Level", savedIndex), world), true) {
        // Filled after the scene is built but before the first step, so the set-up meets the names
        // of an earlier attempt.
        LevelObjectsController::Names = std::move(leftoverNames);
        // Those the set-ups switch on start switched off.
        for (const char* name : {"Petter", "Rose", "Timmy", "Mother", "Thomas"}) scene.Cast(name).SetActive(false);
        world.Step();
    }
};

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-4f; }
// q and -q are the same rotation, so the sign of the dot product is dropped. The bound allows
// about half a degree, less than the 1 degree between the closest spawn turns (27 for level 1
// child 1, 28 for level 4 child 0).
bool Near(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

// Gives an empty Ref when there is no Arrow child, so a test can assert on it before reading
// point.
Ref<Pointer> ArrowOf(GameObject& o) {
    Ref<Transform> arrow = o.transform().Find("Arrow");
    return arrow ? arrow->gameObject().GetComponent<Pointer>() : Ref<Pointer>();
}

// The player keeps its items on PlayerController, the other characters on AIController. at(0)
// throws on an empty list.
Ref<GameObject> FirstHandItem(GameObject& o) {
    if (auto p = o.GetComponent<PlayerController>()) return p->m_InHandItems.at(0);
    return o.GetComponent<Hearth::AI::AIController>()->m_InHandItems.at(0);
}

struct Placement {
    const char* who;
    int spawnChild;
};

// One row per level: what the set-up must leave behind. The goal is a level-group child index or a
// cast member's name. `playerShift`: the friend's follow order (offset (0, 0, -2)) moves its target,
// the player, once when it is given.
struct SetUpRow {
    int level;
    const char* instruction;
    std::variant<int, const char*> goal;
    std::vector<Placement> placed;
    std::vector<const char*> seated;
    std::vector<const char*> switchedOn;
    std::vector<const char*> handItemShown;
    bool friendOff;
    // Level 2 spawns the player at {20, 0, 1}, so with its shift the test expects {20, 0, -1}.
    glm::vec3 playerShift;
};

// A list names what must hold and says nothing of the rest: level 1 places Mother without listing
// her as switched on, and the test then does not check that either way.
const std::vector<SetUpRow> kRows = {
    {1, "Take your bag, get on bike and go to school!", 2, {{"Mother", 1}, {"Thomas", 2}, {"Tina", 3}},
     {"Thomas"}, {"Lounge"}, {"Tina"}, false, {}},
    {2, "Go to your class! you are already late.", 1, {{"Tina", 1}}, {}, {}, {"Player", "Tina"}, false, {0, 0, -2}},
    {3, "Today is your Birthday, Take Selfie with your friends and Teachers marked on map!", "Tina",
     {{"Tina", 1}, {"Petter", 2}, {"Rose", 3}}, {}, {"Petter", "Rose"}, {}, false, {}},
    {4, "Time to lunch! Your Friends are waiting for you in Cafeteria. Go to Cafeteria.", 1,
     {{"Tina", 1}, {"Timmy", 2}}, {"Tina", "Timmy"}, {"Timmy"}, {}, false, {}},
    {5, "Some boys are fighting with your friend! Call Principal to end the fight!", 1, {{"Tina", 1}},
     {"Principal"}, {}, {}, false, {}},
    {6, "Your school time is over. You are free to go home, Tina need lift to her home!", "Bike",
     {{"Tina", 1}, {"Bike", 3}}, {}, {}, {"Player", "Tina"}, false, {0, 0, -2}},
    {7, "Mom's car got broken she need a ride to go home!", 3, {{"Mother", 1}, {"Bike", 2}}, {}, {"Mother"}, {},
     true, {}},
    {8, "Tina need help, Email her today's lecture but Thomas lost your tab, Ask him about Tab.", 1,
     {{"Mother", 1}, {"Thomas", 2}}, {"Mother", "Thomas"}, {"Mother", "Thomas", "Lounge"}, {}, true, {}},
    {9, "Mom is calling for you go to kitchen!", 1, {{"Mother", 1}, {"Thomas", 2}}, {}, {"Mother", "Lounge"}, {},
     true, {}},
    {10, "Take your bag, get on bike and go to school!", 2, {{"Mother", 1}, {"Thomas", 2}, {"Tina", 3}},
     {"Thomas"}, {"Lounge"}, {"Tina"}, false, {}},
};

}  // namespace

TEST_F(LevelSetUpsTest, EachSavedIndexRunsItsLevelsSetUp) {
    for (const SetUpRow& row : kRows) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        setups_test::ResetLevelState();
        StartedLevel started(row.level - 1);
        LevelSetUpScene& s = started.scene;
        ASSERT_EQ(s.problems, std::vector<std::string>{});
        ASSERT_NE(s.player, nullptr);
        const int i = row.level - 1;

        EXPECT_EQ(LevelState::CurrentLevel, row.level);
        EXPECT_EQ(s.instruction->text, row.instruction);
        EXPECT_EQ(s.gm->start->GetComponent<AnimatedText>()->message, row.instruction);

        EXPECT_TRUE(s.player->activeSelf());
        EXPECT_TRUE(s.lm->m_Player == s.player);
        EXPECT_TRUE(Near(s.player->transform().position(), SpawnPosition(row.level, 0) + row.playerShift));
        EXPECT_TRUE(Near(s.player->transform().rotation(), SpawnRotation(row.level, 0)));
        for (const Placement& p : row.placed) {
            SCOPED_TRACE(p.who);
            GameObject& who = s.Cast(p.who);
            EXPECT_TRUE(Near(who.transform().position(), SpawnPosition(row.level, p.spawnChild)));
            EXPECT_TRUE(Near(who.transform().rotation(), SpawnRotation(row.level, p.spawnChild)));
        }
        for (const char* who : row.seated) EXPECT_TRUE(s.Cast(who).GetComponent<Animator>()->GetBool("sitting")) << who;
        for (const char* who : row.switchedOn) EXPECT_TRUE(s.Cast(who).activeSelf()) << who;
        for (const char* who : row.handItemShown) EXPECT_TRUE(FirstHandItem(s.Cast(who))->activeSelf()) << who;
        EXPECT_EQ(s.Cast("Tina").activeSelf(), !row.friendOff);

        auto arrow = ArrowOf(*s.player);
        ASSERT_TRUE(arrow);
        EXPECT_TRUE(arrow->gameObject().activeSelf());
        // Both kinds of goal come down to a transform: a number is a child of this level's group,
        // a name is a cast member. Level 6 expects Bike, level 7 child 3.
        if (std::holds_alternative<int>(row.goal))
            EXPECT_TRUE(arrow->point == &s.groups[i]->transform().GetChild(std::get<int>(row.goal)));
        else
            EXPECT_TRUE(arrow->point == &s.Cast(std::get<const char*>(row.goal)).transform());

        EXPECT_TRUE(s.lm->getLevelSpecifics() == s.groups[i]);
        EXPECT_TRUE(s.groups[i]->activeSelf());
        // All groups are built switched off, so one found on here means the set-up switched on
        // more than its own.
        for (int other = 0; other < 10; ++other)
            if (other != i) {
                EXPECT_FALSE(s.groups[other]->activeSelf()) << other;
            }
        EXPECT_TRUE(s.lm->readytoGo);
        EXPECT_TRUE(s.lm->m_TimerPanel->activeSelf());
        EXPECT_EQ(s.lm->lbehaviours.actionCount, 0);
        // The scene provides every piece, so no step of the set-up had anything to complain about.
        EXPECT_FALSE(started.world.ErrorLogged("LevelManager on"));
    }
}

TEST_F(LevelSetUpsTest, LevelThreeListsExactlyTheThreePeopleAndMarksTheFriendEvenAfterAnUnfinishedAttempt) {
    // The second list holds one name the level wants and one it does not. Appending to it would
    // leave five entries with Rose twice; both passes must end with the same three names.
    for (const std::vector<std::string>& leftover :
         {std::vector<std::string>{}, std::vector<std::string>{"Rose", "Stranger"}}) {
        SCOPED_TRACE(leftover.size());
        setups_test::ResetLevelState();
        StartedLevel started(2, leftover);
        EXPECT_EQ(LevelState::CurrentLevel, 3);
        EXPECT_EQ(LevelObjectsController::Names, (std::vector<std::string>{"Tina", "Rose", "Petter"}));
        auto marker = started.scene.Cast("Tina").GetComponent<MiniMapMarker>();
        ASSERT_TRUE(marker);
        EXPECT_TRUE(marker->isActive);
        EXPECT_TRUE(marker->Visible());
        // The level is not won by a list that only looked empty for a frame.
        started.world.Step(3);
        EXPECT_FALSE(started.scene.lm->islevelEnded);
    }
}

TEST_F(LevelSetUpsTest, LevelSixHidesTheRunButtonAndParksTheBikeOnSpawnChildThree) {
    StartedLevel started(5);
    LevelSetUpScene& s = started.scene;
    EXPECT_FALSE(s.runButton->activeSelf());
    GameObject& bike = s.Cast("Bike");
    EXPECT_TRUE(Near(bike.transform().position(), SpawnPosition(6, 3)));
    // Children 2 and 3 stand at {62, 0, 7} and {63, 0, 10}, about 3.2 apart and far beyond the
    // tolerance, so these two checks pin the child index.
    EXPECT_FALSE(Near(bike.transform().position(), SpawnPosition(6, 2)));
    EXPECT_TRUE(Near(bike.transform().rotation(), SpawnRotation(6, 3)));
    EXPECT_TRUE(bike.GetComponent<MiniMapMarker>()->isActive);
    EXPECT_TRUE(ArrowOf(*s.player)->point == &bike.transform());
    // A second of play shows that no later frame brings the button back.
    started.world.Advance(1.0);
    EXPECT_FALSE(s.runButton->activeSelf());
}

TEST_F(LevelSetUpsTest, LevelSevenStartsOnThePhoneWithoutTheJoystick) {
    StartedLevel started(6);
    LevelSetUpScene& s = started.scene;
    EXPECT_FALSE(s.joystick->activeSelf());
    EXPECT_TRUE(s.player->GetComponent<TakeSelfie>()->Mobile->activeSelf());
    auto animator = s.player->GetComponent<Animator>();
    EXPECT_TRUE(animator->GetBool("phone"));
    // The flag is already set after the first frame; the animator gets one more to enter the
    // state.
    started.world.Step();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Dial"));
}

TEST_F(LevelSetUpsTest, MissingScenePiecesAreNamedInTheLogAndTheSetUpGoesOn) {
    TestWorld world;
    // The game manager stays disabled here, so the step below runs no set-up; the level number and
    // the call to LevelOne come from the test.
    LevelSetUpScene s(world);
    s.lm->lbehaviours.m_Mother.Reset();
    // Level one's spawn group loses the friend's start point.
    DestroyImmediate(s.spawn[0]->transform().GetChild(3).gameObject());
    world.Step();
    LevelState::CurrentLevel = 1;
    s.lm->LevelOne();
    EXPECT_TRUE(world.ErrorLogged("level 1: m_Mother is not set"));
    EXPECT_TRUE(world.ErrorLogged("level 1: spawn group L1PlayerPosition has no child 3"));
    // Child 3 was the last one, so children 0 to 2 keep their indexes and Thomas is still expected
    // on child 2, at {12, 0, 7}, after the steps for Mother and the friend were skipped.
    EXPECT_TRUE(Near(s.Cast("Thomas").transform().position(), SpawnPosition(1, 2)));
    EXPECT_EQ(s.instruction->text, "Take your bag, get on bike and go to school!");
    EXPECT_TRUE(s.groups[0]->activeSelf());
    EXPECT_TRUE(s.lm->readytoGo);
}

TEST_F(LevelSetUpsTest, LevelSevenShowsTheTalkButtonForMomAfterFiveSecondsOfPlay) {
    StartedLevel started(6);
    LevelSetUpScene& s = started.scene;
    started.world.Advance(3.0);
    // A pausing pop-up holds the delay: 4 s of real time under it count for nothing.
    Time::timeScale = 0.0f;
    // If this time counted, 3 + 4 seconds would pass the five-second mark and the button would
    // already be on at the first check.
    started.world.Step(240);
    Time::timeScale = 1.0f;
    // 3.0 + 1.8 makes 4.8 seconds of play, just short of five; the 0.3 that follows makes 5.1.
    started.world.Advance(1.8);
    EXPECT_FALSE(s.talkButton->activeSelf());
    started.world.Advance(0.3);
    EXPECT_TRUE(s.talkButton->activeSelf());
    EXPECT_EQ(s.lm->lbehaviours.dialog, 1);
    EXPECT_FALSE(started.world.ErrorLogged("StartDialog"));
}
