#include <functional>
#include <stdexcept>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;
using Events = std::vector<std::string>;

namespace {

class ThrowOnEnter : public Behaviour {
public:
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("zone script broke"); }
};

class DestroyVisitorOnEnter : public Behaviour {
public:
    void OnTriggerEnter(Collider& other) override { DestroyImmediate(other.gameObject()); }
};

}  // namespace

TEST_F(PhysicsTest, CapsuleWalkedThroughTriggerBoxTellsBothSidesOnceEach) {
    Floor();
    Listen(Box("Zone", {0, 1, 0}, {2, 2, 2}, true), "zone");
    CharacterController& walker = Walker("Walker", {-4, 0, 0});
    walker.useGravity = true;
    Listen(walker.gameObject(), "walker");

    Walk(walker, {0.1f, 0, 0}, 40);  // at the middle of the zone
    EXPECT_EQ(events, (Events{"zone enter Walker", "walker enter Zone"}));
    Walk(walker, {0.1f, 0, 0}, 40);  // out on the far side
    EXPECT_EQ(events, (Events{"zone enter Walker", "walker enter Zone", "zone exit Walker", "walker exit Zone"}));
    EXPECT_NEAR(walker.transform().position().x, 4.0f, 1e-3f);
    EXPECT_NEAR(walker.transform().position().y, 0.0f, 0.03f);
}

