/*
 * Plays a small cut-scene against a real world and checks how the player switches objects, moves
 * the camera and lets go of both at the end or when disabled. SetUp parses the scene and
 * subscribes to the stop event; tests then call Play() and advance to chosen moments. A separate
 * test parses faulty data to see which entries survive and what is logged.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/kits/CinematicCameraController.h"
#include "engine/kits/TimelineAsset.h"
#include "engine/kits/TimelinePlayer.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Has no behaviour of its own; it serves as the owner that the stop subscription is tied to.
struct Listener : Behaviour {};

// A three-second cut-scene: the camera pans over two seconds, the bus shows from
// 1 s to 2 s, the sign for the whole scene and goes back to how it was afterwards.
const char* kCutScene = R"({
  "duration": 3,
  "camera": [ { "time": 2, "position": [10, 0, 0], "rotation": [0, 90, 0] },
              { "time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0] } ],
  "activation": [ { "object": "/Bus", "start": 1, "end": 2 },
                  { "object": "/Sign", "start": 0, "end": 3, "after": "revert" } ]
})";

// Members are built in declaration order, so cinematic must stay above camera, which refers to its
// transform.
struct TimelinePlayerTest : ::testing::Test {
    TestWorld world;
    GameObject& bus = world.Create("Bus");
    GameObject& sign = world.Create("Sign");
    TimelinePlayer& director = world.CreateWith<TimelinePlayer>("Director");
    CinematicCameraController& cinematic = world.CreateWith<CinematicCameraController>("Camera");
    Listener& listener = world.CreateWith<Listener>("Listener");
    Transform& camera = cinematic.transform();
    int stops = 0;

    void SetUp() override {
        // The sign starts hidden so that reverting is visible: the scene shows it, and afterwards
        // it must be hidden again.
        sign.SetActive(false);
        director.asset = TimelineAsset::Parse(nlohmann::json::parse(kCutScene), "pan", "pan.json");
        ASSERT_TRUE(director.asset);
        director.OnStopped(listener, [this](TimelinePlayer&) { ++stops; });
        camera.SetPosition({0, 5, -10});
    }
    // Game time since Play, to the frame.
    void RunTo(double t) { world.Advance(t - director.time()); }
};

}  // namespace

TEST_F(TimelinePlayerTest, ActivationTracksSwitchAtTheirTimesAndTheCameraIsHandedBackAtTheEnd) {
    director.Play();
    EXPECT_DOUBLE_EQ(director.duration(), 3.0);
    // Play() applies the tracks at once, before a frame has run.
    EXPECT_FALSE(bus.activeSelf());  // outside its stretch from the first moment
    EXPECT_TRUE(sign.activeSelf());

    RunTo(0.5);
    EXPECT_FALSE(bus.activeSelf());
    RunTo(1.2);
    EXPECT_TRUE(bus.activeSelf());
    EXPECT_TRUE(cinematic.controlling());
    // The keys are listed out of time order, yet the pan runs from 0 s to 2 s: at 1.2 s it is 60%
    // done, giving x = 6 and a yaw of 54 degrees. One frame moves x by about 0.083 and the yaw by
    // 0.75 degrees, which the tolerances allow for.
    EXPECT_NEAR(camera.position().x, 6.0f, 0.1f);
    EXPECT_NEAR(camera.eulerAngles().y, 54.0f, 1.0f);
    RunTo(2.5);
    EXPECT_FALSE(bus.activeSelf());
    EXPECT_NEAR(camera.position().x, 10.0f, 1e-4f);  // holds the last key

    // This takes the clock from 2.5 s to about 3.1 s, past the duration of 3.
    world.Advance(0.6);
    EXPECT_EQ(director.state(), TimelinePlayer::State::Stopped);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(sign.activeSelf());  // reverted
    EXPECT_FALSE(bus.activeSelf());   // left as the timeline last set it
    EXPECT_FALSE(cinematic.controlling());
    camera.SetPosition({1, 2, 3});   // the follow camera's turn
    // If the cinematic controller still drove the camera, these frames would overwrite the
    // position just set.
    world.Step(5);
    EXPECT_EQ(camera.position(), glm::vec3(1, 2, 3));
}

TEST_F(TimelinePlayerTest, DisablingThePlayerStopsItAndLetsGoOfTheCamera) {
    director.Play();
    RunTo(1.5);
    ASSERT_TRUE(cinematic.controlling());
    director.SetEnabled(false);  // the cut-scene ends a second early
    EXPECT_EQ(director.state(), TimelinePlayer::State::Stopped);
    EXPECT_EQ(stops, 1);
    // At 1.5 s the bus is within its stretch, and stopping early leaves it shown.
    EXPECT_TRUE(bus.activeSelf());
    // The player's state changes at once, but the camera's release is checked after a frame.
    world.Step();
    EXPECT_FALSE(cinematic.controlling());

    // Enabled again it plays from the start.
    director.SetEnabled(true);
    director.Play();
    EXPECT_DOUBLE_EQ(director.time(), 0.0);
    // Back at time 0 the bus is outside its stretch, so the restart hides it immediately.
    EXPECT_FALSE(bus.activeSelf());
    world.Step();
    EXPECT_TRUE(cinematic.controlling());
}

TEST(TimelineAsset, BadEntriesAreReportedWithFileAndFieldAndLeftOut) {
    TestWorld world;
    auto asset = TimelineAsset::Parse(nlohmann::json::parse(R"({
      "camera": [ { "time": 0, "position": [0, 1], "rotation": [0, 0, 0] },
                  { "time": 4, "position": [0, 1, 2], "rotation": [0, 0, 0] } ],
      "activation": [ { "object": "/A", "start": 1, "end": 2 },
                      { "object": "/B", "start": 3, "end": 2 },
                      { "object": "/C", "start": 0, "end": 1, "after": "sometimes" } ],
      "animation": [ { "object": "/Tina", "time": 1, "bool": "sitting" },
                     { "object": "/Tina", "time": 2, "trigger": "wave" } ]
    })"),
                                      "bad", "timelines/bad.json");
    // Bad entries don't fail the whole asset; they are dropped one by one, and the good ones are
    // kept.
    ASSERT_TRUE(asset);
    EXPECT_TRUE(world.ErrorLogged("timelines/bad.json: camera[0].position: expected three numbers"));
    EXPECT_TRUE(world.ErrorLogged("timelines/bad.json: activation[1].end: a stretch needs 0 <= start < end"));
    EXPECT_TRUE(world.ErrorLogged("timelines/bad.json: activation[2].after: 'sometimes' is not one of"));
    EXPECT_TRUE(world.ErrorLogged("timelines/bad.json: animation[0].value: missing"));
    EXPECT_EQ(asset->camera.size(), 1u);
    ASSERT_EQ(asset->activations.size(), 1u);
    EXPECT_EQ(asset->activations[0].object, "/A");
    ASSERT_EQ(asset->animations.size(), 1u);
    EXPECT_EQ(asset->animations[0].parameter, "wave");
    // The surviving camera key at 4 s is the latest time; the kept stretch and trigger both end at
    // 2 s.
    EXPECT_DOUBLE_EQ(asset->duration, 4.0);  // up to the last key without a "duration"

    // A root that isn't an object yields no asset at all, unlike a bad entry.
    EXPECT_FALSE(TimelineAsset::Parse(nlohmann::json::array(), "list", "timelines/list.json"));
    EXPECT_FALSE(TimelineAsset::Load("no_such_timeline"));
    EXPECT_TRUE(world.ErrorLogged("Timeline 'no_such_timeline' not found"));
}
