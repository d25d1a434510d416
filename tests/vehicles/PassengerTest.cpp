/*
 * Drives the pick-up point and the vehicle tailgate through small scenes built in code: the
 * fixtures create objects in a TestWorld, wire the component's pointers by hand and move visitors
 * in fixed frames, so that the engine's own trigger handling sets things going. One fixture serves
 * the pick-up point, and a templated one runs the same scene for two tailgate components. The
 * tailgate code picks its item by the global LevelState::CurrentLevel, so that fixture sets it
 * before each test and puts it back to 0 afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelState.h"
#include "support/TestWorld.h"
#include "vehicles/TailOptions.h"
#include "vehicles/TakePassenger.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Members are initialised in the order they are declared, and this fixture depends on it: world
// must come first because every reference below is made from it, startCanvas before its child
// startText, blackPanel before blackScreen, and point before pickUp.
struct PickUpPointTest : ::testing::Test {
    TestWorld world;
    GameObject& particles = world.Create("Particles");
    GameObject& helpingMale = world.Create("WaitingMan");
    GameObject& male = world.Create("ManInCar");
    GameObject& endPosition = world.Create("Destination");
    GameObject& startCanvas = world.Create("StartCanvas");
    Text& startText = world.Create("StartText", &startCanvas).AddComponent<Text>();
    GameObject& blackPanel = world.Create("BlackPanel");
    Image& blackScreen = blackPanel.AddComponent<Image>();
    GameObject& point = world.Create("PickUpPoint");
    TakePassenger& pickUp = point.AddComponent<TakePassenger>();

    // What the pick-up should switch on starts switched off here, while particles and helpingMale
    // stay as they were created. Each expectation in the tests can then see a change rather than a
    // state that was there from the start.
    void SetUp() override {
        pickUp.particles = &particles;
        pickUp.helpingMale = &helpingMale;
        pickUp.male = &male;
        pickUp.endPosition = &endPosition;
        pickUp.startCanvas = &startCanvas;
        pickUp.startText = &startText;
        pickUp.BlackPanel = &blackPanel;
        pickUp.blackScreen = &blackScreen;
        auto& box = point.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {4, 4, 4};
        // The point sits where PassThrough's path ends, so a visitor starts 10 units away and
        // finishes on it.
        point.transform().SetPosition({0, 0, 10});
        male.SetActive(false);
        endPosition.SetActive(false);
        startCanvas.SetActive(false);
        blackPanel.SetActive(false);
        // The fade runs from full black down to 0, so the starting alpha is set here to make the
        // values measured half way and at the end meaningful.
        blackScreen.SetAlpha(1.0f);
    }

    // The body is kinematic so that only the positions written by the test move it, not gravity or
    // collisions. The tag is what sets this visitor apart from those on foot. Each call creates
    // another object, so keep the reference instead of calling twice.
    GameObject& Car() {
        GameObject& car = world.Create("Car");
        car.SetTag("PlayerCar");
        car.AddComponent<Rigidbody>().isKinematic = true;
        car.AddComponent<BoxCollider>().size = {2, 1.5f, 4};
        return car;
    }
    // About one unit per frame, then one more frame so that the reaction to the arrival has run
    // before anything is checked. The visitor stops at the point and stays there, so a test that
    // needs a second arrival must first move it away.
    void PassThrough(GameObject& visitor) {
        world.MoveAlong(visitor, {0, 0, 0}, {0, 0, 10}, 10);
        world.Step();
    }
};

}  // namespace

TEST_F(PickUpPointTest, WalkingInShowsTheMessageAndNothingElse) {
    GameObject& girl = world.Create("Girl");
    // No tag is set here: the layer alone marks her as a visitor on foot.
    girl.SetLayer(10);
    girl.AddComponent<CharacterController>();
    PassThrough(girl);
    EXPECT_TRUE(startCanvas.activeSelf());
    EXPECT_EQ(startText.text, "Come with a bike or Car");
    EXPECT_TRUE(helpingMale.activeSelf());
    EXPECT_TRUE(point.activeSelf());
    EXPECT_FALSE(blackPanel.activeSelf());

    // Neither the vehicle's tag nor the on-foot layer: ignored.
    startCanvas.SetActive(false);
    // The girl is still standing in the volume while the stranger comes in from the far side. The
    // canvas staying off therefore also shows that the message belongs to an arrival and isn't
    // repeated while somebody stays inside.
    GameObject& stranger = world.Create("Stranger");
    stranger.SetLayer(8);
    stranger.AddComponent<CharacterController>();
    world.MoveAlong(stranger, {0, 0, 20}, {0, 0, 10}, 10);
    world.Step();
    EXPECT_FALSE(startCanvas.activeSelf());
}

TEST_F(PickUpPointTest, ArrivingByCarFadesFromBlackTakesThePassengerAndWorksOnce) {
    GameObject& car = Car();
    PassThrough(car);
    EXPECT_TRUE(blackPanel.activeSelf());
    EXPECT_FALSE(helpingMale.activeSelf());
    EXPECT_TRUE(male.activeSelf());
    EXPECT_FALSE(particles.activeSelf());
    EXPECT_FALSE(point.GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(endPosition.activeSelf());
    EXPECT_FALSE(point.activeSelf());
    EXPECT_FALSE(startCanvas.activeSelf());

    // The fade goes on although the point switched itself off.
    world.Advance(1.0);
    // The fade takes two seconds, so one second in, alpha is about 0.5. A frame changes it by
    // roughly 0.008, and the tolerance of 0.05 absorbs the extra frames stepped during the
    // arrival.
    EXPECT_NEAR(blackScreen.color.a, 0.5f, 0.05f);
    EXPECT_TRUE(blackPanel.activeSelf());
    // 1.0 s and 1.1 s make 2.1 s, just past the end of the fade, when the panel is switched off as
    // well.
    world.Advance(1.1);
    EXPECT_FLOAT_EQ(blackScreen.color.a, 0.0f);
    EXPECT_FALSE(blackPanel.activeSelf());

    // A second arrival finds the point gone.
    helpingMale.SetActive(true);
    // The car leaves first, so that the next approach is a new arrival and not a continued stay.
    // The waiting figure was switched on again above, so a second pick-up would show by hiding it.
    world.MoveAlong(car, {0, 0, 10}, {0, 0, 30}, 10);
    PassThrough(car);
    EXPECT_FALSE(blackPanel.activeSelf());
    EXPECT_TRUE(helpingMale.activeSelf());
}

TEST_F(PickUpPointTest, AMissingAfterPickUpFigureIsSkipped) {
    // Only the figure that appears in the car is optional here: the steps after it must still run,
    // and the null pointer must not be logged as an error.
    pickUp.male = nullptr;
    PassThrough(Car());
    EXPECT_FALSE(helpingMale.activeSelf());
    EXPECT_TRUE(endPosition.activeSelf());
    EXPECT_FALSE(point.activeSelf());
    EXPECT_EQ(world.ErrorCount(), 0);
}

namespace {

// A level group with eight children, each a pick-up item with a disabled box collider, and a tailgate
// with its buttons and a trigger volume.
template <class Tail>
struct TailgateScene : ::testing::Test {
    TestWorld world;
    GameObject& openButton = world.Create("OpenTail");
    GameObject& closeButton = world.Create("CloseTail");
    GameObject& pickUpButton = world.Create("PickUp");
    GameObject& levelOne = world.Create("Level1");
    GameObject& levelFour = world.Create("Level4");
    GameObject& tailgate = world.Create("Tailgate");
    Animator& anim = tailgate.AddComponent<Animator>();
    // Both component types used for Tail must have the public fields that SetUp fills: animator,
    // Tags and the three button pointers.
    Tail& tail = tailgate.AddComponent<Tail>();
    GameObject& girl = world.Create("Girl");

    void SetUp() override {
        // Level one is the default for every test; a test about another level overwrites it before
        // the girl walks up.
        Utility::LevelState::CurrentLevel = 1;
        auto& levelManager = world.CreateWith<Managers::LevelManager>("LevelManager");
        levelManager.SetEnabled(false);  // only its level groups are needed here
        levelManager.m_l1Specifics = &levelOne;
        levelManager.m_l4Specifics = &levelFour;
        // All colliders start disabled, so one found enabled later was enabled by the tailgate.
        for (GameObject* group : {&levelOne, &levelFour})
            for (int i = 0; i < 8; ++i)
                world.Create("Item" + std::to_string(i), group).AddComponent<BoxCollider>().SetEnabled(false);

        // One looping state is enough, because the tests only read and write the "open" parameter.
        // There are no transitions, so the bool never moves the animator to another state.
        auto parsed = AnimatorController::Parse(R"({
            "name": "tailgate",
            "parameters": [{"name": "open", "type": "bool", "default": false}],
            "layers": [{"name": "Base", "weight": 1, "defaultState": "Closed", "states": [
                {"name": "Closed", "length": 1.0, "loop": true}]}]
        })", "tailgate");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // missing controller.
        ASSERT_TRUE(parsed.controller);
        anim.SetController(parsed.controller);
        tail.animator = &anim;
        tail.Tags = {"Player"};
        tail.OpenTailButton = &openButton;
        tail.CloseTailButton = &closeButton;
        tail.PickUpButton = &pickUpButton;
        auto& box = tailgate.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {3, 2, 2};
        tailgate.transform().SetPosition({0, 0, 10});
        openButton.SetActive(false);
        closeButton.SetActive(false);

        girl.SetTag("Player");
        girl.AddComponent<CharacterController>();
    }
    // The level is global and outlives the fixture, so leaving it set would leak into whichever
    // test runs next.
    void TearDown() override { Utility::LevelState::CurrentLevel = 0; }

    // An item counts as reachable when its box collider is enabled. The child index must lie in 0
    // to 7, the items SetUp creates in each group.
    bool Reachable(GameObject& group, int child) {
        return group.transform().GetChild(child).gameObject().GetComponent<BoxCollider>()->enabled();
    }
    // The path begins at the origin wherever the girl stands, so the call works after WalkAway and
    // in a loop. The extra frame lets the arrival be handled.
    void WalkUp() {
        world.MoveAlong(girl, {0, 0, 0}, {0, 0, 10}, 10);
        world.Step();
    }
    void WalkAway() {
        world.MoveAlong(girl, {0, 0, 10}, {0, 0, 25}, 10);
        world.Step();
    }
};

using TailgateTest = TailgateScene<TailOptions>;
using LevelSpecificTailgateTest = TailgateScene<TailOptionsLevelSpecific>;

}  // namespace

TEST_F(TailgateTest, ButtonsFollowTheVisitorAndTheGateState) {
    GameObject& stranger = world.Create("Stranger");
    stranger.AddComponent<CharacterController>();
    world.MoveAlong(stranger, {0, 0, 0}, {0, 0, 10}, 10);
    world.Step();
    EXPECT_FALSE(openButton.activeSelf()) << "an untagged visitor";

    WalkUp();
    EXPECT_TRUE(openButton.activeSelf());
    EXPECT_FALSE(closeButton.activeSelf());
    tail.OpenTail();
    EXPECT_FALSE(openButton.activeSelf());
    EXPECT_TRUE(closeButton.activeSelf());
    EXPECT_TRUE(anim.GetBool("open"));
    EXPECT_TRUE(tail.isChecking);

    WalkAway();
    EXPECT_FALSE(openButton.activeSelf());
    EXPECT_FALSE(closeButton.activeSelf());
    WalkUp();  // still open: the close button
    EXPECT_TRUE(closeButton.activeSelf());
    EXPECT_FALSE(openButton.activeSelf());

    // Switched on by hand, so that closing the gate has something to switch off.
    pickUpButton.SetActive(true);
    tail.CloseTail();
    EXPECT_FALSE(anim.GetBool("open"));
    EXPECT_FALSE(tail.isChecking);
    EXPECT_FALSE(closeButton.activeSelf());
    EXPECT_FALSE(pickUpButton.activeSelf());
}

TEST_F(TailgateTest, TheStoredItemIsReachableWhileOpenAndLockedOnLeavingInLevelsOneAndFour) {
    // first is the child stored in the tailgate while it is active, second the one stored once
    // first is inactive. In level 1, an active child 4 is unlocked and 7 stays locked; with 4
    // inactive, 7 is unlocked instead.
    struct Case {
        int level;
        GameObject* group;
        int first, second;
    };
    for (const Case& c : {Case{1, &levelOne, 4, 7}, Case{4, &levelFour, 3, 6}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Utility::LevelState::CurrentLevel = c.level;
        GameObject& first = c.group->transform().GetChild(c.first).gameObject();
        for (bool firstActive : {true, false}) {
            first.SetActive(firstActive);
            const int stored = firstActive ? c.first : c.second;
            WalkUp();
            tail.OpenTail();
            world.Step();
            EXPECT_TRUE(Reachable(*c.group, stored)) << "open, item " << stored;
            EXPECT_FALSE(Reachable(*c.group, firstActive ? c.second : c.first)) << "only the stored item";

            // The gate swings shut by other means while watched: the item and the pick-up button go.
            pickUpButton.SetActive(true);
            anim.SetBool("open", false);
            world.Step();
            EXPECT_FALSE(Reachable(*c.group, stored));
            EXPECT_FALSE(pickUpButton.activeSelf());

            // Setting the bool is enough to unlock the item again, because the per-frame watch
            // started by OpenTail is still running. CloseTail then ends the watch before she
            // leaves.
            anim.SetBool("open", true);
            world.Step();
            ASSERT_TRUE(Reachable(*c.group, stored));
            tail.CloseTail();
            WalkAway();
            EXPECT_FALSE(Reachable(*c.group, stored)) << "leaving the tailgate locks the item away";
        }
        first.SetActive(true);
    }
}

TEST_F(TailgateTest, InAnotherLevelTheGateWorksButNoItemIsTouched) {
    Utility::LevelState::CurrentLevel = 2;
    WalkUp();
    tail.OpenTail();
    world.Step();
    pickUpButton.SetActive(true);
    // The same shut gate hides the pick-up button in levels one and four; here it must stay, which
    // shows that the watch does nothing without a level item.
    anim.SetBool("open", false);
    world.Step();
    EXPECT_TRUE(pickUpButton.activeSelf()) << "no level item to guard";
    WalkAway();
    tail.CloseTail();
    for (GameObject* group : {&levelOne, &levelFour})
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(Reachable(*group, i)) << group->name << " item " << i;
    EXPECT_EQ(world.ErrorCount(), 0);
}

// This variant differs from TailOptions in one point checked here: when the gate shuts while
// watched, the item is locked but the pick-up button stays on.
TEST_F(LevelSpecificTailgateTest, LeavesThePickUpButtonAloneAndThePullHandleLocksTheItem) {
    WalkUp();
    tail.OpenTail();
    world.Step();
    EXPECT_TRUE(Reachable(levelOne, 4));

    pickUpButton.SetActive(true);
    anim.SetBool("open", false);
    world.Step();
    EXPECT_FALSE(Reachable(levelOne, 4));
    EXPECT_TRUE(pickUpButton.activeSelf());

    anim.SetBool("open", true);
    world.Step();
    ASSERT_TRUE(Reachable(levelOne, 4));
    tail.isChecking = false;  // stop the watch, so only the handle acts
    tail.PullExit();
    EXPECT_FALSE(Reachable(levelOne, 4));
    EXPECT_TRUE(world.LogHas(LogLevel::Info, "Pulled Trigger"));
}
