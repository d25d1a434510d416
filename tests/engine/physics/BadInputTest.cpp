/*
 * Puts unusable values into physics components, and takes objects away or moves them
 * mid-simulation, then checks that the world reports the bad values and keeps simulating. The two
 * parameterised suites share one shape: a table row carries callbacks, the test body builds a
 * scene, runs the callback between steps and compares the outcome with the row. Steps come before
 * the checks because the world picks changes up while stepping. The plain tests cover NaN
 * positions and a zero mass, where a body must recover or carry on.
 */
#include <functional>
#include <limits>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row of the bad-size table. The callbacks take the base Collider, so a single test body can
// drive boxes, spheres, capsules and movers alike.
struct BadSize {
    const char* name;
    std::function<Collider&(GameObject&)> add;
    std::function<void(Collider&, bool good)> size;  // a bad size, or a good one
    // Has to match the value that size writes when good is false: a radius of -0.5f is looked for
    // as "radius -0.5".
    const char* logged;                              // part of the error
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the
    // struct's raw bytes.
    friend void PrintTo(const BadSize& c, std::ostream* os) { *os << c.name; }
};

// T is given by the caller and F deduced from the lambda. The downcast is unchecked; it holds
// because the same T is what add puts on the object, so both callbacks must come from one call.
template <class T, class F>
BadSize Sized(const char* name, F size, const char* logged) {
    return {name, [](GameObject& g) -> Collider& { return g.AddComponent<T>(); },
            [size](Collider& c, bool good) { size(static_cast<T&>(c), good); }, logged};
}
}  // namespace

class BadSizeTest : public PhysicsTest, public ::testing::WithParamInterface<BadSize> {};

TEST_P(BadSizeTest, IsLoggedWithTheObjectAndLeavesTheColliderInertUntilMended) {
    const BadSize& c = GetParam();
    GameObject& parent = world.Create("Level");
    GameObject& go = world.Create("Prop", &parent);
    // In the path of the rays below, which start at the origin and run towards +x. Nothing else
    // here has a collider, so any hit is this one.
    go.transform().SetPosition({5, 0, 0});
    Collider& collider = c.add(go);
    c.size(collider, false);
    world.Step(2);
    EXPECT_TRUE(world.ErrorLogged("'/Level/Prop'")) << c.name;
    EXPECT_TRUE(world.ErrorLogged(c.logged)) << c.name;
    EXPECT_EQ(world.ErrorCount(), 1) << c.name << ": logged once, not every step";
    EXPECT_FALSE(collider.inWorld()) << c.name;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0})) << c.name;

    // Only the value changes; the component is neither added again nor re-enabled, so the world
    // has to notice the mended value itself.
    c.size(collider, true);
    world.Step(2);
    EXPECT_TRUE(collider.inWorld()) << c.name;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit)) << c.name;
    EXPECT_TRUE(hit.collider == &collider) << c.name;
}

// Tests are named by index because GoogleTest allows no spaces in parameter names, and the
// readable names have them.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadSizeTest,
    ::testing::Values(
        Sized<BoxCollider>(
            "box of zero width",
            [](BoxCollider& b, bool good) {
                b.size = {good ? 1.0f : 0.0f, 1, 1};
            },
            "size (0, 1, 1)"),
        Sized<BoxCollider>(
            "box of negative depth",
            [](BoxCollider& b, bool good) {
                b.size = {1, 1, good ? 2.0f : -2.0f};
            },
            "size (1, 1, -2)"),
        Sized<BoxCollider>(
            "box scaled flat by its object",
            [](BoxCollider& b, bool good) {
                // The collider's own size stays valid here; only the object's scale makes the box
                // flat.
                b.transform().SetLocalScale({1, good ? 1.0f : 0.0f, 1});
            },
            "scaled size"),
        Sized<SphereCollider>(
            "sphere of zero radius", [](SphereCollider& s, bool good) { s.radius = good ? 0.5f : 0.0f; }, "radius 0"),
        Sized<CapsuleCollider>(
            "capsule of negative height", [](CapsuleCollider& s, bool good) { s.height = good ? 2.0f : -1.0f; },
            "height -1"),
        Sized<CapsuleCollider>(
            "capsule along no axis", [](CapsuleCollider& s, bool good) { s.direction = good ? 0 : 3; }, "direction 3"),
        Sized<CharacterController>(
            "mover without a radius", [](CharacterController& m, bool good) { m.radius = good ? 0.5f : -0.5f; },
            "radius -0.5")),
    [](const ::testing::TestParamInfo<BadSize>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PhysicsTest, NotFinitePositionsAreLoggedAndDoNotPoisonTheWorld) {
    Floor();
    GameObject& lost = Box("Lost", {kNaN, 0, 0}, {1, 1, 1});
    GameObject& lostBody = Falling("LostBody", {0, kNaN, 0});
    GameObject& box = Falling("Box", {0, 3, 0});
    CharacterController& walker = Walker("Walker", {3, 0, 0});
    walker.useGravity = true;
    // One NaN move, then five empty ones: had the NaN reached the walker's position, it could not
    // be found grounded later.
    Walk(walker, {kNaN, 0, 0}, 1);
    Walk(walker, {0, 0, 0}, 5);
    world.Advance(2.0);
    EXPECT_TRUE(world.ErrorLogged("BoxCollider on '/Lost'"));
    EXPECT_TRUE(world.ErrorLogged("Rigidbody on '/LostBody'"));
    EXPECT_TRUE(world.ErrorLogged("CharacterController.Move on '/Walker'"));
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);  // the rest simulates as usual
    EXPECT_TRUE(walker.isGrounded());
    EXPECT_FALSE(lost.GetComponent<BoxCollider>()->inWorld());

    // Mended, they take part again.
    lost.transform().SetPosition({0, 3, 0});
    // The mended box spans y = 2.5 to 3.5, clear of the settled one below it, so a unit cube
    // dropped from 6 comes to rest with its centre at 3.5 + 0.5 = 4.
    lostBody.transform().SetPosition({0, 6, 0});
    world.Advance(2.0);
    EXPECT_TRUE(lost.GetComponent<BoxCollider>()->inWorld());
    EXPECT_NEAR(lostBody.transform().position().y, 4.0f, 0.05f);  // landed on the mended static box
}

