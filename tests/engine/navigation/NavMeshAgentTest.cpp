/*
 * Builds navigation meshes from source objects and lets agents walk on them in a stepped world.
 * The usual course is to create the sources and agents, step once so that the mesh is built and
 * the agents join it, give a destination and then step while watching position, remaining distance
 * and velocity. The NavWorld fixture supplies a room with a wall in it; the tests at the end make
 * their own worlds for meshes that cannot be built and for scene changes. Agents and sources are
 * owned by their scene, while the system is looked up through the engine, so counts of builds and
 * agents are read from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/TypeRegistry.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavMeshSystem.h"
#include "engine/navigation/NavigationRegistration.h"
#include "engine/physics/PhysicsRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// What remainingDistance returns while there is no path, so an arrival check of the form "less
// than x" stays false.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The source is returned so that a caller can still rotate or disable it. Its fields are filled in
// after the component is added, so callers create their sources first and step afterwards.
NavMeshSource& Source(Scene& scene, const std::string& name, NavMeshSourceShape shape, const glm::vec3& at,
                      const glm::vec3& size, bool walkable) {
    GameObject& o = scene.CreateObject(name);
    o.transform().SetPosition(at);
    auto& s = o.AddComponent<NavMeshSource>();
    s.shape = shape;
    s.size = size;
    s.walkable = walkable;
    return s;
}

// The object is placed before the component is added, so the agent begins at this point and does
// not see the placement as a later move.
NavMeshAgent& Agent(Scene& scene, const std::string& name, const glm::vec3& at) {
    GameObject& o = scene.CreateObject(name);
    o.transform().SetPosition(at);
    return o.AddComponent<NavMeshAgent>();
}

// A 20 x 20 floor with a wall across the middle (x in [-0.5, 0.5], z in [-4, 4]): walking from
// the west side to the east side has to go round one of its ends.
class NavWorld : public ::testing::Test {
protected:
    TestWorld world;
    const glm::vec3 west{-6.0f, 0.0f, 0.0f};
    const glm::vec3 east{6.0f, 0.0f, 0.0f};

    // The wall is 2 high and centred at y = 1, so it stands on the floor. Being not walkable, it
    // blocks the way and its top does not count as ground.
    void BuildRoom() {
        Source(world.scene(), "Floor", NavMeshSourceShape::Plane, {0, 0, 0}, {20, 0, 20}, true);
        Source(world.scene(), "Wall", NavMeshSourceShape::Box, {0, 1, 0}, {1, 2, 8}, false);
    }
    // This member hides the free function of the same name, so the :: is needed to reach the
    // helper above.
    NavMeshAgent& Agent(const std::string& name, const glm::vec3& at) { return ::Agent(world.scene(), name, at); }
    static glm::vec3 Pos(const NavMeshAgent& a) { return a.transform().position(); }
    // Leaves out the height, so that a base offset or a small error in the mesh's height does not
    // count as distance from the goal.
    static float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }
    static bool InsideWall(const glm::vec3& p) { return std::abs(p.x) < 0.5f && std::abs(p.z) < 4.0f; }
};

TEST_F(NavWorld, WalksRoundAnObstacleToItsGoalWithRemainingDistanceFallingToZero) {
    BuildRoom();
    NavMeshAgent& agent = Agent("Walker", west);
    // This step builds the mesh and puts the agent on it; the orders below depend on that.
    world.Step();
    ASSERT_TRUE(agent.isOnNavMesh());
    EXPECT_EQ(agent.remainingDistance(), kInf);  // no path yet
    EXPECT_FALSE(agent.hasPath());

    ASSERT_TRUE(agent.SetDestination(east));
    // Known at once, and longer than the straight 12 units because the wall is in the way.
    const float first = agent.remainingDistance();
    EXPECT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    // Past the wall's corners the way is 6.8 + 1 + 6.8 = 14.6 units before any room for the
    // agent's radius. The bounds shut out both a path through the wall and a long detour.
    EXPECT_GT(first, 13.0f);
    EXPECT_LT(first, 20.0f);

    float last = first;
    float walked = 0.0f;
    bool facedMotion = false;
    glm::vec3 prev = Pos(agent);
    // The frame limit gives the agent 12 s for a walk of about 5, so one that gets stuck ends the
    // loop and fails below instead of hanging the test.
    for (int frame = 0; frame < 60 * 12 && agent.remainingDistance() > 0.06f; ++frame) {
        world.Step();
        const glm::vec3 p = Pos(agent);
        ASSERT_FALSE(InsideWall(p)) << "frame " << frame << " at " << p.x << " " << p.z;
        const float r = agent.remainingDistance();
        ASSERT_TRUE(std::isfinite(r));
        // The distance may rise by a hair between frames when the path is adjusted, but not by
        // more than 0.05.
        EXPECT_LE(r, last + 0.05f) << "frame " << frame;
        last = r;
        walked += glm::distance(prev, p);
        prev = p;
        const glm::vec3 v = agent.velocity();
        // A slow agent has no clear direction, and normalising a zero vector gives no usable
        // result. Facing has to match just once, since the agent needs time to turn.
        if (glm::length(v) > 1.0f) {
            EXPECT_LE(glm::length(v), agent.speed + 0.01f);
            facedMotion = facedMotion || glm::dot(agent.transform().forward(), glm::normalize(v)) > 0.95f;
        }
    }
    EXPECT_LE(agent.remainingDistance(), 0.06f);
    EXPECT_LT(Flat(Pos(agent), east), 0.1f);
    // Sums the real movement: the straight line through the wall would come to 12.
    EXPECT_GT(walked, 13.0f);
    EXPECT_TRUE(facedMotion);
    world.Advance(1.0);
    EXPECT_LT(glm::length(agent.velocity()), 0.05f);
    EXPECT_LT(Flat(Pos(agent), east), 0.1f);
}

TEST_F(NavWorld, WalksAcrossTheTilesOfALargeFloorToItsGoal) {
    // 60 x 60 is built as a grid of tiles; the way from corner to corner crosses several borders.
    Source(world.scene(), "Floor", NavMeshSourceShape::Plane, {0, 0, 0}, {60, 0, 60}, true);
    const glm::vec3 start{-25.0f, 0.0f, -25.0f}, goal{25.0f, 0.0f, 22.0f};
    const glm::vec2 along = glm::normalize(glm::vec2(goal.x - start.x, goal.z - start.z));
    NavMeshAgent& agent = Agent("Walker", start);
    world.Step();
    // On a single tile there would be no border to cross and the test would prove nothing.
    ASSERT_GT(NavMeshSystem::Of(world.engine()).mesh()->tileCount(), 1);
    ASSERT_TRUE(agent.SetDestination(goal));
    // Nothing is in the way, so the path must equal the straight line: sqrt(50² + 47²), about
    // 68.6.
    EXPECT_NEAR(agent.remainingDistance(), Flat(start, goal), 0.05f);
    int frame = 0;
    for (; frame < 60 * 25 && agent.remainingDistance() > 0.06f; ++frame) {
        world.Step();
        // Never less than the straight line (a path cut short at a tile border would be), and
        // never much more: the crowd's re-planning may bend the far part of the corridor at a
        // tile corner for a moment before straightening it again.
        const float r = agent.remainingDistance(), left = Flat(Pos(agent), goal);
        ASSERT_GE(r, left - 0.01f) << "frame " << frame;
        ASSERT_LE(r, left + 1.0f) << "frame " << frame;
        const glm::vec2 off(Pos(agent).x - start.x, Pos(agent).z - start.z);
        // The cross product with the unit direction is the sideways distance from the line between
        // start and goal.
        ASSERT_LT(std::abs(off.x * along.y - off.y * along.x), 0.1f) << "frame " << frame;  // on the line
    }
    EXPECT_LT(Flat(Pos(agent), goal), 0.1f);
    // 68.6 / 3.5 is 19.6 s, so a limit of 21 s leaves a little over a second for speeding up and
    // slowing down.
    EXPECT_LT(frame, 60 * 21);  // 68.6 units at 3.5 a second, not held up at a border
}

TEST_F(NavWorld, HaltsAtItsStoppingDistanceAndStaysThere) {
    BuildRoom();
    for (float stop : {1.0f, 3.0f}) {
        SCOPED_TRACE(stop);
        NavMeshAgent& agent = Agent("Stopper", {-6.0f, 0.0f, 6.0f});  // clear of the wall's end
        agent.stoppingDistance = stop;
        const glm::vec3 goal{6.0f, 0.0f, 6.0f};
        world.Step();
        ASSERT_TRUE(agent.SetDestination(goal));
        world.Advance(8.0);
        EXPECT_NEAR(Flat(Pos(agent), goal), stop, 0.15f);
        EXPECT_NEAR(agent.remainingDistance(), stop, 0.15f);
        const glm::vec3 held = Pos(agent);
        // Two more seconds show that the agent has come to rest and does not creep on towards the
        // goal.
        world.Advance(2.0);
        EXPECT_LT(glm::distance(Pos(agent), held), 0.01f);
        // The step after Destroy lets the old agent go before the next one is created on the same
        // spot, where the two would get in each other's way.
        Destroy(agent.gameObject());
        world.Step();
    }
}

TEST_F(NavWorld, FollowingATargetReaimedEveryFrameKeepsItsDistance) {
    // The way an NPC follows someone: the destination is set again every frame.
    BuildRoom();
    NavMeshAgent& agent = Agent("Follower", {-6.0f, 0.0f, 6.0f});
    agent.stoppingDistance = 3.0f;
    world.Step();
    glm::vec3 target{0.0f, 0.0f, 6.0f};
    for (int frame = 0; frame < 60 * 8; ++frame) {
        // 240 frames at 1.5 / 60 take the target from x = 0 to x = 6, so the follower should end
        // near x = 3.
        if (frame < 240) target.x += 1.5f / 60.0f;  // walks east for 4 s, then waits
        ASSERT_TRUE(agent.SetDestination(target));
        const float r = agent.remainingDistance();
        ASSERT_TRUE(std::isfinite(r)) << "frame " << frame;
        // The distance is read before the step, right after the new order, so setting a
        // destination again must not leave a gap with no known distance.
        world.Step();
    }
    EXPECT_NEAR(Flat(Pos(agent), target), 3.0f, 0.15f);
    EXPECT_GT(agent.remainingDistance(), 2.8f);  // an arrival check at 0.2 never fires
}

TEST_F(NavWorld, StoppedFlagBrakesHoldsAndReleases) {
    BuildRoom();
    NavMeshAgent& agent = Agent("Walker", {-6.0f, 0.0f, 6.0f});
    world.Step();
    ASSERT_TRUE(agent.SetDestination({6.0f, 0.0f, 6.0f}));
    world.Advance(1.0);
    const float before = agent.remainingDistance();
    agent.isStopped = true;
    world.Advance(1.0);  // brakes at its acceleration
    const glm::vec3 held = Pos(agent);
    world.Advance(2.0);
    EXPECT_LT(glm::distance(Pos(agent), held), 1e-3f);
    EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
    // Stopping keeps the path, which is why clearing the flag below is enough to finish the walk
    // without a new order.
    EXPECT_TRUE(agent.hasPath());
    EXPECT_GT(agent.remainingDistance(), before - 2.0f);  // braking distance at 3.5 and 8 is under 1 unit
    agent.isStopped = false;
    world.Advance(6.0);
    EXPECT_LT(agent.remainingDistance(), 0.06f);
}

TEST_F(NavWorld, DisabledAgentLeavesItsObjectAloneAndStartsAfreshWhereItIsPut) {
    BuildRoom();
    NavMeshAgent& agent = Agent("Walker", {-6.0f, 0.0f, 6.0f});
    world.Step();
    ASSERT_TRUE(agent.SetDestination({6.0f, 0.0f, 6.0f}));
    world.Advance(0.5);
    // Set before disabling, so that the check after enabling shows the flag being reset.
    agent.isStopped = true;
    agent.SetEnabled(false);

    const glm::vec3 put{-3.0f, 0.0f, -7.0f};
    agent.transform().SetPosition(put);
    world.Advance(2.0);
    // Exact equality: while disabled, the agent must not write to the transform at all.
    EXPECT_EQ(Pos(agent), put);
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.remainingDistance(), kInf);
    EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
    EXPECT_FALSE(agent.SetDestination({6.0f, 0.0f, 6.0f}));
    EXPECT_TRUE(world.LogHas(LogLevel::Warning, "/Walker"));
    EXPECT_EQ(agent.destination(), glm::vec3(6.0f, 0.0f, 6.0f));  // still readable while off

    // No step follows before the next order, so the agent must be usable as soon as it is enabled.
    agent.SetEnabled(true);  // from where it was put, free to move
    EXPECT_FALSE(agent.isStopped);
    const glm::vec3 goal{-3.0f, 0.0f, -9.0f};
    ASSERT_TRUE(agent.SetDestination(goal));
    // From z = -7 to z = -9 is 2 units, so the path starts where the object was put and not where
    // the agent was switched off.
    EXPECT_NEAR(agent.remainingDistance(), 2.0f, 0.1f);
    world.Advance(3.0);
    EXPECT_LT(Flat(Pos(agent), goal), 0.1f);
}

// The system keeps plain pointers: an agent freed without being disabled first (removed at once
// from its object) must leave the list and the crowd, and the others walk on.
TEST_F(NavWorld, AgentFreedWithoutBeingDisabledLeavesTheSystem) {
    BuildRoom();
    NavMeshAgent& gone = Agent("Gone", {-6.0f, 0.0f, 6.0f});
    NavMeshAgent& walker = Agent("Walker", {-6.0f, 0.0f, -6.0f});
    world.Step();
    ASSERT_TRUE(gone.SetDestination({6.0f, 0.0f, 6.0f}));
    const glm::vec3 goal{-3.0f, 0.0f, -9.0f};
    ASSERT_TRUE(walker.SetDestination(goal));
    // Both agents are under way in the crowd when one of them is removed.
    world.Step(5);
    NavMeshSystem& nav = NavMeshSystem::Of(world.engine());
    ASSERT_EQ(nav.agentCount(), 2u);
    gone.gameObject().RemoveComponentNow(gone);
    // Checked before another step, because the next update would go through the list and reach the
    // freed agent.
    EXPECT_EQ(nav.agentCount(), 1u);
    world.Advance(3.0);
    EXPECT_LT(Flat(Pos(walker), goal), 0.1f);
}

TEST_F(NavWorld, AgentOffTheMeshWarnsAndStaysPut) {
    BuildRoom();
    // The floor ends at 10 on both axes, so there is no mesh anywhere near this point.
    const glm::vec3 far{40.0f, 0.0f, 40.0f};
    NavMeshAgent& agent = Agent("Lost", far);
    world.Step(30);
    EXPECT_TRUE(world.LogHas(LogLevel::Warning, "NavMeshAgent on '/Lost' is not on the navmesh"));
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination(east));
    world.Step(30);
    EXPECT_EQ(Pos(agent), far);
    EXPECT_EQ(agent.remainingDistance(), kInf);

    // A warp onto the mesh brings it back.
    EXPECT_FALSE(agent.Warp({60.0f, 0.0f, 0.0f}));
    // A refused warp must leave the object exactly where it was.
    EXPECT_EQ(Pos(agent), far);
    ASSERT_TRUE(agent.Warp(west));
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_LT(Flat(Pos(agent), west), 0.01f);
    EXPECT_TRUE(agent.SetDestination(east));
}

TEST_F(NavWorld, ABadSettingIsOneLoggedErrorAndCountsAsZero) {
    BuildRoom();
    NavMeshAgent& agent = Agent("Walker", {-6.0f, 0.0f, 6.0f});
    // Two settings are bad at once, yet a single error is expected. With the speed counted as zero
    // the agent stays where it is, although it accepts the order.
    agent.speed = -2.0f;
    agent.baseOffset = std::nanf("");
    world.Step();
    ASSERT_TRUE(agent.SetDestination({6.0f, 0.0f, 6.0f}));
    const glm::vec3 at = Pos(agent);
    world.Advance(1.0);
    EXPECT_TRUE(world.ErrorLogged("NavMeshAgent on '/Walker' has a negative or non-finite setting"));
    EXPECT_EQ(world.ErrorCount(), 1);
    EXPECT_LT(glm::distance(Pos(agent), at), 1e-4f);
    agent.speed = 2.0f;
    agent.baseOffset = 0.5f;  // mended: it walks, its pivot half a unit above the floor
    world.Advance(1.0);
    // Reaching speed 2 at an acceleration of 8 costs about 0.25 units, so roughly 1.75 are covered
    // in the second, plus the rise of the pivot.
    EXPECT_GT(glm::distance(Pos(agent), at), 1.5f);
    EXPECT_NEAR(Pos(agent).y, 0.5f, 0.06f);
}

TEST_F(NavWorld, SourcesCountWhileEnabledWhetherTheirObjectIsActiveOrNot) {
    // Content groups switch on and off as the player moves about; the walkable area must not.
    BuildRoom();
    // The annex spans x from 10 to 20 and touches the floor's east edge, so the two join into one
    // walkable area.
    NavMeshSource& annex = Source(world.scene(), "Annex", NavMeshSourceShape::Plane, {15, 0, 0}, {10, 0, 4}, true);
    NavMeshAgent& agent = Agent("Walker", {6.0f, 0.0f, 0.0f});
    const glm::vec3 inAnnex{14.0f, 0.0f, 0.0f};
    world.Step();
    NavMeshSystem& nav = NavMeshSystem::Of(world.engine());
    // A baseline: the checks below are about whether another build happens, not how many there
    // were.
    const int builds = nav.buildCount();

    annex.gameObject().SetActive(false);
    world.Step();
    EXPECT_EQ(nav.buildCount(), builds);
    ASSERT_TRUE(agent.SetDestination(inAnnex));
    world.Advance(4.0);
    EXPECT_LT(Flat(Pos(agent), inAnnex), 0.1f);
    annex.gameObject().SetActive(true);
    world.Step();
    EXPECT_EQ(nav.buildCount(), builds);

    annex.SetEnabled(false);  // gone from the mesh: the agent is left off it, nothing leads there
    // There is no step after the source is disabled, so the new mesh must already be in use when
    // the warp looks for its place and the count is read.
    ASSERT_TRUE(agent.Warp({6.0f, 0.0f, 0.0f}));
    EXPECT_EQ(nav.buildCount(), builds + 1);
    EXPECT_FALSE(agent.SetDestination(inAnnex));
}

TEST_F(NavWorld, AgentsJoiningAfterTheBuildAllWalkWhenTheCrowdGrows) {
    BuildRoom();
    NavMeshAgent& first = Agent("First", {-8.0f, 0.0f, -8.0f});
    world.Step();
    std::vector<NavMeshAgent*> more;
    // The agents stand in rows of ten, 0.9 apart in x and 0.6 in z: number 37 is in column 7 of
    // row 3, at x = -1.7, z = 6.8. The last row is at z = 9.2, still on the floor, and the first
    // at z = 5 is past the wall's end.
    for (int i = 0; i < 80; ++i)  // past the crowd's first size
        more.push_back(&Agent("Agent" + std::to_string(i), {-8.0f + (i % 10) * 0.9f, 0.0f, 5.0f + (i / 10) * 0.6f}));
    world.Step();
    ASSERT_TRUE(first.SetDestination({-8.0f, 0.0f, -6.0f}));
    world.Advance(2.0);
    EXPECT_LT(Flat(Pos(first), {-8.0f, 0.0f, -6.0f}), 0.1f);  // kept its place and its order
    std::vector<glm::vec3> starts;
    for (NavMeshAgent* a : more) {
        ASSERT_TRUE(a->isOnNavMesh()) << a->gameObject().name;
        starts.push_back(Pos(*a));
        // They head the same way, side by side, so they need not cross each other's paths.
        EXPECT_TRUE(a->SetDestination(Pos(*a) + glm::vec3(0.0f, 0.0f, -3.0f)));
    }
    world.Advance(1.5);
    for (std::size_t i = 0; i < more.size(); ++i)
        EXPECT_GT(Flat(Pos(*more[i]), starts[i]), 1.0f) << more[i]->gameObject().name;
}

TEST_F(NavWorld, TimeScaleZeroFreezesAgents) {
    BuildRoom();
    NavMeshAgent& agent = Agent("Walker", {-6.0f, 0.0f, 6.0f});
    world.Step();
    ASSERT_TRUE(agent.SetDestination({6.0f, 0.0f, 6.0f}));
    world.Advance(0.5);
    const glm::vec3 at = Pos(agent);
    const glm::quat facing = agent.transform().rotation();
    // The steps still run, but with no game time passing neither position nor rotation may change,
    // not even by rounding.
    Time::timeScale = 0.0f;
    world.Step(60);
    EXPECT_EQ(Pos(agent), at);
    EXPECT_EQ(agent.transform().rotation(), facing);
    // The scale is static and outlives this world, so it has to be put back for the tests that
    // follow. The checks above are EXPECTs, which let the function go on to this line even when
    // they fail.
    Time::timeScale = 1.0f;
    world.Advance(0.5);
    EXPECT_GT(glm::distance(Pos(agent), at), 0.5f);
}

TEST_F(NavWorld, FollowsItsObjectWhenSomethingElseMovesIt) {
    BuildRoom();
    NavMeshAgent& agent = Agent("Walker", {-6.0f, 0.0f, 6.0f});
    world.Step();
    const glm::vec3 goal{6.0f, 0.0f, 6.0f};
    ASSERT_TRUE(agent.SetDestination(goal));
    world.Advance(0.5);

    // A script (or the physics teleport) moves the object: the agent goes on from there.
    agent.transform().SetPosition({-6.0f, 0.0f, -6.0f});
    world.Step();
    // The agent goes on walking during that one step, hence the leeway of 0.2.
    EXPECT_LT(Flat(Pos(agent), {-6.0f, 0.0f, -6.0f}), 0.2f);
    EXPECT_TRUE(agent.hasPath());
    // At most 12 units were left from the old place, so a value above 14 means that the path was
    // planned again from the new one.
    EXPECT_GT(agent.remainingDistance(), 14.0f);  // round the wall from the south-west this time
    world.Advance(10.0);
    EXPECT_LT(Flat(Pos(agent), goal), 0.1f);

    // The console's teleport warps the agent at once and drops its order.
    agent.transform().SetPosition({5.0f, 0.0f, -5.0f});
    // The hook returns true when an enabled agent took the warp, and false for the disabled one
    // below.
    EXPECT_TRUE(NavMeshAgent::TeleportHook(agent.gameObject(), {5.0f, 0.0f, -5.0f}));
    EXPECT_FALSE(agent.hasPath());
    world.Advance(1.0);
    EXPECT_LT(Flat(Pos(agent), {5.0f, 0.0f, -5.0f}), 0.01f);
    agent.SetEnabled(false);
    EXPECT_FALSE(NavMeshAgent::TeleportHook(agent.gameObject(), {0.0f, 0.0f, 0.0f}));
}

TEST_F(NavWorld, ConsoleReadsAgentsAndTeleportWarpsThem) {
    BuildRoom();
    NavMeshAgent& agent = Agent("Walker", west);
    // The registry gives the console the agent's fields by name. The teleport command is
    // registered with the physics commands, so the agent's hook is passed in there to keep the
    // agent in step with the moved object.
    TypeRegistry registry;
    RegisterNavigationTypes(registry);
    Console console(world.engine(), &registry);
    RegisterNavigationConsoleCommands(console);
    RegisterPhysicsConsoleCommands(console, &NavMeshAgent::TeleportHook);

    EXPECT_NE(console.Execute("navmesh"), "0");
    // rfind with position 0 matches at the very start of the text only, so this asks whether the
    // reply begins with "error".
    EXPECT_EQ(console.Execute("navmesh").rfind("error", 0), std::string::npos);
    EXPECT_EQ(console.Execute("get /Walker NavMeshAgent remainingDistance"), "inf");
    EXPECT_EQ(console.Execute("set /Walker NavMeshAgent stoppingDistance 1.5"), "ok");
    EXPECT_EQ(agent.stoppingDistance, 1.5f);
    EXPECT_EQ(console.Execute("set /Walker NavMeshAgent obstacleAvoidance None"), "ok");
    EXPECT_EQ(agent.obstacleAvoidance, ObstacleAvoidance::None);
    // The remaining distance is computed, not stored, so writing to it must be answered with an
    // error.
    EXPECT_EQ(console.Execute("set /Walker NavMeshAgent remainingDistance 3").rfind("error", 0), 0u);

    ASSERT_TRUE(agent.SetDestination(east));
    EXPECT_EQ(console.Execute("teleport /Walker 5 0 -7"), "ok");
    EXPECT_LT(Flat(Pos(agent), {5.0f, 0.0f, -7.0f}), 0.01f);
    EXPECT_FALSE(agent.hasPath());  // a warp drops the order
    // Further steps show that the old order does not pull the agent away again.
    world.Step(10);
    EXPECT_LT(Flat(Pos(agent), {5.0f, 0.0f, -7.0f}), 0.01f);
    // Off the mesh the object is still moved, and the agent stays there (with a warning).
    EXPECT_EQ(console.Execute("teleport /Walker 40 0 40"), "ok");
    world.Step(10);
    // The object keeps the exact position it was given, since an agent without a mesh under it
    // does not move it.
    EXPECT_EQ(Pos(agent), glm::vec3(40.0f, 0.0f, 40.0f));
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_TRUE(world.LogHas(LogLevel::Warning, "'/Walker'"));
}

// Runs each way of having no usable mesh in a world of its own. The texts a case lists must all
// turn up in the errors, so the message has to name the cause and not just the failure.
TEST(NavMeshBuildTest, AnUnbuildableNavmeshIsOneLoggedErrorAndAgentsStayPut) {
    struct Case {
        const char* what;
        std::vector<std::string> mentions;
        void (*make)(Scene&);
    };
    // The causes range from no source at all to a floor 0.4 wide, of which nothing remains once
    // the agent's radius is kept clear of the edges. The lambdas capture nothing, which lets them
    // convert to the plain function pointer in Case.
    const std::vector<Case> cases = {
        {"no sources", {"could not be built", "no NavMeshSource"}, [](Scene&) {}},
        {"a floor of no size",
         {"'/Floor'", "size", "could not be built"},
         [](Scene& s) { Source(s, "Floor", NavMeshSourceShape::Box, {0, 0, 0}, {10, 0, 10}, true); }},
        {"obstacles only",
         {"could not be built", "no surface faces up"},
         [](Scene& s) { Source(s, "Crate", NavMeshSourceShape::Box, {0, 0.5f, 0}, {10, 1, 10}, false); }},
        {"a floor facing down",
         {"could not be built", "no surface faces up"},
         [](Scene& s) {
             // Half a turn about X makes the plane's upper side face the ground. The helper
             // returns the component, so the rotation can be chained on before the world is
             // stepped.
             Source(s, "Floor", NavMeshSourceShape::Plane, {0, 0, 0}, {10, 0, 10}, true)
                 .transform()
                 .SetEulerAngles({180.0f, 0.0f, 0.0f});
         }},
        {"a floor too narrow for the agent",
         {"could not be built", "agent's radius"},
         [](Scene& s) { Source(s, "Floor", NavMeshSourceShape::Plane, {0, 0, 0}, {0.4f, 0, 0.4f}, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld world;
        c.make(world.scene());
        NavMeshAgent& agent = Agent(world.scene(), "Walker", {1.0f, 0.0f, 1.0f});
        world.Step(5);
        for (const std::string& m : c.mentions) EXPECT_TRUE(world.ErrorLogged(m)) << m;
        // Taken after the first five steps: the refused order and the 30 steps that follow must
        // add no error to it.
        const int errors = world.ErrorCount();
        EXPECT_FALSE(agent.SetDestination({2.0f, 0.0f, 2.0f}));
        world.Step(30);
        EXPECT_EQ(world.ErrorCount(), errors);  // told once, not every frame
        EXPECT_EQ(agent.transform().position(), glm::vec3(1.0f, 0.0f, 1.0f));
        EXPECT_FALSE(agent.isOnNavMesh());
    }
}

TEST(NavMeshBuildTest, EachSceneGetsItsOwnMeshAndUnloadingFreesTheOld) {
    TestWorld world;
    // The scenes are registered as callbacks that fill them on load, so the second floor does not
    // exist while the first is in use.
    SceneManager& scenes = world.engine().scenes();
    // Two scenes with floors far apart: an agent of the second must not walk the first one's mesh.
    scenes.Register("Near", -1, [](Scene& s) {
        Source(s, "Floor", NavMeshSourceShape::Plane, {0, 0, 0}, {10, 0, 10}, true);
        Agent(s, "Walker", {0, 0, 0});
        return true;
    });
    scenes.Register("Far", -1, [](Scene& s) {
        Source(s, "Floor", NavMeshSourceShape::Plane, {100, 0, 0}, {10, 0, 10}, true);
        Agent(s, "Walker", {100, 0, 0});
        return true;
    });
    ASSERT_TRUE(scenes.LoadSceneNow("Near"));
    world.Step();
    NavMeshSystem& nav = NavMeshSystem::Of(world.engine());
    glm::vec3 found;
    // Asks for a point of the mesh within 0.5 of the position and writes it to found. The same
    // query has to fail once the other scene is loaded.
    EXPECT_TRUE(nav.SamplePosition({2, 0, 2}, 0.5f, found));

    ASSERT_TRUE(scenes.LoadSceneNow("Far"));
    world.Step();
    // One agent, not two: the first scene's walker must have left the system together with its
    // scene.
    EXPECT_EQ(nav.agentCount(), 1u);
    auto walker = world.Find("/Walker")->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(walker->isOnNavMesh());
    EXPECT_TRUE(walker->SetDestination({103, 0, 3}));
    // This point was on the first scene's floor, so accepting it would mean that the old mesh is
    // still in use.
    EXPECT_FALSE(walker->SetDestination({2, 0, 2}));
    EXPECT_FALSE(nav.SamplePosition({2, 0, 2}, 0.5f, found));
    EXPECT_EQ(world.ErrorCount(), 0);
}

}  // namespace
