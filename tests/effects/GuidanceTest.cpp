/*
 * Checks how a guide arrow and a trail of waypoints lead the player to a goal. Pointer turns an
 * object towards its goal, SelfDeactived hides a waypoint when the tagged visitor enters it, and
 * PathParticlePointer moves its arrow on to the next waypoint still showing. The trail tests share
 * one fixture whose trail stays inactive until a test switches it on; each visit then fires a
 * waypoint's trigger handler and runs one frame before anything is checked. When the trail is
 * finished or switched off, the final goal passes to the player's own arrow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/PathParticlePointer.h"
#include "effects/Pointer.h"
#include "effects/SelfDeactived.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/physics/BoxCollider.h"
#include "game_flow/LevelManager.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Moves the goal during the frame's updates, as a walking NPC goal would.
class Mover : public Behaviour {
public:
    glm::vec3 perFrame{0.0f};
    void Update() override { transform().Translate(perFrame, true); }
};

// The dot product of two unit vectors is the cosine of their angle, so 0.9999 lets the arrow be
// off by about 0.8 degrees. The two positions must differ: normalizing a zero vector gives no
// usable direction and the comparison fails.
bool Faces(const Transform& arrow, const Transform& goal) {
    const glm::vec3 to = glm::normalize(goal.position() - arrow.position());
    return glm::dot(arrow.forward(), to) > 0.9999f;
}

}  // namespace

TEST(PointerTest, FacesItsGoalAfterTheFramesUpdatesEvenAtAnotherHeight) {
    TestWorld world;
    GameObject& tina = world.Create("Tina");
    // The arrow is a child of the walking player, so its own position changes every frame as well
    // as the goal's.
    GameObject& arrowObject = world.Create("Arrow", &tina);
    arrowObject.transform().SetLocalPosition({0, 2, 0});
    auto& arrow = arrowObject.AddComponent<Pointer>();
    auto& goal = world.CreateWith<Mover>("Goal");
    goal.transform().SetPosition({5, 8, 5});
    goal.perFrame = {0.0f, 0.0f, -1.0f};
    arrow.point = &goal.transform();
    auto& walk = tina.AddComponent<Mover>();
    walk.perFrame = {0.5f, 0.0f, 0.0f};

    for (int i = 0; i < 5; ++i) {
        world.Step();
        // Checked after each frame, because an arrow that turned before the movers ran would aim
        // from and at the previous frame's positions and miss by several degrees.
        EXPECT_TRUE(Faces(arrowObject.transform(), goal.transform())) << "frame " << i;
    }
    // After five frames the arrow is at (2.5, 2, 0) and the goal at (5, 8, 0), so the direction is
    // (2.5, 6, 0) before scaling and its y part is about 0.92.
    EXPECT_GT(arrowObject.transform().forward().y, 0.1f);  // tilted up towards the higher goal

    // Without a goal it stays as it was.
    const glm::quat before = arrowObject.transform().rotation();
    arrow.point = nullptr;
    world.Step(3);
    // Exact equality is intended: with no goal the rotation must not be touched, not even by a
    // tiny amount.
    EXPECT_EQ(arrowObject.transform().rotation(), before);
    // A destroyed goal is no goal.
    arrow.point = &goal.transform();
    // The Mover and its transform are gone after this line, so the last check uses only the
    // rotation saved earlier.
    DestroyImmediate(goal.gameObject());
    world.Step();
    EXPECT_EQ(arrowObject.transform().rotation(), before);
}

TEST(PointerTest, SetPointerRaisesIsUpdatedAndADirectWriteDoesNot) {
    TestWorld world;
    auto& arrow = world.CreateWith<Pointer>("Arrow");
    Transform& a = world.Create("A").transform();
    Transform& b = world.Create("B").transform();
    arrow.point = &a;
    EXPECT_FALSE(arrow.isUpdated);
    arrow.setPointer(&b);
    EXPECT_EQ(arrow.point, &b);
    EXPECT_TRUE(arrow.isUpdated);
    arrow.isUpdated = false;  // consumed by the vehicle
    arrow.point = &a;
    EXPECT_FALSE(arrow.isUpdated);
}

namespace {

// A trail of three waypoints with markers, the trail's own arrow and the player's arrow.
struct TrailTest : ::testing::Test {
    // The references below are initialised from the world in declaration order, so it has to stay
    // the first member; it is also destroyed last.
    TestWorld world;
    GameObject& player = world.Create("Tina");
    GameObject& playerArrowObject = world.Create("Arrow", &player);
    Pointer& playerArrow = playerArrowObject.AddComponent<Pointer>();
    Pointer& trailArrow = world.CreateWith<Pointer>("TrailArrow");
    GameObject& goal = world.Create("School");
    GameObject& trailObject = world.Create("Trail");
    // Kept in walking order, so an index here is also the waypoint's place on the trail, as Reach
    // and the checks expect.
    std::vector<GameObject*> waypoints;
    PathParticlePointer* trail = nullptr;
    BoxCollider* visitor = nullptr;
    BoxCollider* stranger = nullptr;

    void SetUp() override {
        auto& levelManager = world.CreateWith<Managers::LevelManager>("LevelManager");
        levelManager.SetEnabled(false);  // only its player is needed here
        levelManager.m_Player = &player;
        player.SetTag("Player");
        // The player's arrow starts hidden, so finding it active later proves that the trail
        // handed over to it.
        playerArrowObject.SetActive(false);

        // While the trail is inactive its waypoints, final point and arrow can be filled in before
        // a test starts it.
        trailObject.SetActive(false);  // activated by a level script
        for (int i = 0; i < 3; ++i) {
            GameObject& w = world.Create("Waypoint" + std::to_string(i), &trailObject);
            // Places the waypoints at z = 5, 10 and 15.
            w.transform().SetPosition({0, 0, 5.0f * (i + 1)});
            w.AddComponent<BoxCollider>().isTrigger = true;
            w.AddComponent<SelfDeactived>().m_Tag = "Player";
            waypoints.push_back(&w);
        }
        trail = &trailObject.AddComponent<PathParticlePointer>();
        trail->FinalPoint = &goal.transform();
        trail->Arrow = &trailArrow;
        visitor = &player.AddComponent<BoxCollider>();
        GameObject& dog = world.Create("Dog");
        dog.SetTag("Untagged");
        stranger = &dog.AddComponent<BoxCollider>();
        world.Step();
    }

    // Calls the trigger handler directly, so no collider has to be moved into the waypoint. The
    // frame afterwards gives the trail its chance to react, and the index must be 0 to 2.
    void Reach(int waypoint, BoxCollider& who) {
        waypoints[waypoint]->GetComponent<SelfDeactived>()->OnTriggerEnter(who);
        world.Step();
    }
};

}  // namespace

TEST_F(TrailTest, WalksItsWaypointsInOrderThenHandsTheFinalGoalToThePlayerArrow) {
    trailObject.SetActive(true);
    world.Step();
    ASSERT_EQ(trail->pointers.size(), 3u);
    EXPECT_EQ(trailArrow.point, &waypoints[0]->transform());  // the first waypoint, not the second

    Reach(0, *visitor);
    EXPECT_FALSE(waypoints[0]->activeSelf());
    EXPECT_EQ(trailArrow.point, &waypoints[1]->transform());
    Reach(1, *visitor);
    EXPECT_EQ(trailArrow.point, &waypoints[2]->transform());
    EXPECT_TRUE(trail->enabled());
    EXPECT_FALSE(playerArrowObject.activeSelf());

    // The last waypoint ends the trail: its arrow shows the final goal, the component disables
    // itself with an empty list, and the player's arrow is switched on with its updated flag
    // raised.
    Reach(2, *visitor);
    EXPECT_EQ(trailArrow.point, &goal.transform());
    EXPECT_FALSE(trail->enabled());
    EXPECT_TRUE(trail->pointers.empty());
    EXPECT_TRUE(playerArrowObject.activeSelf());
    EXPECT_EQ(playerArrow.point, &goal.transform());
    EXPECT_TRUE(playerArrow.isUpdated);

    // More pulls after the end read nothing past the list.
    trail->PullTrigger();
    trail->PullTrigger();
    EXPECT_EQ(trailArrow.point, &goal.transform());
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(TrailTest, AVisitorWithoutTheTagChangesNothing) {
    trailObject.SetActive(true);
    world.Step();
    Reach(0, *stranger);
    EXPECT_TRUE(waypoints[0]->activeSelf());
    EXPECT_EQ(trailArrow.point, &waypoints[0]->transform());
    EXPECT_EQ(trail->pointers.size(), 3u);
}

TEST_F(TrailTest, ALevelScriptSwitchingTheTrailOffHandsThePlayerArrowTheFinalGoalShown) {
    trailObject.SetActive(true);
    world.Step();
    Reach(0, *visitor);
    // No frame runs between this and the checks, so the handover has to happen during the
    // deactivation itself.
    trailObject.SetActive(false);
    EXPECT_TRUE(playerArrowObject.activeSelf());
    EXPECT_EQ(playerArrow.point, &goal.transform());
    EXPECT_TRUE(playerArrow.isUpdated);

    // Back on, it goes on from the waypoint still ahead.
    trailObject.SetActive(true);
    world.Step();
    EXPECT_EQ(trailArrow.point, &waypoints[1]->transform());
}

TEST_F(TrailTest, AWaypointThatVanishedOtherwiseIsSkipped) {
    trailObject.SetActive(true);
    world.Step();
    waypoints[1]->SetActive(false);  // e.g. hidden by a story step
    // One visit moves the arrow from waypoint 0 straight to 2, since 1 is no longer active.
    Reach(0, *visitor);
    EXPECT_EQ(trailArrow.point, &waypoints[2]->transform());
}

TEST_F(TrailTest, AMarkerThatRemovesItsMapMarkerVanishesAndLeavesTheMapAtOnce) {
    GameObject& marker = world.Create("Cafeteria");
    marker.AddComponent<BoxCollider>().isTrigger = true;
    auto& self = marker.AddComponent<SelfDeactived>();
    self.m_Tag = "Player";
    self.b_RemoveMaker = true;
    auto& map = marker.AddComponent<MiniMapMarker>();
    world.Step();

    // The wrong visitor goes first, because the right one hides the marker and would leave nothing
    // to compare.
    self.OnTriggerEnter(*stranger);
    EXPECT_TRUE(marker.activeSelf());
    EXPECT_TRUE(map.isActive);

    self.OnTriggerEnter(*visitor);
    EXPECT_FALSE(marker.activeSelf());
    EXPECT_FALSE(map.isActive);
    // Four seconds later the map marker must still be hidden, so its removal is not just a passing
    // state.
    world.Advance(4.0);
    EXPECT_FALSE(map.Visible());

    // Set to remove a marker it does not have: it stays where it is.
    GameObject& bare = world.Create("Bare");
    auto& bareSelf = bare.AddComponent<SelfDeactived>();
    bareSelf.m_Tag = "Player";
    bareSelf.b_RemoveMaker = true;
    world.Step();
    bareSelf.OnTriggerEnter(*visitor);
    EXPECT_TRUE(bare.activeSelf());
}

TEST_F(TrailTest, ATrailGoingAwayWithItsSceneHandsNothingOver) {
    trailObject.SetActive(true);
    world.Step();
    // Unlike switching the trail off, destroying it must leave the player's arrow hidden and
    // without a goal.
    DestroyImmediate(trailObject);
    EXPECT_FALSE(playerArrowObject.activeSelf());
    EXPECT_EQ(playerArrow.point, nullptr);

    GameObject& second = world.Create("SecondTrail");
    world.Create("Waypoint", &second);
    // This trail never gets an Arrow, so a handover attempted while its scene is replaced could
    // show up as the logged error checked below.
    second.AddComponent<PathParticlePointer>().FinalPoint = &goal.transform();
    world.Step();
    ASSERT_TRUE(world.LoadSceneJson({{"objects", nlohmann::json::array()}}, "Next").empty());
    EXPECT_FALSE(world.ErrorLogged("Arrow Object is missing."));
}
