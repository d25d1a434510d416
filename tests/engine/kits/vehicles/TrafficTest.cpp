/*
 * Moves traffic agents along waypoint paths and checks where they are after a known time. The
 * fixture's helpers build a path, whose waypoints are child objects, and an agent under a shared
 * container that refers to that path. Most checks are plain speed times time, with a tolerance for
 * the step size. The rest cover the sensor that halts an agent for a tagged object, and paths that
 * cannot be followed.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/kits/TrafficAgent.h"
#include "engine/kits/TrafficPath.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

class TrafficTest : public ::testing::Test {
protected:
    TestWorld world;
    GameObject& container = world.Create("TrafficCarsContainer");

    // The points become children named P0, P1 and so on, created in list order; that order is the
    // order of travel. With loop left true the last point leads back to the first, otherwise the
    // agent turns round at the ends.
    TrafficPath& Path(const char* name, std::initializer_list<glm::vec3> points, bool loop = true) {
        TrafficPath& path = world.CreateWith<TrafficPath>(name);
        path.loop = loop;
        int i = 0;
        for (const glm::vec3& p : points)
            world.Create("P" + std::to_string(i++), &path.gameObject()).transform().SetPosition(p);
        return path;
    }
    // The container is the parent, so it shows up in the agent's path in logged errors, as in
    // '/TrafficCarsContainer/NoPath'.
    TrafficAgent& Agent(const char* name, TrafficPath& path, glm::vec3 at, float speed) {
        GameObject& go = world.Create(name, &container);
        go.transform().SetPosition(at);
        TrafficAgent& agent = go.AddComponent<TrafficAgent>();
        agent.path = path;
        agent.speed = speed;
        return agent;
    }
};

TEST_F(TrafficTest, CarLoopsAroundItsLaneAtItsSpeed) {
    // A square with sides of 10: three legs between the points and a closing one from (10, 0, 0)
    // back to the start make 40 units.
    TrafficPath& lane = Path("Lane", {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}});
    TrafficAgent& car = Agent("Car", lane, {0, 0, 0}, 5.0f);
    world.Advance(1.0);
    EXPECT_NEAR(car.transform().position().z, 5.0f, 0.2f);
    EXPECT_GT(car.transform().forward().z, 0.99f);  // faces along the lane
    world.Advance(8.0);  // 45 units: once round (40) and 5 on
    EXPECT_NEAR(glm::distance(car.transform().position(), glm::vec3(0, 0, 5)), 0.0f, 0.5f);
    EXPECT_FALSE(car.isStopped());
}

TEST_F(TrafficTest, OpenPathIsWalkedBackAndForth) {
    TrafficPath& walk = Path("Walk", {{0, 0, 0}, {0, 0, 4}}, false);
    TrafficAgent& person = Agent("Woman (2)", walk, {0, 0, 0}, 2.0f);
    world.Advance(3.0);  // 4 there, 2 back
    EXPECT_NEAR(person.transform().position().z, 2.0f, 0.3f);
    EXPECT_LT(person.transform().forward().z, -0.9f);
}

TEST_F(TrafficTest, StopsBeforeThePlayerAndGoesOnWhenSheLeaves) {
    TrafficPath& lane = Path("Lane", {{0, 0, 0}, {0, 0, 100}});
    TrafficAgent& car = Agent("Car", lane, {0, 0, 0}, 5.0f);
    GameObject& player = world.Create("Player");
    player.SetTag("Player");
    // Half a unit off the lane's centre line is still within the sensor's half width of 1.
    player.transform().SetPosition({0.5f, 0, 12});
    GameObject& stranger = world.Create("Other");  // untagged: no reason to stop
    stranger.transform().SetPosition({0, 0, 3});

    // Unhindered, the car would reach z = 20 in this time, well past the player at 12.
    world.Advance(4.0);
    EXPECT_TRUE(car.isStopped());
    const float stoppedAt = car.transform().position().z;
    EXPECT_GT(stoppedAt, 12.0f - car.sensorDistance - 0.2f);
    EXPECT_LT(stoppedAt, 12.0f - car.sensorDistance + 0.2f);
    world.Advance(2.0);
    // Exact equality: a stopped car must not creep at all.
    EXPECT_EQ(car.transform().position().z, stoppedAt);

    player.transform().SetPosition({5, 0, 12});  // steps off the road
    world.Advance(1.0);
    EXPECT_FALSE(car.isStopped());
    // A full 5 units in the first second means that it sets off at its speed, without a ramp.
    EXPECT_NEAR(car.transform().position().z, stoppedAt + 5.0f, 0.2f);

    player.transform().SetPosition({0, 0, car.transform().position().z - 1.0f});  // behind it
    world.Advance(0.5);
    EXPECT_FALSE(car.isStopped());

    // Two units ahead is inside the sensor box, so an active player here would stop the car.
    player.transform().SetPosition({0, 0, car.transform().position().z + 2.0f});
    player.SetActive(false);  // she got into a car: the inactive object is no reason to wait
    world.Advance(0.5);
    EXPECT_FALSE(car.isStopped());
}

// The sensor box in the agent's own frame, turned and under a scaled parent: just inside each edge
// (the far corner too, nearly as far as anything in the box can be) and just outside.
TEST_F(TrafficTest, TheSensorBoxIsMeasuredInTheAgentsTurnedFrameToItsEdges) {
    TrafficPath& lane = Path("Lane", {{0, 0, 0}, {0, 0, 100}});
    GameObject& turned = world.Create("Turned", &container);
    turned.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    // The scale must not stretch the box: the points below are built from position and rotation
    // alone, in world units.
    turned.transform().SetLocalScale(glm::vec3(3.0f));
    TrafficAgent& car = world.Create("Car", &turned).AddComponent<TrafficAgent>();
    car.path = lane;
    car.transform().SetPosition({2, 1, -3});
    GameObject& player = world.Create("Player");
    player.SetTag("Player");
    world.Step();
    struct Case {
        glm::vec3 local;  // x right, y up, z ahead; the box is 4 ahead, 2 wide, 2 up and down
        bool senses;
    };
    // The far corner lies sqrt(0.99² + 1.99² + 3.99²), about 4.57, from the agent, so a plain
    // distance cut at 4 would wrongly miss it.
    for (const Case c : {Case{{0.99f, 1.99f, 3.99f}, true}, Case{{-0.99f, -1.99f, 0.01f}, true},
                         Case{{0, 0, 2}, true}, Case{{1.01f, 0, 2}, false}, Case{{0, 2.01f, 2}, false},
                         Case{{0, 0, 4.01f}, false}, Case{{0, 0, -0.01f}, false}, Case{{0, 0, 40}, false}}) {
        SCOPED_TRACE(testing::Message() << c.local.x << ", " << c.local.y << ", " << c.local.z);
        const Transform& t = car.transform();
        // The pose is read back from the transform, so the points stay right even if the step
        // turned the car.
        player.transform().SetPosition(t.position() + t.rotation() * c.local);
        EXPECT_EQ(car.SensesBlocker(), c.senses);
    }
}

TEST_F(TrafficTest, BadPathsAreLoggedOnceAndTheAgentStays) {
    TrafficPath& single = Path("Single", {{0, 0, 5}});
    struct Case {
        const char* name;
        TrafficPath* path;
        const char* error;
    };
    for (const Case& c : {Case{"NoPath", nullptr, "TrafficAgent on '/TrafficCarsContainer/NoPath' has no path"},
                          Case{"OnePoint", &single, "path '/Single' has 1 waypoints, needs at least 2"}}) {
        TrafficAgent& agent = Agent(c.name, single, {0, 0, 0}, 5.0f);
        // The helper needs a real path, so the case's own one, possibly empty, is put in before
        // the first step runs.
        agent.path = c.path ? Ref<TrafficPath>(c.path) : Ref<TrafficPath>();
        // Both cases share one world and the first agent is still there during the second, so a
        // rise of exactly one also shows that it does not log again.
        const int before = world.ErrorCount();
        world.Advance(0.5);
        EXPECT_TRUE(world.ErrorLogged(c.error)) << c.name;
        EXPECT_EQ(world.ErrorCount(), before + 1) << c.name;
        EXPECT_EQ(agent.transform().position(), glm::vec3(0.0f)) << c.name;
    }
}

}  // namespace
