/*
 * Drives a Joystick by hand and checks what a JoystickEvent on another object makes of it:
 * Animator floats and the Run flag, the stick's forward speed and a footsteps object. Push and
 * Release change the hold and then step the world once, so the getters read the state after that
 * frame. Run, Stop and SetEnabled act within the call, so their effects are read without a step.
 * The last test builds its own world, because the fixture gives its character an Animator.
 */
#include <gtest/gtest.h>

#include <vector>

#include "characters/JoystickEvent.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct JoystickEventTest : ::testing::Test {
    // Declared first because members are initialised in declaration order and the objects below
    // are created in this world.
    TestWorld world;
    Joystick& stick = world.CreateWith<Joystick>("New_joystick");
    GameObject& tina = world.Create("Tina");
    GameObject& steps = world.Create("Footsteps");
    Animator* anim = nullptr;
    JoystickEvent* walker = nullptr;

    void SetUp() override {
        // The y value of 3 is the walking speed; the tests expect 6 once Run has been called.
        stick.speed = {80.0f, 3.0f};
        stick.xAxisTransform = &tina.transform();
        stick.yAxisTransform = &tina.transform();
        steps.SetActive(false);
        anim = &tina.AddComponent<Animator>();
        anim->SetController("character");
        walker = &tina.AddComponent<JoystickEvent>();
        walker->stick = &stick;
        walker->Sound_Object = &steps;
        // The walker's fields are set before this first step, so it starts with its joystick and
        // footsteps known.
        world.Step();
    }

    void Push(glm::vec2 axes) {
        stick.Hold(axes);
        world.Step();
    }
    void Release() {
        stick.ReleaseHold();
        world.Step();
    }
    float Vertical() const { return anim->GetFloat("Vertical"); }
    float Horizontal() const { return anim->GetFloat("Horizontal"); }
};

}  // namespace

TEST_F(JoystickEventTest, WhileRunningBackIsWalkSpeedForwardIsRunSpeedAndTheBandBetweenKeepsIt) {
    walker->Run();
    ASSERT_FLOAT_EQ(stick.speed.y, 6.0f);
    struct Step {
        float y;
        float speed;  // the forward speed afterwards
    };
    // The rows form one sequence and their order matters: y = 0.05 expects 6 in the first row but
    // 3 in the third, because inside the band the speed depends on what came before.
    const std::vector<Step> steps = {
        {0.05f, 6.0f},   // in the band: unchanged
        {-0.5f, 3.0f},   // backwards: walking speed
        {0.05f, 3.0f},   // still unchanged, now at walking speed
        {-0.15f, 3.0f},  // in the band, close to the back threshold
        {0.5f, 6.0f},    // forward again: running speed
        {-0.19f, 6.0f},  // just inside the band
        {-0.2f, 3.0f},   // the back threshold itself
        {0.1f, 6.0f},    // the forward threshold itself
    };
    for (const Step& s : steps) {
        Push({0.25f, s.y});
        EXPECT_FLOAT_EQ(stick.speed.y, s.speed) << "y = " << s.y;
        EXPECT_FLOAT_EQ(Vertical(), s.y) << "y = " << s.y;
        EXPECT_FLOAT_EQ(Horizontal(), 0.25f);
        // The local vector named steps hides the fixture's footsteps object, hence the explicit
        // this.
        EXPECT_TRUE(this->steps.activeSelf()) << "y = " << s.y;
    }
}

TEST_F(JoystickEventTest, WalkingNeverChangesTheSpeedAndReleaseZeroesTheAxesAndSilencesSteps) {
    // 2.5 is neither the walking speed of 3 nor the running speed of 6, so writing either one
    // would show. The pushes below cover forward, back and the band between.
    stick.speed.y = 2.5f;  // the scene's value
    for (float y : {0.8f, -0.8f, 0.05f}) {
        Push({-0.4f, y});
        EXPECT_FLOAT_EQ(stick.speed.y, 2.5f);
        EXPECT_FLOAT_EQ(Vertical(), y);
        EXPECT_FLOAT_EQ(Horizontal(), -0.4f);
    }
    EXPECT_TRUE(steps.activeSelf());
    Release();
    EXPECT_FLOAT_EQ(Vertical(), 0.0f);
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
    EXPECT_FALSE(steps.activeSelf());
}

