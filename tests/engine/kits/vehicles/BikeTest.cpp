/*
 * Rides a bike through its input, speed and position, and checks the rider's hand pose and the
 * follow camera along the way. The bike drives when a rider sits under its frame and active
 * control is on, so tests call Mount() before expecting motion. Input set once stays in force over
 * the following frames. Speed is reported in km/h and is negative when reversing.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/kits/BikeCamera.h"
#include "engine/kits/BikeController.h"
#include "engine/kits/BikeRiderAnimation.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A bike with a frame (child 0) and a rider who can be seated on it, as mounting does.
class BikeTest : public ::testing::Test {
protected:
    TestWorld world;
    GameObject& bikeObject = world.Create("Bike");
    GameObject& frame = world.Create("Frame", &bikeObject);
    BikeController& bike = bikeObject.AddComponent<BikeController>();
    GameObject& rider = world.Create("Rider");
    BikeRiderAnimation& pose = rider.AddComponent<BikeRiderAnimation>();

    void SetUp() override { pose.SetEnabled(false); }
    // Seats the rider by parenting it to the frame, then turns on the pose, the bike and active
    // control.
    void Mount() {
        rider.transform().SetParent(&frame.transform());
        pose.ikActive = true;
        pose.SetEnabled(true);
        bike.SetEnabled(true);
        bike.activeControl = true;
    }
    // Leaves the bike enabled and under active control, so the missing rider alone must end the
    // drive.
    void Dismount() {
        rider.transform().SetParent(nullptr);
        pose.ikActive = false;
        pose.SetEnabled(false);
    }
    float Z() const { return bikeObject.transform().position().z; }
};

TEST_F(BikeTest, MovesOnlyUnderActiveControlWithARiderAboard) {
    bike.SetInput({0, 1});
    struct Case {
        const char* what;
        bool seated, active;
    };
    for (const Case c : {Case{"nobody aboard", false, true}, Case{"rider aboard, no active control", true, false}}) {
        if (c.seated) Mount();
        // Must come after Mount(), which turns active control on and would undo the second case.
        bike.activeControl = c.active;
        const float before = Z();
        world.Advance(1.0);
        EXPECT_EQ(bike.speed(), 0.0f) << c.what;
        EXPECT_EQ(Z(), before) << c.what;
    }
    // The rider is still seated from the second case, so this flag is the last thing needed to
    // drive.
    bike.activeControl = true;
    world.Advance(1.0);
    EXPECT_NEAR(bike.speed(), bike.acceleration * 3.6f, 1.0f);  // km/h after a second
    EXPECT_GT(Z(), 1.5f);
    EXPECT_TRUE(BikeController::ridden == &bike);
}

TEST_F(BikeTest, SteersWhileRollingAndRollsToRestWhenTheRiderGetsOff) {
    Mount();
    bike.SetInput({-1, 1});
    world.Advance(1.0);
    EXPECT_LT(bikeObject.transform().forward().x, -0.3f);  // turned left
    EXPECT_LT(bikeObject.transform().position().x, -0.2f);

    Dismount();  // the flags stay on, as leaving the bike leaves them
    // The bike coasts rather than stopping dead: it still rolls after half a second and is at rest
    // five seconds later.
    world.Advance(0.5);
    EXPECT_GT(bike.speed(), 0.0f);
    world.Advance(5.0);
    EXPECT_EQ(bike.speed(), 0.0f);
    const glm::vec3 parked = bikeObject.transform().position();
    world.Advance(1.0);
    // An exact comparison, so a parked bike may not creep at all, even with the steering and
    // throttle input still set.
    EXPECT_EQ(bikeObject.transform().position(), parked);
}

TEST_F(BikeTest, BackwardsSpeedIsNegativeAndADisabledBikeStops) {
    Mount();
    bike.SetInput({0, -1});
    world.Advance(1.0);
    EXPECT_LT(bike.speed(), 0.0f);
    EXPECT_GE(bike.speed(), -bike.maxReverseSpeed);
    EXPECT_LT(Z(), 0.0f);
    bike.SetEnabled(false);
    // Disabling clears the speed at once, without a frame in between.
    EXPECT_EQ(bike.speed(), 0.0f);
}

TEST_F(BikeTest, RiderHoldsTheGripsOnlyWhileIkIsActive) {
    Animator& animator = rider.AddComponent<Animator>();
    GameObject& grip = world.Create("LeftGrip", &frame);
    grip.transform().SetLocalPosition({-0.4f, 1.0f, 0.6f});
    bike.leftHandTarget = grip.transform();
    Mount();
    // Moved after mounting, so the grip has to be read in world space: 5 - 0.4 gives the x of 4.6
    // below.
    bikeObject.transform().SetPosition({5, 0, 0});

    pose.OnAnimatorIK(0);
    EXPECT_EQ(animator.GetIKPosition(AvatarIKGoal::LeftHand), glm::vec3(4.6f, 1.0f, 0.6f));
    EXPECT_EQ(animator.GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_EQ(animator.GetIKPositionWeight(AvatarIKGoal::RightHand), 0.0f) << "the bike has no right grip";

    // Cleared by hand first, so a pose that still wrote while inactive would raise it again.
    animator.SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.0f);
    pose.ikActive = false;
    pose.OnAnimatorIK(0);
    EXPECT_EQ(animator.GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
}

TEST_F(BikeTest, BikeCameraFollowsTheRiddenBikeFromBehindWhileEnabled) {
    GameObject& cameraObject = world.Create("PlayerCamera");
    BikeCamera& camera = cameraObject.AddComponent<BikeCamera>();
    Mount();
    bikeObject.transform().SetEulerAngles({0, 90, 0});  // facing +X
    world.Step();
    // The bike faces +X, so behind is a smaller x. Subtracting the negative height raises the
    // point above the bike.
    const glm::vec3 behind = bikeObject.transform().position() - glm::vec3(camera.distance, -camera.height, 0);
    EXPECT_NEAR(glm::distance(cameraObject.transform().position(), behind), 0.0f, 0.05f);
    EXPECT_GT(cameraObject.transform().forward().x, 0.9f);  // looking at the bike

    bike.SetInput({0, 1});
    world.Advance(2.0);
    const glm::vec3 bikeAt = bikeObject.transform().position();
    EXPECT_GT(bikeAt.x, 5.0f);
    // The camera may lag, but it must trail the bike by at least half its set distance.
    EXPECT_LT(cameraObject.transform().position().x, bikeAt.x - 0.5f * camera.distance);

    camera.SetEnabled(false);
    const glm::vec3 left = cameraObject.transform().position();
    // The throttle is still on, so a camera that kept following would move during this second.
    world.Advance(1.0);
    EXPECT_EQ(cameraObject.transform().position(), left);
}

}  // namespace
