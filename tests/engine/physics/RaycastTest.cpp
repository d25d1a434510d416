/*
 * Checks which collider a ray reports, and how far away, for different lengths, layer masks and
 * trigger settings. A table of cases runs against one row of boxes built in SetUp; two separate
 * tests cover a ray that starts inside a collider and rays that cannot be cast. Every test steps
 * the world once between building the scene and casting.
 */
#include <limits>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct RayCase {
    const char* name;
    float maxDistance;
    int layerMask;
    bool queryTriggers;
    const char* expectedHit;  // nullptr: nothing
    float expectedDistance;
    // GoogleTest finds this by its name and argument types and prints the case's name instead of
    // its raw bytes.
    friend void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }
};

// Along +X from the origin: a trigger volume (faces at 1.5, 2.5), a wall on layer 8
// (face at 4.5) and a body with two children, the nearer on layer 9 (face at 7.5), the
// farther on the default layer (face at 9.5).
class RaycastTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {
protected:
    void SetUp() override {
        Box("Zone", {2, 0, 0}, {1, 4, 4}, true);
        Box("Wall", {5, 0, 0}, {1, 4, 4}).SetLayer(8);
        GameObject& cart = world.Create("Cart");
        cart.transform().SetPosition({9, 0, 0});
        Box("Front", {8, 0, 0}, {1, 1, 1}, false, &cart).SetLayer(9);
        Box("Back", {10, 0, 0}, {1, 1, 1}, false, &cart);
        // Kinematic, so gravity does not pull the cart and its two boxes out of the ray's path
        // during the step. The cart has no collider of its own, and a hit must name the child that
        // was struck.
        cart.AddComponent<Rigidbody>().isKinematic = true;
        world.Step();
    }
};

}  // namespace

TEST_P(RaycastTest, StopsAtTheFirstColliderItMayHit) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    // The direction has length 2 on purpose. Distances are still expected in world units, so the
    // wall is at 4.5 and not at 2.25.
    const bool any = Physics::Raycast({0, 0, 0}, {2, 0, 0}, hit, c.maxDistance, c.layerMask, c.queryTriggers);
    if (!c.expectedHit) {
        EXPECT_FALSE(any) << c.name << " hit " << (hit.collider ? hit.collider->gameObject().name : "?");
        // A miss must also leave the result without a collider, not just return false.
        EXPECT_FALSE(hit.collider) << c.name;
        return;
    }
    ASSERT_TRUE(any) << c.name;
    EXPECT_EQ(hit.collider->gameObject().name, c.expectedHit) << c.name;
    EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-3f) << c.name;
    // The ray runs along +X from the origin, so the hit point's x equals the distance. The normal
    // points back towards the ray's start.
    EXPECT_NEAR(hit.point.x, c.expectedDistance, 1e-3f) << c.name;
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f) << c.name;
}

// A limit of 4.4 ends just before the wall's face at 4.5. Clearing bit 8 lets the ray go on to
// Front at 7.5, and clearing bit 9 as well leads to Back at 9.5. A mask of 0 matches no layer, so
// even the trigger is missed although triggers are asked for.
INSTANTIATE_TEST_SUITE_P(
    Physics, RaycastTest,
    ::testing::Values(RayCase{"passes through the trigger, stops at the wall", kInf, Physics::DefaultRaycastLayers,
                              false, "Wall", 4.5f},
                      RayCase{"hits the trigger when asked", kInf, Physics::DefaultRaycastLayers, true, "Zone", 1.5f},
                      RayCase{"too short to reach the wall", 4.4f, Physics::DefaultRaycastLayers, false, nullptr, 0},
                      RayCase{"wall's layer masked out: the body's near child", kInf, ~Physics::LayerBit(8), false,
                              "Front", 7.5f},
                      RayCase{"near child's layer masked out too: the far one", kInf,
                              ~(Physics::LayerBit(8) | Physics::LayerBit(9)), false, "Back", 9.5f},
                      RayCase{"empty mask", kInf, 0, true, nullptr, 0}));

TEST_F(PhysicsTest, RayFromInsideAColliderPassesOutOfIt) {
    // Spans -2 to 2 on each axis and so encloses the ray's start. Its far side at x = 2 must not
    // count as a hit.
    Box("Room", {0, 0, 0}, {4, 4, 4});
    Box("Wall", {5, 0, 0}, {1, 4, 4});
    world.Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Wall");
}

TEST_F(PhysicsTest, UnusableRaysAreLoggedAndMiss) {
    Box("Wall", {5, 0, 0}, {1, 4, 4});
    world.Step();
    RaycastHit hit;
    // A zero vector gives no direction to follow, and a NaN origin no place to start. Each is
    // refused with one logged error, hence the count of 2 below.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
    EXPECT_FALSE(Physics::Raycast({std::numeric_limits<float>::quiet_NaN(), 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(world.ErrorCount(), 2);
    EXPECT_TRUE(world.ErrorLogged("not a usable ray"));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));  // the world is none the worse
}
