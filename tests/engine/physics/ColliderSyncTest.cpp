// A step passes over colliders that stand still (settled, fields unchanged). Every way a collider
// can come to stand somewhere else, or change shape, must still reach Bullet at the next step.
#include <functional>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;
using Events = std::vector<std::string>;

namespace {

// Whether a downward ray at (x, z) meets a solid collider, and the height it meets it at.
struct Probe {
    bool hit = false;
    float y = 0.0f;
};
Probe Down(PhysicsWorld& physics, float x, float z) {
    RaycastHit hit;
    Probe p;
    p.hit = physics.Raycast({x, 10, z}, {0, -1, 0}, hit, 20.0f, ~0, false);
    p.y = hit.point.y;
    return p;
}

struct MoveCase {
    const char* name;
    // Gets the wall (a 1 m box standing at x = 0, top at y = 1) and a spare object at x = 5; does the change.
    std::function<void(GameObject& wall, GameObject& spare)> act;
    float x;             // where the wall's top should be found after one step
    float top;           // and at what height
    bool oldPlaceEmpty;  // nothing left at x = 0
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class ColliderMoveTest : public PhysicsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ColliderMoveTest, ReachesBulletAtTheNextStep) {
    const MoveCase& c = GetParam();
    GameObject& wall = Box("Wall", {0, 0.5f, 0}, {1, 1, 1});
    GameObject& spare = world.Create("Spare");
    spare.transform().SetPosition({5, 0, 0});
    world.Step(4);  // long enough for every collider to settle
    ASSERT_TRUE(Down(physics, 0, 0).hit);

    c.act(wall, spare);
    world.Step(2);  // two frames hold at least one physics step
    const Probe now = Down(physics, c.x, 0);
    EXPECT_TRUE(now.hit);
    EXPECT_NEAR(now.y, c.top, 1e-3f);
    if (c.oldPlaceEmpty) {
        EXPECT_FALSE(Down(physics, 0, 0).hit);
    }
    world.Step(3);  // and it settles where it now is
    EXPECT_TRUE(Down(physics, c.x, 0).hit);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoute, ColliderMoveTest,
    ::testing::Values(
        MoveCase{"PositionSet", [](GameObject& w, GameObject&) { w.transform().SetPosition({3, 0.5f, 0}); }, 3, 1,
                 true},
        MoveCase{"ReParentedKeepingLocalValues",
                 [](GameObject& w, GameObject& s) { w.transform().SetParent(&s.transform(), false); }, 5, 1, true},
        MoveCase{"ParentMoved",
                 [](GameObject& w, GameObject& s) {
                     // Parented (keeping its pose) in an earlier frame, so only the parent changes now.
                     w.transform().SetParent(&s.transform(), true);
                     Engine::Get().RunFrames(3);
                     s.transform().SetPosition({8, 0, 0});
                 },
                 3, 1, true},
        MoveCase{"MovedWhileDisabled",
                 [](GameObject& w, GameObject&) {
                     w.GetComponent<BoxCollider>()->SetEnabled(false);
                     Engine::Get().RunFrames(2);
                     w.transform().SetPosition({-2, 0.5f, 0});
                     w.GetComponent<BoxCollider>()->SetEnabled(true);
                 },
                 -2, 1, true},
        MoveCase{"MovedWhileItsObjectWasInactive",
                 [](GameObject& w, GameObject&) {
                     w.SetActive(false);
                     Engine::Get().RunFrames(2);
                     w.transform().SetPosition({2, 0.5f, 0});
                     w.SetActive(true);
                 },
                 2, 1, true},
        MoveCase{"CentreChanged", [](GameObject& w, GameObject&) { w.GetComponent<BoxCollider>()->center = {4, 0, 0}; },
                 4, 1, true},
        MoveCase{"SizeChanged", [](GameObject& w, GameObject&) { w.GetComponent<BoxCollider>()->size = {1, 3, 1}; }, 0,
                 2, false},
        MoveCase{"ScaledByItsParent",
                 [](GameObject& w, GameObject& s) {
                     s.transform().SetPosition({0, 0, 0});
                     w.transform().SetParent(&s.transform(), true);
                     Engine::Get().RunFrames(3);
                     s.transform().SetLocalScale({1, 4, 1});  // the wall's centre goes to y = 2, its top to y = 4
                 },
                 0, 4, false},
        MoveCase{"AddedAtRunTime",
                 [](GameObject&, GameObject& s) {
                     auto& box = s.AddComponent<BoxCollider>();
                     box.size = {1, 6, 1};  // set after adding, as a script would
                 },
                 5, 3, false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ColliderRemovedOrMadeATriggerAtRunTimeLeavesTheSolidWorld) {
    GameObject& a = Box("A", {0, 0.5f, 0}, {1, 1, 1});
    GameObject& b = Box("B", {3, 0.5f, 0}, {1, 1, 1});
    world.Step(4);
    world.engine().DestroyNow(*a.GetComponent<BoxCollider>());
    b.GetComponent<BoxCollider>()->isTrigger = true;
    world.Step(2);
    EXPECT_FALSE(Down(physics, 0, 0).hit);
    EXPECT_FALSE(Down(physics, 3, 0).hit);
    b.GetComponent<BoxCollider>()->isTrigger = false;
    world.Step(2);
    EXPECT_TRUE(Down(physics, 3, 0).hit);
}

// The world keeps its trigger volumes in a list of their own: volumes that come, go or change at run time
// must still hear a kinematic visitor standing in them.
struct ZoneCase {
    const char* name;
    // The zone has been around the visitor for a while; events is the list the listeners write to.
    std::function<void(GameObject& zone, Events& events)> act;
    Events expected;
    friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }
};

class ZoneAtRunTimeTest : public PhysicsTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneAtRunTimeTest, StillTellsEntersAndLeaves) {
    const ZoneCase& c = GetParam();
    GameObject& visitor = Box("Visitor", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    visitor.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& zone = Box("Zone", {0, 1, 0}, {2, 2, 2}, true);
    Listen(zone, "zone");
    world.Step(4);
    ASSERT_EQ(events, (Events{"zone enter Visitor"}));
    events.clear();
    c.act(zone, events);
    EXPECT_EQ(events, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ZoneAtRunTimeTest,
    ::testing::Values(
        ZoneCase{"DisabledThenEnabled",
                 [](GameObject& z, Events&) {
                     z.GetComponent<BoxCollider>()->SetEnabled(false);
                     Engine::Get().RunFrames(3);
                     z.GetComponent<BoxCollider>()->SetEnabled(true);
                     Engine::Get().RunFrames(3);
                 },
                 {"zone exit Visitor", "zone enter Visitor"}},
        ZoneCase{"TriggerFlagOffThenOn",
                 [](GameObject& z, Events&) {
                     z.GetComponent<BoxCollider>()->isTrigger = false;
                     Engine::Get().RunFrames(3);
                     z.GetComponent<BoxCollider>()->isTrigger = true;
                     Engine::Get().RunFrames(3);
                 },
                 {"zone exit Visitor", "zone enter Visitor"}},
        ZoneCase{"SecondVolumeAddedAtRunTime",
                 [](GameObject& z, Events& events) {
                     GameObject& inner = GameObject::Create("Inner", &z.transform());
                     inner.AddComponent<BoxCollider>().isTrigger = true;
                     inner.AddComponent<physics_test::TriggerLog>(events, "inner");
                     Engine::Get().RunFrames(3);
                     DestroyImmediate(inner);  // destruction tells nobody
                     Engine::Get().RunFrames(3);
                 },
                 {"inner enter Visitor"}},
        ZoneCase{"MovedAwayAndBack",
                 [](GameObject& z, Events&) {
                     z.transform().SetPosition({6, 1, 0});
                     Engine::Get().RunFrames(3);
                     z.transform().SetPosition({0, 1, 0});
                     Engine::Get().RunFrames(3);
                 },
                 {"zone exit Visitor", "zone enter Visitor"}}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

}  // namespace
