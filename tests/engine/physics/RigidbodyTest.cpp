/*
 * Checks how rigid bodies move over simulated time: falling and landing, frozen axes, bodies added
 * and removed while running, transforms set by scripts, kinematic pushing and the force modes.
 * Each test builds a small scene with the fixture's helpers, lets time pass and compares
 * transforms or velocities. Comparisons are exact where nothing may change and carry a tolerance
 * where stepping or contacts leave small differences.
 */
#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;

TEST_F(PhysicsTest, DroppedBoxFallsAndLandsOnTheFloor) {
    Floor();
    GameObject& box = Falling("Box", {0, 5, 0});
    world.Advance(0.5);
    // Free fall: 5 - g t^2 / 2 (the first fixed step of 0.02 s lags a little).
    EXPECT_NEAR(box.transform().position().y, 5.0f - 0.5f * 9.81f * 0.25f, 0.15f);
    // Half a second of gravity gives about -4.9 m/s; the limit of -4 leaves room for the lag of
    // the fixed steps.
    EXPECT_LT(box.GetComponent<Rigidbody>()->velocity().y, -4.0f);
    // The drop from 5 to 0.5 takes a little under 1 s in total, so about 2 s remain for the box to
    // come to rest.
    world.Advance(2.5);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(glm::length(box.GetComponent<Rigidbody>()->velocity()), 0.0f, 0.05f);
    EXPECT_NEAR(box.transform().position().x, 0.0f, 0.01f);
}

struct FreezeCase {
    const char* name;
    RigidbodyConstraints constraints;
    bool xMoves;
    friend void PrintTo(const FreezeCase& c, std::ostream* os) { *os << c.name; }
};

class FreezeTest : public PhysicsTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FreezeTest, FrozenAxesStopAndStayStopped) {
    const FreezeCase& c = GetParam();
    GameObject& box = Falling("Box", {0, 10, 0});
    Rigidbody& rb = *box.GetComponent<Rigidbody>();
    rb.SetVelocity({3, 0, 0});
    // Lets the box pick up downward speed, nearly 3 m/s, so that freezing has something to cancel.
    world.Advance(0.3);
    rb.SetConstraints(c.constraints);
    // Read before any further step: SetConstraints itself must zero the speed along a frozen axis.
    // Both cases freeze y, so this needs no branch.
    EXPECT_EQ(rb.velocity().y, 0.0f) << c.name;
    const glm::vec3 frozenAt = box.transform().position();
    rb.SetVelocity({3, 5, 0});  // a push after freezing must not move a frozen axis either
    world.Advance(1.0);
    const glm::vec3 now = box.transform().position();
    EXPECT_NEAR(now.y, frozenAt.y, 1e-4f) << c.name;
    // With x free and no floor or other object to touch, 3 m/s for 1 s carries the box about 3 m.
    if (c.xMoves)
        EXPECT_NEAR(now.x - frozenAt.x, 3.0f, 0.1f) << c.name;
    else
        EXPECT_NEAR(now.x, frozenAt.x, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Physics, FreezeTest,
                         ::testing::Values(FreezeCase{"freeze all", RigidbodyConstraints::FreezeAll, false},
                                           FreezeCase{"freeze height only", RigidbodyConstraints::FreezePositionY,
                                                      true}));

TEST_F(PhysicsTest, BodyAddedAndRemovedAtRunTimeSwitchesTheColliderBetweenStaticAndFalling) {
    Floor();
    GameObject& crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
    world.Advance(0.5);
    EXPECT_EQ(crate.transform().position().y, 3.0f);  // static: stays in the air

    Rigidbody& rb = crate.AddComponent<Rigidbody>();
    // Free fall for 0.4 s covers roughly 0.78 m, taking the crate from 3 to about 2.2, below the
    // limit of 2.5.
    world.Advance(0.4);
    const float fallen = crate.transform().position().y;
    EXPECT_LT(fallen, 2.5f);
    EXPECT_TRUE(crate.GetComponent<BoxCollider>()->attachedRigidbody() == &rb);

    // The crate is still falling here. The exact comparison below means none of that speed may
    // survive the removal.
    Destroy(rb);
    world.Advance(0.5);
    EXPECT_EQ(crate.transform().position().y, fallen);  // static again, right where it was
    EXPECT_FALSE(crate.GetComponent<BoxCollider>()->attachedRigidbody());
    // ...and solid: another box dropped on it comes to rest on top.
    GameObject& top = Falling("Top", {0, fallen + 2, 0});
    world.Advance(2.0);
    // Two half heights of 0.5 lie between the centres, so the upper box rests exactly one unit
    // higher.
    EXPECT_NEAR(top.transform().position().y, fallen + 1.0f, 0.03f);
}

TEST_F(PhysicsTest, ScriptMovingABodysTransformTeleportsIt) {
    Floor();
    GameObject& box = Falling("Box", {0, 0.5f, 0});
    world.Advance(1.0);
    box.transform().SetPosition({5, 4, 0});
    // One frame only, so the box can have dropped very little from y = 4; a body that ignored the
    // new transform would be back near 0.5.
    world.Step();
    EXPECT_NEAR(box.transform().position().x, 5.0f, 1e-3f);
    EXPECT_GT(box.transform().position().y, 3.9f);  // from there it falls, not back to where Bullet had it
    // Falling 3.5 m takes about 0.85 s, which leaves over a second to settle on the floor.
    world.Advance(2.0);
    EXPECT_NEAR(box.transform().position().x, 5.0f, 1e-2f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    Floor();
    GameObject& pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1});
    pusher.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& ball = world.Create("Ball");
    ball.transform().SetPosition({0, 0.5f, 0});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    ball.AddComponent<Rigidbody>();
    world.Advance(0.5);
    // Sixty moves of 0.05 add up to 3 m and bring the pusher from -2 to 1. Its front face ends at
    // 1.5, so a ball of radius 0.5 must have its centre near 2 or beyond; 1.9 allows for slight
    // overlap.
    for (int i = 0; i < 60; ++i) {
        pusher.transform().Translate({0.05f, 0, 0}, true);
        world.Step();
    }
    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-4f);  // Bullet never moves a kinematic body itself
    EXPECT_GT(ball.transform().position().x, 1.9f);             // ahead of the pusher's front face
}

