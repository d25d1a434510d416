#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;

TEST_F(PhysicsTest, MoveSlidesAlongAWallAndReportsGroundedOnTheFloor) {
    Floor();
    Box("Wall", {0, 1.5f, 1.5f}, {20, 3, 1});  // face at z = 1
    CharacterController& walker = Walker("Walker", {0, 0, 0});
    walker.useGravity = true;
    // She carries a box in front of her: her own hierarchy is never in her way.
    Box("Carried", {0, 1, 0.6f}, {0.5f, 0.5f, 0.5f}, false, &walker.gameObject());
    world.Step();

    Walk(walker, {0.05f, 0, 0.05f}, 60);  // diagonally into the wall
    const glm::vec3 p = walker.transform().position();
    EXPECT_NEAR(p.x, 3.0f, 0.01f);  // the along-wall part is kept whole
    EXPECT_LE(p.z, 1.0f - walker.radius + 1e-3f);
    EXPECT_GT(p.z, 1.0f - walker.radius - 0.05f);
    EXPECT_NEAR(p.y, 0.0f, 0.03f);
    EXPECT_TRUE(walker.isGrounded());
    EXPECT_TRUE(walker.collisionFlags() & CollisionSides);
}

TEST_F(PhysicsTest, FallsUnderGravityUntilItLands) {
    Floor();
    CharacterController& walker = Walker("Walker", {0, 2, 0});
    walker.useGravity = true;
    Walk(walker, {0, 0, 0}, 1);
    EXPECT_FALSE(walker.isGrounded());
    Walk(walker, {0, 0, 0}, 60);
    EXPECT_TRUE(walker.isGrounded());
    EXPECT_NEAR(walker.transform().position().y, 0.0f, 0.03f);
    EXPECT_EQ(walker.fallSpeed(), 0.0f);
    const float x0 = walker.transform().position().x;
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(walker.SimpleMove({3, 0, 0}));  // always under gravity, and on the ground
        world.Step();
    }
    EXPECT_NEAR(walker.transform().position().x - x0, 3.0f * 30 / 60.0f, 1e-3f);  // speed times the frames' time

    // Without gravity a move goes exactly where it is told, and nothing below is touched.
    walker.useGravity = false;
    const float before = walker.transform().position().y;
    EXPECT_EQ(walker.Move({0, 0.5f, 0}), CollisionNone);
    EXPECT_NEAR(walker.transform().position().y, before + 0.5f, 1e-4f);
    EXPECT_FALSE(walker.isGrounded());
}

struct StepCase {
    float height;
    bool climbs;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << "step of " << c.height; }
};

class StepTest : public PhysicsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, ClimbsStepsUpToStepOffsetOnly) {
    const StepCase c = GetParam();
    Floor();
    Box("Step", {3, c.height / 2, 0}, {2, c.height, 4});  // front face at x = 2
    CharacterController& walker = Walker("Walker", {0, 0, 0});
    walker.useGravity = true;
    walker.stepOffset = 0.3f;
    Walk(walker, {0, 0, 0}, 5);
    Walk(walker, {0.05f, 0, 0}, 60);
    const glm::vec3 p = walker.transform().position();
    if (c.climbs) {
        EXPECT_NEAR(p.y, c.height, 0.03f) << "step of " << c.height;
        EXPECT_GT(p.x, 2.5f);
    } else {
        EXPECT_NEAR(p.y, 0.0f, 0.03f) << "step of " << c.height;
        EXPECT_LT(p.x, 2.0f - walker.radius + 1e-3f);
    }
    EXPECT_TRUE(walker.isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Physics, StepTest, ::testing::Values(StepCase{0.2f, true}, StepCase{0.6f, false}));

TEST_F(PhysicsTest, SteepSlopeIsAWall) {
    Floor();
    GameObject& ramp = Box("Ramp", {4, 0, 0}, {6, 0.2f, 4});
    ramp.transform().SetEulerAngles({0, 0, 60});  // rising towards +x at 60 degrees
    CharacterController& walker = Walker("Walker", {0, 0, 0});
    walker.useGravity = true;
    Walk(walker, {0.05f, 0, 0}, 110);
    EXPECT_LT(walker.transform().position().y, 0.3f);
    EXPECT_LT(walker.transform().position().x, 4.0f);

    ramp.transform().SetEulerAngles({0, 0, 20});  // gentle: walked up
    walker.transform().SetPosition({0, 0, 0});
    Walk(walker, {0.05f, 0, 0}, 110);  // to x = 5.5, where the ramp is about 0.65 high
    EXPECT_NEAR(walker.transform().position().x, 5.5f, 0.05f);
    EXPECT_GT(walker.transform().position().y, 0.5f);
    EXPECT_TRUE(walker.isGrounded());
}

TEST_F(PhysicsTest, MoverPutIntoACrateIsPushedOutByItsNextMove) {
    Floor();
    Box("Crate", {0, 1, 1}, {2, 2, 2});  // face at z = 0
    CharacterController& walker = Walker("Walker", {0, 0, 0});
    world.Step(2);
    walker.Move({0, 0, 0});
    EXPECT_LE(walker.transform().position().z, -walker.radius + 1e-3f);
    EXPECT_NEAR(walker.transform().position().y, 0.0f, 0.05f);
}

TEST_F(PhysicsTest, ResizedMoverMovesWithItsNewCapsuleAtOnce) {
    Floor();
    Box("Wall", {0, 1.5f, 1.5f}, {20, 3, 1});  // face at z = 1
    CharacterController& walker = Walker("Walker", {0, 0, 0});
    world.Step(2);
    walker.radius = 1.2f;  // pushing a trolley: a much wider capsule, now overlapping the wall
    walker.Move({0.1f, 0, 0});
    EXPECT_LE(walker.transform().position().z, 1.0f - 1.2f + 1e-3f);
    EXPECT_NEAR(walker.transform().position().x, 0.1f, 1e-3f);
}
