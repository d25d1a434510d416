/*
 * Drives walking NPCs through a live test scene frame by frame and checks where they aim, halt,
 * turn and report. The fixture loads the scene, wires the arrival hook to a counter and takes the
 * first step, so a test body starts with agents taken and the patrol under way. Tests give an
 * order or move the player, step the world, then read both the mover's own fields and its
 * NavMeshAgent, because an order shows at once in some values and only after the next step in
 * others. The last test builds a bare world of its own, for components whose partners are absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/EngineSetup.h"
#include "engine/SceneLoader.h"
#include "engine/SceneManager.h"
#include "engine/TypeRegistry.h"
#include "npc/FriendController.h"
#include "npc/HumanAIMovement.h"
#include "npc/NpcRegistration.h"
#include "npc/PatrolRoute.h"
#include "support/TestWorld.h"

using namespace engine;
using Hearth::AI::FriendController;
using Hearth::AI::HumanAIMovement;
using Hearth::AI::NpcHooks;
using Hearth::AI::PatrolRoute;
using testing_support::TestWorld;

namespace {

// Distance on the ground plane only, so height doesn't count: (0, 5, 0) and (3, 0, 4) are 5 apart.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// The NPC test scene, live (no level manager: the player is found by her tag), arrivals counted.
class NpcScene : public ::testing::Test {
protected:
    // The order matters: the types have to be in the registry before LoadSceneNow runs the loader
    // callback, and the hook is set before the first step so that no arrival goes uncounted.
    NpcScene() {
        InstallEngineSystems(world.engine());
        RegisterAllEngineTypes(registry);
        RegisterNpcTypes(registry);
        // The callback runs inside LoadSceneNow. Each load problem becomes a test failure of its
        // own, while only fileFailed makes the load as a whole report false.
        world.engine().scenes().Register("tests/NpcTest", -1, [this](Scene& s) {
            const LoadResult r = loader.LoadScene(s, "tests/NpcTest");
            for (const auto& p : r.problems) ADD_FAILURE() << p;
            return !r.fileFailed;
        });
        NpcHooks::meetDestination = [this] { ++arrivals; };
        EXPECT_TRUE(world.engine().scenes().LoadSceneNow("tests/NpcTest"));
        world.Step();  // Start: the movers take their agents, the patroller sets off
    }
    ~NpcScene() override {
        // The hook is static and outlives the fixture, and its lambda holds a pointer to the
        // fixture, so it has to be cleared before the next test.
        NpcHooks::meetDestination = nullptr;
    }

    // Throws instead of handing back a null, so a wrong path or a missing component ends the test
    // with the path in the message.
    template <class T>
    T& Get(const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        if (!o) throw std::runtime_error("no object " + path);
        Ref<T> c = o->GetComponent<T>();
        if (!c) throw std::runtime_error("missing component on " + path);
        return *c;
    }
    // The path must name an object in the scene; the check for that is in Get only.
    Transform& At(const std::string& path) { return world.Find(path)->transform(); }
    HumanAIMovement& Mover(const std::string& path) { return Get<HumanAIMovement>(path); }
    // The NPCs notice the new place at the next step, when they run their player test.
    void PlacePlayer(const glm::vec3& p) { At("/Player").SetPosition(p); }

    TestWorld world;
    TypeRegistry registry;
    // Stays below registry, which it is constructed from: members are built in the order of their
    // declaration.
    SceneLoader loader{SCHOOLDAY_CONTENT_DIR, registry};
    int arrivals = 0;
};

TEST_F(NpcScene, LoadsCleanAndTheMoversTakeTheirParts) {
    HumanAIMovement& patroller = Mover("/Patroller");
    EXPECT_TRUE(patroller.agent());
    EXPECT_TRUE(patroller.animator());
    EXPECT_TRUE(patroller.isPetrolling);
    EXPECT_EQ(patroller.destin, glm::vec3(-6, 0, -6));
    // index names the point to take next, so it is already 1 while the patroller walks to point 0.
    EXPECT_EQ(patroller.index, 1);
    EXPECT_EQ(world.ErrorCount(), 0);
}

// ---- the three orders ----

TEST_F(NpcScene, OneTargetOrderKeepsFollowSettingsAndLosesToAFollowedTarget) {
    HumanAIMovement& npc = Mover("/Follower");
    NavMeshAgent& agent = *npc.agent();
    Transform& goal = At("/WalkGoal");
    Transform& player = At("/Player");

    npc.setDestination(Ref<Transform>(goal), 3.0f);
    // Written by hand, so that an order that reset the offset would show below.
    npc.m_Offset = {1, 0, 0};
    npc.setDestination(Ref<Transform>(player));
    EXPECT_EQ(agent.destination(), player.position());  // aimed at once
    EXPECT_FALSE(npc.reached);
    EXPECT_EQ(npc.destination, &goal);  // untouched, like the stopping distance and the offset
    EXPECT_EQ(agent.stoppingDistance, 3.0f);
    EXPECT_EQ(npc.m_Offset, glm::vec3(1, 0, 0));

    // Following re-aims the agent during the step: the goal at (-12, 0, 4) plus the offset gives
    // (-11, 0, 4), so the aim at the player lasted only until then.
    world.Step();
    EXPECT_EQ(agent.destination(), goal.position() + glm::vec3(1, 0, 0));  // the followed target wins
}

TEST_F(NpcScene, ThreeArgumentOrderShiftsTheTargetOnceAndTwoArgumentOrderKeepsTheOffset) {
    HumanAIMovement& npc = Mover("/Follower");
    NavMeshAgent& agent = *npc.agent();
    Transform& player = At("/Player");
    const glm::vec3 before = player.position();
    const glm::vec3 offset{0, 0, -2};

    // The offset acts twice. The order moves the target itself by -2 in z, and the follow step
    // adds -2 again: a player at z = 0 ends at z = -2 with the agent aimed at z = -4.
    npc.setDestination(Ref<Transform>(player), offset, 0.0f);
    EXPECT_EQ(player.position(), before + offset);  // moved at the call, once
    EXPECT_EQ(agent.destination(), before + offset);
    EXPECT_EQ(agent.stoppingDistance, 0.0f);
    EXPECT_EQ(npc.destination, &player);
    world.Step();
    EXPECT_EQ(player.position(), before + offset);
    EXPECT_EQ(agent.destination(), before + 2.0f * offset);  // then one offset from the target

    Transform& goal = At("/WalkGoal");
    npc.setDestination(Ref<Transform>(goal), 1.0f);
    EXPECT_EQ(goal.position(), glm::vec3(-12, 0, 4));  // the two-argument form moves nothing
    EXPECT_EQ(agent.stoppingDistance, 1.0f);
    // The offset of the earlier order is still in force, so the agent aims at (-12, 0, 2) for a
    // goal at (-12, 0, 4).
    world.Step();
    EXPECT_EQ(agent.destination(), goal.position() + offset);
}

TEST_F(NpcScene, OrdersEndPatrollingAndWakeASwitchedOffAgent) {
    HumanAIMovement& npc = Mover("/Patroller");
    Transform& goal = At("/WalkGoal");
    // Switching off does two things, disabling the agent and setting isStopped, and a new order
    // has to undo both before the NPC can walk.
    npc.DeactivateAI();
    ASSERT_FALSE(npc.agent()->enabled());
    EXPECT_TRUE(npc.agent()->isStopped);

    npc.setDestination(Ref<Transform>(goal));
    EXPECT_FALSE(npc.isPetrolling);
    EXPECT_TRUE(npc.agent()->enabled());
    EXPECT_FALSE(npc.agent()->isStopped);  // free to walk off
    const glm::vec3 start = npc.transform().position();
    // The flags alone would not prove that the agent moves again, so a second of walking has to
    // cover more than 1 unit.
    world.Advance(1.0);
    EXPECT_GT(Flat(npc.transform().position(), start), 1.0f);

    // ActivateAI has to undo the same two things without the help of an order.
    npc.DeactivateAI();
    npc.ActivateAI();
    EXPECT_TRUE(npc.agent()->enabled());
    EXPECT_FALSE(npc.agent()->isStopped);
}

TEST_F(NpcScene, FollowOrderOutsideIdleWaitsForIdleWithoutThePlayerTest) {
    HumanAIMovement& npc = Mover("/Follower");
    Animator& anim = *npc.animator();
    // The bool goes up first: while it is false the controller leaves Sitting2 for Idle.
    anim.SetBool("sitting", true);
    anim.Play("Sitting2");
    world.Step();
    const glm::vec3 seat = npc.transform().position();

    npc.setDestination(Ref<Transform>(At("/WalkGoal")), 0.5f);
    EXPECT_TRUE(npc.isWaiting);
    EXPECT_TRUE(npc.agent()->isStopped);
    // One unit is well inside the detection range of 2, so playerDetected would turn true here if
    // the player test ran during the wait.
    PlacePlayer(seat + glm::vec3(1, 0, 0));
    world.Advance(1.0);
    EXPECT_LT(Flat(npc.transform().position(), seat), 0.05f);
    EXPECT_FALSE(npc.playerDetected);  // no player test while waiting
    // She has to be gone before the wait ends, or the player test would halt the NPC again as soon
    // as it is free.
    PlacePlayer({15, 0, 15});

    anim.SetBool("sitting", false);  // Sitting2 -> Idle at this frame's animation step
    // The script update comes before the animation step within a frame, so the state reached in
    // this step is first seen in the next one.
    world.Step();
    EXPECT_TRUE(npc.isWaiting);
    world.Step();  // the first Update that finds "Idle"
    EXPECT_FALSE(npc.isWaiting);
    EXPECT_FALSE(npc.agent()->isStopped);
    world.Advance(5.0);
    // The NPC halts short of the goal by the stopping distance of 0.5 that came with the order;
    // having waited in the seat did not lose it.
    EXPECT_NEAR(Flat(npc.transform().position(), At("/WalkGoal").position()), 0.5f, 0.2f);
}

// ---- arrival ----

TEST_F(NpcScene, ArrivalIsReportedOncePerOrder) {
    HumanAIMovement& npc = Mover("/Follower");
    Transform& goal = At("/WalkGoal");
    npc.setDestination(Ref<Transform>(goal));
    world.Advance(6.0);
    EXPECT_LT(Flat(npc.transform().position(), goal.position()), 0.2f);
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(npc.reached);
    // Another second of standing on the goal must add nothing to the count.
    world.Advance(1.0);
    EXPECT_EQ(arrivals, 1);

    npc.setDestination(Ref<Transform>(goal));  // already there: the new order reports at once
    world.Step();
    EXPECT_EQ(arrivals, 2);

    npc.setDestination(Ref<Transform>(At("/Player")));
    // The order is closed without a report: reached reads true below although the walk to the
    // player was cut off, so reached alone doesn't mean that the arrival hook ran.
    npc.DeactivateAI();  // no report will come
    world.Advance(1.0);
    EXPECT_EQ(arrivals, 2);
    EXPECT_TRUE(npc.reached);
    EXPECT_EQ(npc.destination, nullptr);
}

TEST_F(NpcScene, FollowingThreeShortNeverArrives) {
    HumanAIMovement& npc = Mover("/Follower");
    Transform& goal = At("/WalkGoal");
    // The agent halts 3 units out, which is too far to count as arrival, so an order with such a
    // distance gives no report to wait for.
    npc.setDestination(Ref<Transform>(goal), 3.0f);
    world.Advance(8.0);
    EXPECT_NEAR(Flat(npc.transform().position(), goal.position()), 3.0f, 0.2f);
    EXPECT_EQ(arrivals, 0);
    EXPECT_FALSE(npc.reached);
}

// ---- the player test ----

TEST_F(NpcScene, PlayerWithinTwoHaltsAWalkerAndTurnsItUprightToFaceHer) {
    HumanAIMovement& npc = Mover("/Follower");
    Transform& goal = At("/WalkGoal");
    npc.setDestination(Ref<Transform>(goal));
    // The 1.5 of height would tilt the NPC if it looked straight at her.
    PlacePlayer({-12, 1.5f, 9});  // in its way, and higher than the NPC
    world.Advance(2.0);
    EXPECT_TRUE(npc.playerDetected);
    EXPECT_TRUE(npc.agent()->isStopped);
    const glm::vec3 held = npc.transform().position();
    // Height is counted here: for an NPC standing at height 0, a distance under 2 with 1.5 of it
    // upwards means about 1.32 on the ground (the root of 4 - 2.25).
    EXPECT_LT(glm::distance(held, At("/Player").position()), 2.0f);
    EXPECT_FLOAT_EQ(npc.lookat.y, held.y);
    const glm::vec3 fwd = npc.transform().forward();
    EXPECT_NEAR(fwd.y, 0.0f, 1e-4f);  // upright
    // The wanted direction takes the NPC's own height for the player, so it is level. A cosine
    // above 0.999 allows about 2.5 degrees of error.
    EXPECT_GT(glm::dot(fwd, glm::normalize(glm::vec3(-12, held.y, 9) - held)), 0.999f);
    world.Advance(1.0);
    EXPECT_LT(Flat(npc.transform().position(), held), 0.1f);
    EXPECT_EQ(arrivals, 0);

    // Her leaving is enough to resume. No new order is given, so the single arrival counted below
    // belongs to the order from the start of the test.
    PlacePlayer({15, 0, 15});
    world.Step();
    EXPECT_FALSE(npc.playerDetected);
    EXPECT_FALSE(npc.agent()->isStopped);
    world.Advance(6.0);
    EXPECT_EQ(arrivals, 1);  // walked on to its goal
}

TEST_F(NpcScene, PlayerTestBoundaryIsTwoUnits) {
    HumanAIMovement& npc = Mover("/Follower");
    const glm::vec3 p = npc.transform().position();  // x near -12: adding 2 stays exact
    struct Case {
        float d;
        bool detected;
    };
    // The range is open at its end: 1.99 is detected and exactly 2 is not. Detected and undetected
    // cases alternate, so each has to undo the state left by the one before.
    for (const Case c : {Case{1.99f, true}, Case{2.0f, false}, Case{1.0f, true}, Case{2.5f, false}}) {
        SCOPED_TRACE(c.d);
        PlacePlayer(p + glm::vec3(c.d, 0, 0));
        world.Step();
        EXPECT_EQ(npc.playerDetected, c.detected);
        EXPECT_EQ(npc.agent()->isStopped, c.detected);
    }
}

TEST_F(NpcScene, SwitchedOffNpcStandsStillReportsNothingButKeepsFacingThePlayer) {
    HumanAIMovement& npc = Mover("/Follower");
    npc.setDestination(Ref<Transform>(At("/WalkGoal")));
    npc.DeactivateAI();
    const glm::vec3 p = npc.transform().position();
    // Each spot is less than 2 units away (the last is the root of 2, about 1.41) and asks for
    // another facing, so a turn left over from the spot before can't pass.
    for (const glm::vec3 side : {glm::vec3(1.5f, 0, 0), glm::vec3(0, 0, -1.5f), glm::vec3(-1, 0, 1)}) {
        PlacePlayer(p + side);
        world.Step();
        EXPECT_TRUE(npc.playerDetected);
        EXPECT_FALSE(npc.agent()->enabled());
        EXPECT_GT(glm::dot(npc.transform().forward(), glm::normalize(side)), 0.999f);
    }
    world.Advance(2.0);
    EXPECT_LT(Flat(npc.transform().position(), p), 1e-4f);
    EXPECT_EQ(arrivals, 0);
}

// ---- patrolling ----

TEST_F(NpcScene, FourPointRouteIsWalkedInOrderTurningTwoAndAHalfEarly) {
    HumanAIMovement& npc = Mover("/Patroller");
    const std::vector<glm::vec3> route = npc.patrolPoints;
    // Starts with 0 because the scene's first step has already aimed the patroller at point 0.
    std::vector<int> visited{0};
    glm::vec3 aimed = npc.destin;
    // The frame limit is a minute at 60 frames a second; it keeps a patrol that stops turning from
    // running the test for ever.
    for (int frame = 0; frame < 60 * 60 && visited.size() < 6; ++frame) {
        world.Step();
        if (npc.destin == aimed) continue;
        // The turn came when the point just aimed at was 2.5 units ahead (at most one frame's walk less).
        const float left = Flat(npc.transform().position(), aimed);
        // The position is read after the frame's walk. At 2.4 units a second a frame covers 0.04,
        // so a turn at 2.5 may read as 2.46, which is within the lower limit.
        EXPECT_LE(left, 2.5f + 0.02f) << "turn " << visited.size();
        EXPECT_GT(left, 2.5f - 0.1f) << "turn " << visited.size();
        aimed = npc.destin;
        // Stays -1 when the new aim is no route point, and the comparison with the expected order
        // then fails. Exact equality works because the aim is expected to be an unchanged copy of
        // a route point.
        int which = -1;
        for (std::size_t i = 0; i < route.size(); ++i)
            if (route[i] == aimed) which = static_cast<int>(i);
        visited.push_back(which);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    // The last aim was point 1, so 2 is next.
    EXPECT_EQ(npc.index, 2);
}

// A stopping distance above the turn distance, left over from an order, would halt her short of every
// point for good: she turns where she halts instead.
TEST_F(NpcScene, APatrolLeftWithALongStoppingDistanceStillGoesRound) {
    HumanAIMovement& npc = Mover("/Patroller");
    const std::vector<glm::vec3> route = npc.patrolPoints;
    npc.setDestination(Ref<Transform>(At("/WalkGoal")), 3.0f);
    // Setting up the patrol leaves the stopping distance of the order alone, and 3 is more than
    // the 2.5 at which she would turn.
    npc.PetrollingSetUp();
    ASSERT_FLOAT_EQ(npc.agent()->stoppingDistance, 3.0f);
    // The list opens with point 1, since the scene's start left index at 1. Five aims are four
    // turns, a full lap of the four points.
    std::vector<glm::vec3> aimed{npc.destin};
    for (int frame = 0; frame < 60 * 60 && aimed.size() < 5; ++frame) {
        world.Step();
        if (npc.destin != aimed.back()) aimed.push_back(npc.destin);
    }
    ASSERT_EQ(aimed.size(), 5u) << "the patrol stopped at point " << npc.index - 1;
    // A point outside the route yields route.size(), which a remainder by that size can't equal,
    // so a stray aim fails the check below.
    auto which = [&](const glm::vec3& p) {
        return static_cast<std::size_t>(std::find(route.begin(), route.end(), p) - route.begin());
    };
    for (std::size_t i = 1; i < aimed.size(); ++i)
        EXPECT_EQ(which(aimed[i]), (which(aimed[i - 1]) + 1) % route.size()) << "turn " << i << ": the route in order";
}

TEST_F(NpcScene, PatrolResumesFromItsIndexAndStartsAgainAfterAFullLap) {
    HumanAIMovement& npc = Mover("/Patroller");
    // 3 is the last of the four points. The order that follows ends the patrol but leaves index
    // alone, so the set-up goes on from here.
    npc.index = 3;
    npc.setDestination(Ref<Transform>(At("/WalkGoal")), 2.0f);
    EXPECT_FALSE(npc.isPetrolling);

    npc.PetrollingSetUp();
    EXPECT_TRUE(npc.isPetrolling);
    EXPECT_EQ(npc.destination, nullptr);
    EXPECT_EQ(npc.destin, npc.patrolPoints[3]);
    // The set-up took point 3 and moved index to 4, one past the end; the wrap to the start is
    // left to the next use.
    EXPECT_EQ(npc.index, 4);
    EXPECT_EQ(npc.agent()->destination(), npc.patrolPoints[3]);

    npc.PetrollingSetUp();  // index past the end: the route starts over instead of reading beyond it
    EXPECT_EQ(npc.destin, npc.patrolPoints[0]);
    EXPECT_EQ(npc.index, 1);
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(NpcScene, PatrollerHaltedForThePlayerResumesWhenSheLeaves) {
    HumanAIMovement& npc = Mover("/Patroller");
    world.Advance(1.0);
    const glm::vec3 p = npc.transform().position();
    PlacePlayer(p + glm::vec3(0, 0, 1));
    world.Advance(1.0);
    EXPECT_TRUE(npc.agent()->isStopped);
    // With a speed of 2.4 and an acceleration of 8 the braking distance is 5.76 / 16 = 0.36, so
    // 0.5 leaves a little room and still fails an NPC that walks on.
    EXPECT_LT(Flat(npc.transform().position(), p), 0.5f);  // braked to a halt (v^2 / 2a = 0.36)
    PlacePlayer({15, 0, 15});
    world.Advance(2.0);
    EXPECT_FALSE(npc.agent()->isStopped);
    EXPECT_GT(Flat(npc.transform().position(), p), 2.0f);
}

TEST_F(NpcScene, PatrolRouteLoopsForEver) {
    // This walker has its own component, whose destination is a point, not a Transform as in
    // HumanAIMovement. Five aims over its three points are enough to show the wrap from the last
    // to the first.
    PatrolRoute& walker = Get<PatrolRoute>("/Background");
    const std::vector<glm::vec3> route = walker.patrolPoints;
    std::vector<glm::vec3> aimed{walker.destination};
    for (int frame = 0; frame < 60 * 40 && aimed.size() < 5; ++frame) {
        world.Step();
        if (walker.destination != aimed.back()) aimed.push_back(walker.destination);
    }
    EXPECT_EQ(aimed, (std::vector<glm::vec3>{route[0], route[1], route[2], route[0], route[1]}));
}

TEST_F(NpcScene, StickToGroundDropsPointsOntoTheFloorAndLeavesMisses) {
    HumanAIMovement& npc = Mover("/Follower");
    // The first and third points are above the floor, at heights 5 and 400, and both have to land
    // at 0.1, so the drop must reach far. The second lies beside the floor.
    npc.patrolPoints = {{1, 5, 1}, {100, 5, 100}, {2, 400, -3}};
    npc.StickToGround();
    ASSERT_EQ(npc.patrolPoints.size(), 3u);
    EXPECT_NEAR(npc.patrolPoints[0].y, 0.1f, 1e-3f);
    EXPECT_EQ(npc.patrolPoints[0].x, 1.0f);
    EXPECT_EQ(npc.patrolPoints[1], glm::vec3(100, 5, 100));  // nothing below
    EXPECT_NEAR(npc.patrolPoints[2].y, 0.1f, 1e-3f);
}

// ---- pace and walk feed ----

TEST_F(NpcScene, RunTogglesBetweenRunningAndWalkingPace) {
    HumanAIMovement& npc = Mover("/Follower");
    NavMeshAgent& agent = *npc.agent();
    // A value that Run has to replace, so the 8 checked below can't be one that was there before.
    agent.acceleration = 3.0f;
    struct Step {
        float speed;
        bool run;
    };
    // Run takes no argument and flips the pace with each call, so three calls give 8, 2.4 and 8
    // again.
    for (const Step s : {Step{8.0f, true}, Step{2.4f, false}, Step{8.0f, true}}) {
        npc.Run();
        EXPECT_EQ(agent.speed, s.speed);
        EXPECT_EQ(agent.acceleration, 8.0f);
        EXPECT_EQ(npc.animator()->GetBool("Run"), s.run);
        EXPECT_EQ(npc.running, s.run);
    }
}

TEST_F(NpcScene, WalkFeedIsTheZPartOfTheVelocity) {
    HumanAIMovement& npc = Mover("/Follower");
    // On a diagonal the z part is clearly less than the speed, which tells the two apart: a
    // velocity of (1.7, 0, -1.7) has a length of about 2.4 but feeds 1.7, without the sign.
    At("/WalkGoal").SetPosition({4, 0, -4});  // a diagonal walk
    npc.setDestination(Ref<Transform>(At("/WalkGoal")));
    world.Advance(3.0);
    const glm::vec3 v = npc.agent()->velocity();
    ASSERT_GT(glm::length(v), 2.0f);
    EXPECT_NEAR(npc.animator()->GetFloat("Vertical"), std::abs(v.z), 0.05f);
    EXPECT_LT(npc.animator()->GetFloat("Vertical"), glm::length(v) - 0.4f);
    EXPECT_EQ(npc.zspeed, npc.animator()->GetFloat("Vertical"));
}

// ---- the friend ----

TEST_F(NpcScene, FriendStopsWithinOneUnitOfItsCapturedPointAndSwitchesOff) {
    FriendController& friendly = Get<FriendController>("/Friend");
    Animator& anim = *world.Find("/Friend")->GetComponent<Animator>();
    const glm::vec3 stop = At("/FriendStop").position();
    EXPECT_EQ(friendly.stopPoint, stop);
    EXPECT_TRUE(anim.GetBool("walk"));
    At("/FriendStop").SetPosition({12, 0, 20});  // captured at start: no effect

    // Gives up after ten seconds of frames, and the assertion after the loop then tells a friend
    // still walking from one that stopped.
    int frame = 0;
    while (friendly.walking && frame++ < 60 * 10) world.Step();
    ASSERT_FALSE(friendly.walking);
    EXPECT_LT(friendly.RMDist, 1.0f);
    // A frame at 1.4 units a second covers about 0.023, so the first reading under 1 can't be
    // below 0.977; the further 0.01 is leeway.
    EXPECT_GT(friendly.RMDist, 1.0f - 1.4f / 60.0f - 0.01f);  // the first frame within 1
    EXPECT_FALSE(anim.GetBool("walk"));
    EXPECT_FALSE(friendly.enabled());

    // Put back by hand to show that the switched-off controller no longer runs: an update would
    // find the friend at its stop and clear the bool again.
    anim.SetBool("walk", true);
    world.Advance(1.0);  // nothing reaches it any more
    EXPECT_FALSE(friendly.enabled());
    EXPECT_TRUE(anim.GetBool("walk"));
}

// A script switching a patrol on without points, as a level does after its set-up: one error, not one a frame.
TEST_F(NpcScene, APatrolWithoutPointsIsRefusedOnceAndTheNpcStaysPut) {
    HumanAIMovement& npc = Mover("/Follower");
    npc.setDestination(Ref<Transform>(At("/WalkGoal")));
    world.Advance(8.0);  // there: the patrol step would turn for a next point at once
    ASSERT_LT(Flat(npc.transform().position(), At("/WalkGoal").position()), 1.0f);
    npc.patrolPoints.clear();
    const glm::vec3 before = npc.transform().position();
    npc.PetrollingSetUp();
    // The set-up has just refused, but the flag is forced on from outside, so the patrol step
    // meets the empty list in each frame that follows.
    npc.isPetrolling = true;
    world.Advance(2.0);
    EXPECT_TRUE(world.ErrorLogged("PetrollingSetUp on '/Follower' ignored: patrolPoints is empty"));
    // Two seconds are about 120 frames, so an error logged by the patrol step itself would show as
    // a far higher count.
    EXPECT_EQ(world.ErrorCount(), 1);
    EXPECT_LT(Flat(npc.transform().position(), before), 0.5f);
}

TEST(NpcMissingPartsTest, MissingAgentOrStoppingPointIsLoggedAndNothingBreaks) {
    TestWorld world;
    InstallEngineSystems(world.engine());
    // Neither object gets its partner components, and no scene is loaded, so what is missing has
    // to be noticed by the components themselves.
    HumanAIMovement& bare = world.CreateWith<HumanAIMovement>("Bare");
    FriendController& lost = world.CreateWith<FriendController>("Lost");
    world.Step(3);
    EXPECT_TRUE(world.ErrorLogged("HumanAIMovement on '/Bare' has no NavMeshAgent"));
    EXPECT_TRUE(world.ErrorLogged(
        "FriendController on '/Lost' needs an Animator and m_StoppingPoint; it stays put"));
    EXPECT_FALSE(lost.enabled());
    // Without an agent these three calls have nothing to steer. Each has to return without a
    // crash; only the message of the first is checked.
    bare.setDestination(Ref<Transform>(world.Find("/Lost")->transform()));
    bare.PetrollingSetUp();
    bare.Run();
    EXPECT_TRUE(world.ErrorLogged("setDestination on '/Bare' ignored: it has no NavMeshAgent"));
}

}  // namespace