struct ForceCase {
    ForceMode mode;
    float expectedSpeed;  // after one 0.02 s step, for (4, 0, 0) on a 2 kg body
    friend void PrintTo(const ForceCase& c, std::ostream* os) { *os << "mode " << static_cast<int>(c.mode); }
};

class ForceTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceTest, AddForceHonoursItsMode) {
    GameObject& box = Falling("Box", {0, 0, 0});
    Rigidbody& rb = *box.GetComponent<Rigidbody>();
    // Leaves the push as the only thing that changes velocity, which is why y can be compared with
    // zero exactly.
    rb.useGravity = false;
    rb.mass = 2.0f;  // set after the body joined the world: counts at once
    rb.AddForce({4, 0, 0}, GetParam().mode);
    // Runs exactly one step of a known length. The expected speeds for Force and Acceleration
    // depend on that length.
    physics.FixedStep(0.02f);
    EXPECT_NEAR(rb.velocity().x, GetParam().expectedSpeed, 1e-4f);
    EXPECT_EQ(rb.velocity().y, 0.0f);
}

// Force divides by mass and scales with time: 4 / 2 * 0.02 = 0.04. Acceleration ignores mass: 4 *
// 0.02 = 0.08. Impulse divides by mass but ignores time: 2. VelocityChange ignores both: 4.
INSTANTIATE_TEST_SUITE_P(Physics, ForceTest,
                         ::testing::Values(ForceCase{ForceMode::Force, 4.0f / 2.0f * 0.02f},
                                           ForceCase{ForceMode::Acceleration, 4.0f * 0.02f},
                                           ForceCase{ForceMode::Impulse, 4.0f / 2.0f},
                                           ForceCase{ForceMode::VelocityChange, 4.0f}));