// When a leave is sent: moving out (above), switching either side off, and never for destruction.
struct LeaveCase {
    const char* name;
    std::function<void(GameObject& visitor, GameObject& zone)> act;
    std::function<void(GameObject& visitor, GameObject& zone)> then;  // one step later, if set
    Events expected;
    friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerLeaveTest : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(TriggerLeaveTest, SendsTheDocumentedLeave) {
    const LeaveCase& c = GetParam();
    GameObject& zone = Box("Zone", {0, 1, 0}, {2, 2, 2}, true);
    Listen(zone, "zone");
    GameObject& visitor = Box("Visitor", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    visitor.AddComponent<Rigidbody>().isKinematic = true;
    Listen(visitor, "visitor");
    world.Step(3);
    ASSERT_EQ(events, (Events{"zone enter Visitor", "visitor enter Zone"}));
    events.clear();

    c.act(visitor, zone);
    world.Step(3);
    if (c.then) {
        c.then(visitor, zone);
        world.Step(3);
    }
    EXPECT_EQ(events, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerLeaveTest,
    ::testing::Values(
        LeaveCase{"visitor deactivated: only the active side hears",
                  [](GameObject& v, GameObject&) { v.SetActive(false); }, nullptr, Events{"zone exit Visitor"}},
        LeaveCase{"visitor reactivated inside: a fresh enter", [](GameObject& v, GameObject&) { v.SetActive(false); },
                  [](GameObject& v, GameObject&) { v.SetActive(true); },
                  Events{"zone exit Visitor", "zone enter Visitor", "visitor enter Zone"}},
        LeaveCase{"visitor's collider disabled then enabled",
                  [](GameObject& v, GameObject&) { v.GetComponent<BoxCollider>()->SetEnabled(false); },
                  [](GameObject& v, GameObject&) { v.GetComponent<BoxCollider>()->SetEnabled(true); },
                  Events{"zone exit Visitor", "visitor exit Zone", "zone enter Visitor", "visitor enter Zone"}},
        LeaveCase{"zone deactivated", [](GameObject&, GameObject& z) { z.SetActive(false); }, nullptr,
                  Events{"visitor exit Zone"}},
        LeaveCase{"off and on within one frame: leave and enter",
                  [](GameObject& v, GameObject&) {
                      v.SetActive(false);
                      v.SetActive(true);
                  },
                  nullptr,
                  Events{"zone exit Visitor", "visitor exit Zone", "zone enter Visitor", "visitor enter Zone"}},
        LeaveCase{"visitor destroyed: nothing", [](GameObject& v, GameObject&) { Destroy(v); }, nullptr, Events{}},
        LeaveCase{"zone destroyed: nothing", [](GameObject&, GameObject& z) { Destroy(z); }, nullptr, Events{}}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return "Case" + std::to_string(info.index); });

// Which overlaps report at all.
struct PairingCase {
    const char* name;
    bool visitorIsTrigger;
    bool visitorHasBody;
    bool reports;
    friend void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerPairingTest : public PhysicsTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(TriggerPairingTest, ReportsOnlyWhereSomethingCanMove) {
    const PairingCase& c = GetParam();
    Listen(Box("Zone", {0, 1, 0}, {2, 2, 2}, true), "zone");
    GameObject& visitor = Box("Visitor", {0.5f, 1, 0}, {1, 1, 1}, c.visitorIsTrigger);
    if (c.visitorHasBody) visitor.AddComponent<Rigidbody>().isKinematic = true;
    Listen(visitor, "visitor");
    world.Step(3);
    const Events expected = c.reports ? Events{"zone enter Visitor", "visitor enter Zone"} : Events{};
    EXPECT_EQ(events, expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Physics, TriggerPairingTest,
                         ::testing::Values(PairingCase{"static scenery in a static volume", false, false, false},
                                           PairingCase{"a body in a static volume", false, true, true},
                                           PairingCase{"two static volumes", true, false, false},
                                           PairingCase{"a volume on a body meets a static volume", true, true, true}));

TEST_F(PhysicsTest, BodyChildColliderIsTheVisitorAndTheBodysObjectHearsToo) {
    Floor();
    Listen(Box("Zone", {3, 1, 0}, {2, 2, 2}, true), "zone");
    GameObject& car = world.Create("Car");
    car.transform().SetPosition({0, 0.6f, 0});
    Listen(car, "car");
    Box("Bumper", {1, 0.6f, 0}, {0.5f, 0.5f, 2}, false, &car);
    Box("Cabin", {-1, 0.6f, 0}, {1, 1, 2}, false, &car);
    auto& body = car.AddComponent<Rigidbody>();
    body.SetConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY);
    body.SetVelocity({2, 0, 0});  // the bumper reaches the zone first, 1 s later the cabin
    world.Advance(0.6);
    EXPECT_EQ(events, (Events{"zone enter Bumper", "car enter Zone"}));
    world.Advance(0.8);
    EXPECT_EQ(events, (Events{"zone enter Bumper", "car enter Zone", "zone enter Cabin", "car enter Zone"}));
    EXPECT_EQ(body.gameObject().transform().childCount(), 2);
}

TEST_F(PhysicsTest, ThrowingOrDestroyingCallbacksLeaveTheRestOfTheDeliveryIntact) {
    GameObject& zone = Box("Zone", {0, 1, 0}, {2, 2, 2}, true);
    zone.AddComponent<ThrowOnEnter>();
    Listen(zone, "zone");
    GameObject& eater = Box("Eater", {10, 1, 0}, {2, 2, 2}, true);
    Listen(eater, "eater");
    eater.AddComponent<DestroyVisitorOnEnter>();
    for (const char* name : {"A", "B"}) {
        GameObject& v = Box(name, {name[0] == 'A' ? 0.0f : 10.0f, 1, 0}, {0.5f, 0.5f, 0.5f});
        v.AddComponent<Rigidbody>().isKinematic = true;
        Listen(v, name);
    }
    world.Step(3);
    EXPECT_TRUE(world.ErrorLogged("zone script broke"));
    // A's enter reaches both sides despite the throw; B is gone before its own side hears.
    EXPECT_EQ(events, (Events{"zone enter A", "A enter Zone", "eater enter B"}));
    EXPECT_FALSE(world.Find("/B"));
    world.Step(3);
    EXPECT_EQ(events.size(), 3u);
}

// The volume's own transform never changes here: only its parent's does, and physics must still see it move.
TEST_F(PhysicsTest, ATriggerCarriedByItsParentMeetsWhatItIsCarriedToAndLeavesIt) {
    Floor();
    GameObject& carrier = world.Create("Carrier");
    Listen(Box("Zone", {0, 2, 0}, {2, 2, 2}, true, &carrier), "zone");
    Walker("Walker", {6, 0, 0});
    world.Step(3);
    EXPECT_TRUE(events.empty());
    carrier.transform().SetPosition({6, 0, 0});
    world.Step(3);
    EXPECT_EQ(events, (Events{"zone enter Walker"}));
    carrier.transform().SetLocalEulerAngles({0, 0, 90});  // turned about its origin: the zone swings to x = 4
    world.Step(3);
    EXPECT_EQ(events, (Events{"zone enter Walker", "zone exit Walker"}));
}

// The broadphase keeps a moving shape's box stretched ahead of it, so pairs form before the shapes meet and
// linger after they part: enter and exit still come on the steps where the shapes themselves meet and part,
// going in either direction.
TEST_F(PhysicsTest, AWalkerNearAVolumeMeetsItOnlyWhereTheShapesTouch) {
    Listen(Box("Zone", {0, 1, 0}, {2, 2, 2}, true), "zone");
    GameObject& walker = world.Create("Walker");
    walker.transform().SetPosition({-3, 0, 0});
    auto& capsule = walker.AddComponent<CapsuleCollider>();
    capsule.radius = 0.3f;
    capsule.height = 1.8f;
    capsule.center = {0, 0.9f, 0};
    walker.AddComponent<Rigidbody>().isKinematic = true;
    // Walks 1.5 cm a frame (0.9 m/s) until the zone's news changes; returns where the walker was then.
    auto walkUntilNews = [&](float dx) {
        const std::size_t before = events.size();
        for (int frame = 0; frame < 400 && events.size() == before; ++frame) {
            walker.transform().SetPosition(walker.transform().position() + glm::vec3(dx, 0, 0));
            world.Step();
        }
        return walker.transform().position().x;
    };
    // The zone's face is at x = -1 and the capsule's side 0.3 m from its centre: they touch past x = -1.3.
    const float step = 0.015f;
    const float met = walkUntilNews(step);
    ASSERT_EQ(events, (Events{"zone enter Walker"}));
    EXPECT_GT(met, -1.3f);
    EXPECT_LT(met, -1.3f + 3 * step);
    walkUntilNews(step);  // on through the zone and out at the far side (x = 1.3)
    const float leftFar = walker.transform().position().x;
    EXPECT_EQ(events, (Events{"zone enter Walker", "zone exit Walker"}));
    EXPECT_GT(leftFar, 1.3f);
    EXPECT_LT(leftFar, 1.3f + 3 * step);
    // Turning back: the stretched box now points the other way.
    const float metAgain = walkUntilNews(-step);
    EXPECT_LT(metAgain, 1.3f);
    EXPECT_GT(metAgain, 1.3f - 3 * step);
    const float leftNear = walkUntilNews(-step);
    EXPECT_LT(leftNear, -1.3f);
    EXPECT_GT(leftNear, -1.3f - 3 * step);
    EXPECT_EQ(events, (Events{"zone enter Walker", "zone exit Walker", "zone enter Walker", "zone exit Walker"}));
}
