/*
 * Loads a whole scene from its JSON file and plays its jobs from outside: the girl is put onto a
 * zone, a HUD button is pressed, time is advanced and the resulting objects are inspected. The
 * fixture registers the game types, loads the file and steps once before a test body begins. Tests
 * share no scene state, because gtest builds a new fixture, and with it a new world, for each one.
 * After the body, the log is searched for errors, so a job that looks right but logs one still
 * fails.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "characters/PickItem.h"
#include "characters/PlayerController.h"
#include "characters/PlayerSwitching.h"
#include "characters/Shovel.h"
#include "effects/PathParticlePointer.h"
#include "effects/Pointer.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/animation/Animator.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/ui/Image.h"
#include "game_flow/GameRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The jobs test scene as the console plays it: loaded from its file, pressed through its HUD.
struct JobsSceneTest : ::testing::Test {
    // gtest runs this once, before the suite's first fixture and its world member are constructed,
    // so the types are registered before a scene that names them is loaded.
    static void SetUpTestSuite() { TestWorld::AddTypes([](TypeRegistry& r) { RegisterGameTypes(r); }); }
    TestWorld world;

    void SetUp() override {
        std::ifstream in(std::string(SCHOOLDAY_CONTENT_DIR) + "/scenes/tests/JobsTest.json");
        // A fatal failure inside SetUp makes gtest skip the test body, so later lookups do not run
        // on a scene that was not loaded. TearDown still runs.
        ASSERT_TRUE(in) << "the scene file is missing";
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const nlohmann::json scene = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
        // The trolley copies dropped items through the running loader's types.
        SceneLoader::SetCurrent(std::make_shared<SceneLoader>(SCHOOLDAY_CONTENT_DIR, TestWorld::Registry()));
        // The loader's list has to be empty; comparing it with an empty vector prints its entries
        // when it is not.
        ASSERT_EQ(world.LoadSceneJson(scene, "JobsTest"), std::vector<std::string>{});
        world.Step();
    }
    // The scene provides everything its jobs reach: playing them logs no error.
    void TearDown() override {
        for (const auto& line : engine::Log::Peek())
            EXPECT_NE(line.level, engine::LogLevel::Error) << line.message;
    }
    Ref<GameObject> Find(const std::string& path) { return world.Find(path); }
    // She is placed straight on the zone's position rather than walked there. The steps that
    // follow give the zone time to notice her, so callers can check the button right afterwards.
    void WalkTo(const std::string& zone) {
        Find("/Girl")->transform().SetPosition(Find(zone)->transform().position());
        world.Step(2);
    }
    // A failed ASSERT leaves just this helper, not the calling test, so the test goes on and its
    // own later checks may fail as well.
    void Press(const std::string& button) {
        std::string why;
        ASSERT_TRUE(world.Press(button, &why)) << why;
    }
};

}  // namespace

TEST_F(JobsSceneTest, PickUpThenPlacementPlayedThroughTheHudButton) {
    Ref<GameObject> button = Find("/Canvas/PickUpButton");
    Ref<GameObject> bag = Find("/Bag");
    Ref<GameObject> copy = Find("/Girl/RightHand/Bag");
    Ref<GameObject> pickZone = Find("/BagZone");
    Ref<GameObject> placeZone = Find("/PlaceZone");
    auto pc = Find("/Girl")->GetComponent<PlayerController>();
    auto anim = Find("/Girl")->GetComponent<Animator>();
    auto arrow = Find("/Girl/Arrow")->GetComponent<Pointer>();
    ASSERT_TRUE(pc && anim && arrow);
    EXPECT_FALSE(button->activeSelf());

    WalkTo("/BagZone");
    ASSERT_TRUE(button->activeSelf()) << "the button shows on entering the zone";
    // The swap is timed on the state being left when the button goes down.
    const double half = anim->GetCurrentAnimatorStateInfo(0).length / 2.0;
    Press("/Canvas/PickUpButton");
    EXPECT_TRUE(placeZone->activeSelf());
    EXPECT_TRUE(placeZone->GetComponent<MiniMapMarker>()->isActive);
    EXPECT_EQ(arrow->point, Ref<Transform>(placeZone->transform()));
    EXPECT_FALSE(copy->activeSelf());
    // The two checks lie 0.05 s on either side of the half length: still hidden at half - 0.05,
    // shown at half + 0.05.
    world.Advance(half - 0.05);
    EXPECT_FALSE(copy->activeSelf());
    world.Advance(0.1);
    EXPECT_TRUE(copy->activeSelf()) << "in the hand half the state's length after the press";
    EXPECT_FALSE(bag->activeSelf());
    world.Advance(1.0);
    EXPECT_FALSE(pickZone->activeSelf()) << "the zone just used is retired";

    // The place zone takes the bag from the hand to its anchor.
    world.Advance(1.0);
    WalkTo("/PlaceZone");
    ASSERT_TRUE(button->activeSelf());
    Press("/Canvas/PickUpButton");
    world.Advance(3.0);
    EXPECT_TRUE(bag->activeSelf());
    EXPECT_FALSE(copy->activeSelf());
    // Child 0 of the place zone is its anchor, and the bag has to end there rather than at the
    // zone's own centre.
    EXPECT_NEAR(glm::distance(bag->transform().position(), placeZone->transform().GetChild(0).position()), 0.0f,
                1e-3f);
}

TEST_F(JobsSceneTest, ThreePressesOfTheRunButtonShowFastSlowFast) {
    auto image = Find("/Canvas/RunButton")->GetComponent<Image>();
    ASSERT_TRUE(image);
    // Two presses show both sprites; the third proves that the button goes back to the first one
    // instead of stopping at the second.
    for (const char* expected : {"runfast", "runslow", "runfast"}) {
        Press("/Canvas/RunButton");
        EXPECT_EQ(image->sprite, expected);
    }
}

TEST_F(JobsSceneTest, TrailOfThreeWaypointsWalkedInOrderEndsWithThePlayerArrowOnTheGoal) {
    auto trailArrow = Find("/TrailArrow")->GetComponent<Pointer>();
    auto playerArrow = Find("/Girl/Arrow")->GetComponent<Pointer>();
    ASSERT_TRUE(trailArrow && playerArrow);
    const std::vector<std::string> waypoints = {"/Trail/Waypoint1", "/Trail/Waypoint2", "/Trail/Waypoint3"};
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        SCOPED_TRACE(waypoints[i]);
        Ref<GameObject> wp = Find(waypoints[i]);
        // Checked before walking on, so from the second pass it tests the retargeting done by the
        // waypoint just reached: after Waypoint1 is hidden, the arrow has to aim at Waypoint2.
        EXPECT_EQ(trailArrow->point, Ref<Transform>(wp->transform())) << "aims at the next waypoint ahead";
        WalkTo(waypoints[i]);
        EXPECT_FALSE(wp->activeSelf());
    }
    Ref<Transform> goal = &Find("/Goal")->transform();
    EXPECT_EQ(trailArrow->point, goal);
    EXPECT_FALSE(Find("/Trail")->GetComponent<PathParticlePointer>()->isActiveAndEnabled());
    EXPECT_EQ(playerArrow->point, goal);
}

TEST_F(JobsSceneTest, DropIntoTheTrolleyFallsForTwoAndAHalfSecondsThenACopyLiesInIt) {
    Ref<GameObject> tab = Find("/Tab");
    Ref<Transform> items = &Find("/Trolley/Items")->transform();
    WalkTo("/DropZone");
    ASSERT_TRUE(Find("/Canvas/PickUpButton")->activeSelf());
    Press("/Canvas/PickUpButton");
    // The exact moment of release need not be known. If the tablet leaves the hand at most 2.0 s
    // after the press and falls for 2.5 s, it is gone at 4.5 s, where the next checks stand.
    world.Advance(2.0);
    ASSERT_TRUE(tab->activeSelf()) << "the tablet is out of the hand and falling";
    EXPECT_EQ(items->childCount(), 0);
    world.Advance(2.5);
    EXPECT_FALSE(tab->activeSelf());
    ASSERT_EQ(items->childCount(), 1);
    EXPECT_EQ(items->GetChild(0).gameObject().name, "Tab");
    EXPECT_TRUE(items->GetChild(0).gameObject().activeInHierarchy());
}

TEST_F(JobsSceneTest, PuttingOutTheFireSpraysForThreeSeconds) {
    Ref<GameObject> spray = Find("/Girl/RightHand/FireExtinguisher/Spray");
    ASSERT_TRUE(spray);
    WalkTo("/FireZone");
    ASSERT_TRUE(Find("/Canvas/PickUpButton")->activeSelf());
    Press("/Canvas/PickUpButton");
    // With a spray time of 3 s, the checks fall at 2.9 s and 3.1 s after the press.
    world.Advance(2.9);
    EXPECT_TRUE(spray->activeSelf());
    world.Advance(0.2);
    EXPECT_FALSE(spray->activeSelf());
}

TEST_F(JobsSceneTest, DiggingAtTheIceBlockClearsItAndBringsTheShovelButtonBack) {
    Ref<GameObject> ice = Find("/Ice");
    Ref<GameObject> button = Find("/Canvas/ShovelButton");
    WalkTo("/DigSpot");
    // The shovel has to know the ice block before the button goes down, so the contact is checked
    // first; a failure here explains a dig that clears nothing.
    EXPECT_EQ(Find("/Girl/Shovel")->GetComponent<Shovel>()->touchedIce(), ice);
    Press("/Canvas/ShovelButton");
    EXPECT_FALSE(button->activeSelf());
    world.Advance(4.0);
    // Passes both when the reference has become null and when the object still exists but is
    // inactive.
    EXPECT_FALSE(ice && ice->activeInHierarchy()) << "the ice is dug away";
    EXPECT_TRUE(button->activeSelf());
}

TEST_F(JobsSceneTest, TheAnimationZoneTakesThePressAndHidesTheButton) {
    Ref<GameObject> button = Find("/Canvas/PickUpButton");
    WalkTo("/AnimationZone");
    ASSERT_TRUE(button->activeSelf());
    EXPECT_EQ(Find("/Girl")->GetComponent<PlayerController>()->jobtype(), PlayerController::JOBTYPE::PLAY_ANIMATION);
    Press("/Canvas/PickUpButton");
    EXPECT_FALSE(button->activeSelf());
    // Nothing is expected afterwards: the two seconds let the animation job run on, so that an
    // error it logs is still caught by TearDown.
    world.Advance(2.0);
}
