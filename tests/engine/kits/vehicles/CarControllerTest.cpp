/*
 * Drives a car in a simulated world and reads the result off its rigid body and transform. The
 * fixture lays a road, drops a 1000 kg car just above it and lets it settle. The tests then give
 * an input (set directly, by queued key or by joystick), advance the clock and check speed,
 * heading and position. An input stays in force until it is replaced, so one call covers several
 * advances. Reported speed is in km/h while the body's velocity is in m/s, hence the factor 3.6.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/kits/CarController.h"
#include "engine/kits/Joystick.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

class CarTest : public ::testing::Test {
protected:
    TestWorld world;
    GameObject& floor = world.Create("Road");
    GameObject& carObject = world.Create("Car");
    Rigidbody* body = nullptr;
    CarController* car = nullptr;

    void SetUp() override {
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {400, 1, 400};
        // The road's top is at -0.5 + 0.5 = 0 and the car's box reaches 0.5 below its centre, so
        // it starts 0.01 clear of the road instead of overlapping it.
        carObject.transform().SetPosition({0, 0.51f, 0});
        carObject.AddComponent<BoxCollider>().size = {2, 1, 4};
        body = &carObject.AddComponent<Rigidbody>();
        body->mass = 1000.0f;
        // Yaw stays free, so the car can steer but cannot pitch or roll over.
        body->SetConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
        car = &carObject.AddComponent<CarController>();
        world.Advance(0.3);  // settle on the road
    }
    float Heading() const { return carObject.transform().eulerAngles().y; }
};

TEST_F(CarTest, ThrottleAcceleratesUpToTopSpeedAndSpeedIsReportedInKmh) {
    car->SetInput({0, 1});
    world.Advance(1.0);
    // 6 m/s² for about a second, ground friction not eating into it.
    EXPECT_GT(car->speed(), 0.8f * car->acceleration * 3.6f);
    // The car still faces +Z, so the dot product is its forward speed.
    EXPECT_NEAR(car->speed(), glm::dot(body->velocity(), glm::vec3(0, 0, 1)) * 3.6f, 0.01f);
    EXPECT_GT(carObject.transform().position().z, 2.0f);
    EXPECT_NEAR(carObject.transform().position().x, 0.0f, 0.05f);  // no steer, straight on

    world.Advance(6.0);
    EXPECT_NEAR(car->speed(), car->maxSpeed, 0.5f);

    car->SetInput({0, -1});  // braking first, not reversing at once
    world.Advance(0.5);
    EXPECT_GT(car->speed(), 0.0f);
    EXPECT_LT(car->speed(), car->maxSpeed - 10.0f);
    world.Advance(4.0);
    EXPECT_LT(car->speed(), 0.0f);
    EXPECT_GE(car->speed(), -car->maxReverseSpeed - 0.5f);
}

TEST_F(CarTest, SteerTurnsOnlyARollingCarAndReverseTurnsTheOtherWay) {
    car->SetInput({1, 0});
    world.Advance(1.0);
    EXPECT_NEAR(Heading(), 0.0f, 0.5f) << "a standing car does not turn on the spot";

    car->SetInput({1, 1});
    world.Advance(1.5);
    const float turned = Heading();
    EXPECT_GT(turned, 20.0f);  // steering right turns towards +X
    EXPECT_GT(carObject.transform().position().x, 0.3f);
    // The car goes where it points: the sideways slide is taken away.
    const glm::vec3 v = body->velocity();
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(v.x, 0, v.z)), carObject.transform().forward()), 0.98f);

    // Starting out in reverse saves the half second from being spent on braking; the same right
    // steer must now lower the heading.
    car->SetSpeed(-10.0f);
    car->SetInput({1, -1});
    world.Advance(0.5);
    EXPECT_LT(Heading(), turned);
}

TEST_F(CarTest, DisabledCarIgnoresInputAndBrakesToRest) {
    car->SetInput({0, 1});
    world.Advance(3.0);
    ASSERT_GT(car->speed(), 30.0f);
    car->SetEnabled(false);
    world.Advance(0.2);
    // After 0.2 s the car must still be rolling: disabling brakes it and does not stop it dead.
    const float braking = car->speed();
    EXPECT_GT(braking, 0.0f);
    EXPECT_LT(braking, 60.0f);
    world.Advance(3.0);
    EXPECT_NEAR(car->speed(), 0.0f, 0.05f);
    const glm::vec3 restedAt = carObject.transform().position();
    world.Advance(1.0);  // input is still there, but nobody drives
    EXPECT_NEAR(glm::distance(carObject.transform().position(), restedAt), 0.0f, 0.01f);

    car->SetEnabled(true);  // handed back: it drives again
    world.Advance(1.0);
    EXPECT_GT(car->speed(), 10.0f);
}

TEST_F(CarTest, KeysDriveItAndAWallStopsIt) {
    GameObject& wall = world.Create("Wall");
    wall.transform().SetPosition({0, 1, 12});
    wall.AddComponent<BoxCollider>().size = {20, 2, 1};
    Input::Queue(InputEvent::KeyDown(Key::W));
    world.Advance(5.0);
    // The wall's near face is at z = 11.5 and the car reaches 2 ahead of its centre, so contact is
    // at 9.5; the limit of 9.6 leaves 0.1 for the solver.
    EXPECT_LT(carObject.transform().position().z, 12.0f - 2.4f);
    EXPECT_NEAR(car->speed(), 0.0f, 1.0f) << "the wall's stop is kept, not driven through";
    Input::Queue(InputEvent::KeyUp(Key::W));
}

// Boarding switches the on-screen stick off; a hold (the console's "joystick X Y") still drives.
TEST_F(CarTest, HeldJoystickSteersTheCarWhileTheStickItselfIsOff) {
    Joystick& stick = world.CreateWith<Joystick>("New_joystick");
    stick.SetEnabled(false);
    car->joystick = stick;
    stick.Hold({0.5f, 1.0f});
    world.Advance(2.0);
    EXPECT_GT(car->speed(), 20.0f);
    EXPECT_GT(Heading(), 10.0f);
    stick.ReleaseHold();
    world.Advance(0.5);
    // With the hold gone and the stick still disabled, the car must read exactly zero, not the
    // last held value.
    EXPECT_EQ(car->lastInput(), glm::vec2(0.0f));
}

TEST(CarController, WithoutARigidBodyLogsOnceAndDoesNothing) {
    TestWorld world;
    CarController& car = world.CreateWith<CarController>("Car");
    car.SetInput({0, 1});
    world.Step(5);
    // Five steps run without a body, so a count of one shows that the error is not repeated per
    // frame.
    EXPECT_TRUE(world.ErrorLogged("CarController on '/Car' has no rigid body to drive"));
    EXPECT_EQ(world.ErrorCount(), 1);
    EXPECT_EQ(car.speed(), 0.0f);
}

}  // namespace