// Bullet treats mass 0 as a static body, so passing the value straight on would leave the box
// hanging at y = 3.
TEST_F(PhysicsTest, BadMassIsLoggedAndTheBodyStillFalls) {
    GameObject& box = Falling("Box", {0, 3, 0});
    box.GetComponent<Rigidbody>()->mass = 0;
    world.Advance(0.5);
    EXPECT_TRUE(world.ErrorLogged("Rigidbody on '/Box' has mass 0"));
    EXPECT_EQ(world.ErrorCount(), 1);
    EXPECT_LT(box.transform().position().y, 2.0f);
}

// The world must come through objects going away in any order, scenes unloading and
// objects coming back.
struct LifetimeCase {
    const char* name;
    // Looks its objects up by path, since the table is built before the test body creates them.
    std::function<void(testing_support::TestWorld&)> act;
    std::size_t collidersLeft;  // Floor, Zone and what is left of the car
    std::size_t bodiesLeft;
    friend void PrintTo(const LifetimeCase& c, std::ostream* os) { *os << c.name; }
};

class LifetimeTest : public PhysicsTest, public ::testing::WithParamInterface<LifetimeCase> {};

TEST_P(LifetimeTest, WorldStaysConsistent) {
    const LifetimeCase& c = GetParam();
    Floor();
    Listen(Box("Zone", {0, 1, 0}, {6, 2, 6}, true), "zone");
    GameObject& car = world.Create("Car");
    car.transform().SetPosition({0, 1, 0});
    Box("Body", {0, 1, 0}, {2, 1, 1}, false, &car);
    Box("Sensor", {0, 1, 1}, {1, 1, 1}, true, &car);
    car.AddComponent<Rigidbody>();
    Listen(car, "car");
    world.Step(5);
    // The baseline for the table: Floor, Zone, Body and Sensor. The car itself has only the
    // Rigidbody.
    ASSERT_EQ(physics.colliderCount(), 4u);

    c.act(world);
    world.Step(3);
    EXPECT_EQ(physics.colliderCount(), c.collidersLeft) << c.name;
    EXPECT_EQ(physics.bodyCount(), c.bodiesLeft) << c.name;
    EXPECT_EQ(world.ErrorCount(), 0) << c.name;
    // Whatever is left still simulates and answers queries.
    world.Advance(1.0);
    // The result is ignored because the unloaded scene has nothing left to hit; the query only has
    // to return.
    Physics::Raycast({0, 5, 0}, {0, -1, 0});
}

// Losing the whole car leaves Floor and Zone, so 2 and 0; losing just its Rigidbody leaves all 4
// colliders and no body.
INSTANTIATE_TEST_SUITE_P(
    Physics, LifetimeTest,
    ::testing::Values(
        LifetimeCase{"child collider destroyed before its body's object",
                     [](testing_support::TestWorld& w) {
                         DestroyImmediate(*w.Find("/Car/Body"));
                         DestroyImmediate(*w.Find("/Car"));
                     },
                     2, 0},
        LifetimeCase{"body's object destroyed with its children",
                     [](testing_support::TestWorld& w) { Destroy(*w.Find("/Car")); }, 2, 0},
        LifetimeCase{"body removed, colliders stay static",
                     [](testing_support::TestWorld& w) { Destroy(*w.Find("/Car")->GetComponent<Rigidbody>()); }, 4, 0},
        LifetimeCase{"deactivated and activated again",
                     [](testing_support::TestWorld& w) {
                         w.Find("/Car")->SetActive(false);
                         // Lets the world run without the car before it returns.
                         w.Step(2);
                         w.Find("/Car")->SetActive(true);
                     },
                     4, 1},
        LifetimeCase{"child moved to another parent at run time",
                     [](testing_support::TestWorld& w) {
                         // The car keeps its Rigidbody and Sensor, so one body remains, while Body
                         // now hangs under an object without one.
                         w.Find("/Car/Body")->transform().SetParent(&w.Find("/Zone")->transform());
                     },
                     4, 1},
        LifetimeCase{"scene unloaded", [](testing_support::TestWorld& w) { w.engine().scenes().ResetActive(); }, 0, 0}),
    [](const ::testing::TestParamInfo<LifetimeCase>& info) { return "Case" + std::to_string(info.index); });