TEST_F(JoystickEventTest, RunTogglesSpeedAndBoolAndZeroesTheAxesEachTime) {
    Push({0.3f, 0.7f});
    walker->Run();
    EXPECT_FLOAT_EQ(stick.speed.y, 6.0f);
    EXPECT_TRUE(anim->GetBool("Run"));
    EXPECT_FLOAT_EQ(Vertical(), 0.0f);
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
    // Pushed again so that the axes are not zero already when the second Run has to clear them.
    Push({0.3f, 0.7f});
    walker->Run();
    EXPECT_FLOAT_EQ(stick.speed.y, 3.0f);
    EXPECT_FALSE(anim->GetBool("Run"));
    EXPECT_FLOAT_EQ(Vertical(), 0.0f);
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
}

TEST_F(JoystickEventTest, StopEndsRunningButKeepsTheSpeedSoTheNextRunStartsRunningAgain) {
    walker->Run();
    Push({0.0f, 1.0f});
    walker->Stop();
    EXPECT_FALSE(anim->GetBool("Run"));
    EXPECT_FLOAT_EQ(Vertical(), 0.0f);
    EXPECT_FLOAT_EQ(stick.speed.y, 6.0f);
    // "Run" is the only running flag: after Stop the toggle starts running, not walking.
    walker->Run();
    EXPECT_TRUE(anim->GetBool("Run"));
    EXPECT_FLOAT_EQ(stick.speed.y, 6.0f);
}

TEST_F(JoystickEventTest, DisabledItZeroesTheAxesOnceAndHearsNothingUntilEnabledAgain) {
    walker->Run();
    Push({0.5f, 0.5f});
    walker->SetEnabled(false);
    // Read with no step in between: disabling itself has to clear the axes.
    EXPECT_FLOAT_EQ(Vertical(), 0.0f);
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);

    // At -0.9 this lies well past the back threshold of -0.2, so a listener that still heard it
    // would drop the speed to 3.
    Push({0.2f, -0.9f});
    EXPECT_FLOAT_EQ(Vertical(), 0.0f);
    EXPECT_FLOAT_EQ(stick.speed.y, 6.0f);  // not dropped to walking speed
    Release();
    EXPECT_TRUE(steps.activeSelf());  // the release was not heard either

    walker->SetEnabled(true);
    // The same push as the one ignored above, now heard: the axis follows and the speed falls to
    // walking.
    Push({0.2f, -0.9f});
    EXPECT_FLOAT_EQ(Vertical(), -0.9f);
    EXPECT_FLOAT_EQ(stick.speed.y, 3.0f);
}

TEST_F(JoystickEventTest, AnotherJoysticksEventsAreIgnored) {
    Joystick& car = world.CreateWith<Joystick>("CarStick");
    car.Hold({1.0f, 1.0f});
    world.Step();
    EXPECT_FLOAT_EQ(Vertical(), 0.0f);
    EXPECT_FALSE(steps.activeSelf());
    Push({0.0f, 0.6f});
    // The other direction: a foreign release must not clear the axes or silence the steps while
    // the walker's own stick is held.
    car.ReleaseHold();
    world.Step(2);
    EXPECT_FLOAT_EQ(Vertical(), 0.6f);
    EXPECT_TRUE(steps.activeSelf());
}

TEST(JoystickEventWithoutAnimator, ReleaseStillSilencesTheFootsteps) {
    TestWorld world;
    Joystick& stick = world.CreateWith<Joystick>("New_joystick");
    GameObject& steps = world.Create("Footsteps");
    auto& walker = world.CreateWith<JoystickEvent>("Statue");
    walker.stick = &stick;
    walker.Sound_Object = &steps;
    world.Step();
    // The missing Animator is reported, yet the component goes on serving the footsteps, as the
    // hold and release below show.
    EXPECT_TRUE(world.ErrorLogged("no Animator on '/Statue'"));
    stick.Hold({0.0f, 1.0f});
    world.Step();
    EXPECT_TRUE(steps.activeSelf());
    stick.ReleaseHold();
    world.Step();
    EXPECT_FALSE(steps.activeSelf());
}
