#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "characters/CharactersRegistration.h"
#include "characters/JoystickEvent.h"
#include "doors/DoorManager.h"
#include "doors/DoorsRegistration.h"
#include "doors/InSide.h"
#include "effects/EffectsRegistration.h"
#include "doors/OutSide.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "npc/HumanAIMovement.h"
#include "npc/NpcRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using DoorSystem::DoorManager;
using nlohmann::json;
using testing_support::TestWorld;

namespace {

// Measures on the ground plane only, so a difference in height between a character and a door
// point does not count.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// A mover that trigger volumes see: a kinematic body following its transform.
json Visitor(const std::string& name, const std::string& tag, glm::vec3 at, json extra = json::array()) {
    // The capsule is 1.8 high and centred at 0.9, so its lower end lies at 0.9 - 0.9 = 0, level
    // with the object's origin on the floor. Gravity is off and the body is kinematic, so only the
    // transform, an agent or root motion moves the visitor.
    json components = {{{"type", "engine::Rigidbody"}, {"fields", {{"isKinematic", true}, {"useGravity", false}}}},
                       {{"type", "CapsuleCollider"}, {"fields", {{"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}}}},
                       {{"type", "engine::Animator"}, {"fields", {{"controller", "character"}}}}};
    for (auto& c : extra) components.push_back(c);
    return {{"name", name}, {"tag", tag}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

// The door prefab at the origin (inside is +Z, "MoveIn" at z 2.5, "MoveOut" at z -2.5) between a room
// and a hall, the played girl, an NPC walking on the floor's mesh, and a visitor of another tag.
struct DoorTest : ::testing::Test {
    // Runs once, before the first fixture of the suite is built, so the component types are
    // registered by the time Load names them in its JSON.
    static void SetUpTestSuite() {
        TestWorld::AddTypes(RegisterDoorsTypes);
        TestWorld::AddTypes(RegisterCharactersTypes);
        TestWorld::AddTypes(RegisterNpcTypes);
        TestWorld::AddTypes(RegisterEffectsTypes);  // the characters' guidance arrows
    }

    TestWorld world;

    // The caller's fields end up on the prefab's DoorManager, but the two room paths are written
    // over whatever was passed. A test can therefore vary tags and switches and still rely on Room
    // and Hall.
    void Load(json doorFields = json::object()) {
        doorFields["RoomItems"] = "/Room";
        doorFields["previousRoomItems"] = "/Hall";
        // The scene starts with the player outside: the girl stands at z -4, the hall is on and
        // the room is off. The floor's box is 0.2 thick and centred at -0.1, so its top is at y 0,
        // the same height as the navigation plane.
        json objects = json::array({
            {{"name", "Floor"},
             {"components",
              {{{"type", "engine::NavMeshSource"}, {"fields", {{"shape", "Plane"}, {"size", {40, 0, 40}}}}},
               {{"type", "engine::BoxCollider"}, {"fields", {{"center", {0, -0.1, 0}}, {"size", {40, 0.2, 40}}}}}}}},
            {{"name", "Room"}, {"active", false}},
            {{"name", "Hall"}},
            {{"name", "New_joystick"}, {"components", {{{"type", "Joystick"}}}}},
            {{"name", "Switcher"},
             {"components",
              {{{"type", "PlayerSwitching"}, {"fields", {{"joystick", "/New_joystick"}, {"Players", {"/Girl"}}}}}}}},
            {{"prefab", "Door"}, {"name", "Door"}, {"set", {{"DoorManager", doorFields}}}},
            {{"prefab", "Girl"},
             {"name", "Girl"},
             {"position", {0, 0, -4}},
             {"set", {{"JoystickEvent", {{"stick", "/New_joystick"}}}}}},
            Visitor("Npc", "AI", {6, 0, -6},
                    {{{"type", "engine::NavMeshAgent"}, {"fields", {{"speed", 2}, {"acceleration", 8}}}},
                     {{"type", "Hearth::AI::HumanAIMovement"}}}),
            Visitor("Teacher", "Teacher", {-6, 0, -4}),
            Visitor("Stranger", "Untagged", {-9, 0, -4}),
        });
        // Each reported loading problem becomes a failure of its own, and ADD_FAILURE does not
        // stop the test, so one run lists them all.
        for (const auto& p : world.LoadSceneJson({{"objects", objects}})) ADD_FAILURE() << p;
        // One step lets the components find each other before a test reads or moves anything.
        world.Step();
    }

    DoorManager& door() { return *world.Find("/Door")->GetComponent<DoorManager>(); }
    Animator& doorAnim() { return *world.Find("/Door")->GetComponent<Animator>(); }
    GameObject& Obj(const std::string& path) { return *world.Find(path); }
    Transform& At(const std::string& path) { return Obj(path).transform(); }
    Animator& AnimOf(const std::string& path) { return *Obj(path).GetComponent<Animator>(); }
    Joystick& stick() { return *Obj("/New_joystick").GetComponent<Joystick>(); }
    bool Armed() { return Obj("/Door/GoInSide").activeSelf() && Obj("/Door/GoOutSide").activeSelf(); }
    // The two animator flags stand for the two directions: "inside" is raised by an entry from
    // outside, "openDoor" by one from inside. Tests that care about the direction read the flag
    // itself.
    bool Opened() { return doorAnim().GetBool("inside") || doorAnim().GetBool("openDoor"); }
    // Walks the visitor from where it stands towards the trigger volume in front of (z -1) or behind
    // (z 1) the door, and stops it there as soon as the door opens, so times count from the entry.
    void WalkInto(const std::string& path, float z, int steps = 20) {
        // The start is read once, so the steps are equally long: from z -4 to z -1 in 20 steps is
        // 0.15 a step. Small steps matter because a volume must see the body inside it during a
        // world step, and a single long jump could pass it by.
        const glm::vec3 from = At(path).position();
        const glm::vec3 to(0, 0, z);
        // Counting from 1 makes the last factor steps/steps = 1, so a visitor for whom the door
        // stays shut ends exactly on the target point.
        for (int i = 1; i <= steps && !Opened(); ++i) {
            At(path).SetPosition(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            world.Step();
        }
    }
};

}  // namespace

TEST_F(DoorTest, FindsItsPartsAndTheTriggersFindTheDoor) {
    Load();
    DoorManager& d = door();
    EXPECT_EQ(d.inSide, world.Find("/Door/GoInSide"));
    EXPECT_EQ(d.outSide, world.Find("/Door/GoOutSide"));
    EXPECT_EQ(d.moveIn, &At("/Door/MoveIn"));
    EXPECT_EQ(d.moveOut, &At("/Door/MoveOut"));
    EXPECT_TRUE(d.playerSwitch);
    EXPECT_TRUE(d.animator());
    EXPECT_EQ(Obj("/Door/GoInSide").GetComponent<DoorSystem::InSide>()->doorManager, &d);
    EXPECT_EQ(Obj("/Door/GoOutSide").GetComponent<DoorSystem::OutSide>()->doorManager, &d);
    // The door's messages spell the phrase both ways, as the next test shows, so both spellings
    // are searched.
    EXPECT_FALSE(world.ErrorLogged("not found"));
    EXPECT_FALSE(world.ErrorLogged("Not found"));
}

TEST_F(DoorTest, EachMissingPartIsReportedOnItsOwnAndTheOthersAreStillFound) {
    // A bare door with only its "MoveOut" point, in a scene without character switching.
    GameObject& bare = world.Create("BareDoor");
    world.Create("MoveOut", &bare);
    DoorManager& d = bare.AddComponent<DoorManager>();
    // This trigger has no parent at all, which is what brings up the message about the door's
    // parent.
    GameObject& loose = world.Create("LooseTrigger");
    auto& trigger = loose.AddComponent<DoorSystem::InSide>();
    world.Step();
    // The texts have to match the logged messages letter for letter, unusual spellings included.
    for (const char* text : {"Animator Not found at BareDoor", "GoInSide Trigger is nqot found in childrens of BareDoor",
                             "GoOutSide Trigger is not found in childrens of BareDoor",
                             "PlayerSwitching Object is not found in Scene.",
                             "MoveIn Object is not found in childrens of BareDoor",
                             "Door's parent does not contains DoorManager."})
        EXPECT_TRUE(world.ErrorLogged(text)) << text;
    // The point that does exist must not be reported, so one failed lookup neither hides nor fails
    // the others.
    EXPECT_FALSE(world.ErrorLogged("MoveOut Object"));
    EXPECT_TRUE(d.moveOut);
    EXPECT_FALSE(trigger.doorManager);

    // The door without its parts still opens and shuts for a visitor of another tag; nothing breaks.
    d.Tags = {{"Teacher", true}};
    GameObject& teacher = world.Create("Teacher");
    teacher.SetTag("Teacher");
    // The count is taken after the expected reports about missing parts, so only errors caused by
    // the passage itself would raise it.
    const int errors = world.ErrorCount();
    // The bare door has no volumes to walk into, so the entry is handed to the manager directly.
    d.PullInSideTriggerEnter(teacher);
    world.Advance(1.0);
    EXPECT_EQ(world.ErrorCount(), errors);
}

TEST_F(DoorTest, ThePlayerFromOutsideIsWalkedInAndTheRoomSwitchedOn) {
    Load();
    DoorManager& d = door();
    WalkInto("/Girl", -1.0f);

    // Opened: the room on, the hall off, the joystick taken, the girl turned to "MoveIn" and walked.
    EXPECT_TRUE(doorAnim().GetBool("inside"));
    EXPECT_FALSE(doorAnim().GetBool("openDoor"));
    EXPECT_FALSE(Armed());
    EXPECT_TRUE(Obj("/Room").activeSelf());
    EXPECT_FALSE(Obj("/Hall").activeSelf());
    EXPECT_FALSE(stick().enabled());
    EXPECT_EQ(d.m_Player, world.Find("/Girl"));
    EXPECT_EQ(d.targetPosition, At("/Door/MoveIn").position());
    // MoveIn lies at z 2.5, straight ahead of a girl coming from z -4, so her forward axis must be
    // +Z. The y check makes sure she is turned about the vertical only and does not tilt towards
    // the point.
    EXPECT_NEAR(At("/Girl").forward().z, 1.0f, 1e-3f);
    EXPECT_NEAR(At("/Girl").forward().y, 0.0f, 1e-4f);
    EXPECT_TRUE(AnimOf("/Girl").applyRootMotion());
    EXPECT_TRUE(d.isMoving);
    // The animator acts on changed parameters when it is next updated, so the walking state can be
    // seen one step after the entry at the earliest.
    world.Step();
    EXPECT_TRUE(AnimOf("/Girl").GetCurrentAnimatorStateInfo(0).IsName("WalkThroughDoor"));

    // Idle's 2 s were read: 2 s of root motion, then 3.6 s of pull onto the point.
    world.Advance(1.9);
    EXPECT_GT(At("/Girl").position().z, 0.0f);  // root motion carried her through the door
    // Now about 5.7 s after the entry, just past 2 + 3.6 = 5.6 s, so the pull is over and control
    // is given back. The door still needs about 0.5 s to shut, which is why the volumes are not
    // armed yet.
    world.Advance(3.8);
    EXPECT_LT(Flat(At("/Girl").position(), At("/Door/MoveIn").position()), 0.01f);
    EXPECT_TRUE(stick().enabled());
    EXPECT_FALSE(AnimOf("/Girl").applyRootMotion());
    EXPECT_FALSE(d.isMoving);
    EXPECT_FALSE(Armed());  // still shutting

    // About 6.3 s after the entry, past 5.6 + 0.5 = 6.1 s, so the door has shut and both volumes
    // are back on.
    world.Advance(0.6);
    EXPECT_FALSE(doorAnim().GetBool("inside"));
    EXPECT_TRUE(Armed());
    EXPECT_TRUE(Obj("/Room").activeSelf());
}

TEST_F(DoorTest, ThePlayerFromInsideEndsExactlyOnMoveOutAndTheHallIsSwitchedBackOn) {
    Load();
    // The rooms are swapped by hand to match a player who is already inside, so the passage has
    // something to switch in both of them.
    Obj("/Room").SetActive(true);
    Obj("/Hall").SetActive(false);
    At("/Girl").SetPosition({0, 0, 4});
    // The jump from z -4 to z 4 is settled by a step of its own, so the walk into the inner volume
    // starts with the body already on that side.
    world.Step();
    WalkInto("/Girl", 1.0f);
    EXPECT_TRUE(doorAnim().GetBool("openDoor"));
    EXPECT_FALSE(Obj("/Room").activeSelf());
    EXPECT_TRUE(Obj("/Hall").activeSelf());
    EXPECT_NEAR(At("/Girl").forward().z, -1.0f, 1e-3f);
    world.Advance(5.9);
    // Compared exactly and with height, not within a tolerance on the ground: the pull has to
    // finish on the point itself, not merely near it.
    EXPECT_EQ(At("/Girl").position(), At("/Door/MoveOut").position());
    world.Advance(0.6);
    EXPECT_FALSE(doorAnim().GetBool("openDoor"));
    EXPECT_TRUE(Armed());
}

TEST_F(DoorTest, ARunningPlayerIsBroughtBackToWalking) {
    Load();
    Obj("/Girl").GetComponent<JoystickEvent>()->Run();
    // Makes sure the flag was really set, otherwise the check after the walk would pass without
    // the door having done anything.
    ASSERT_TRUE(AnimOf("/Girl").GetBool("Run"));
    WalkInto("/Girl", -1.0f);
    EXPECT_FALSE(AnimOf("/Girl").GetBool("Run"));
}

TEST_F(DoorTest, ASecondCharacterWhileTheDoorIsOpenIsNotServed) {
    Load();
    WalkInto("/Girl", -1.0f);
    At("/Npc").SetPosition({0, 0, 4});
    WalkInto("/Npc", 1.0f);
    EXPECT_FALSE(doorAnim().GetBool("openDoor"));
    EXPECT_EQ(door().m_Player, world.Find("/Girl"));
    EXPECT_TRUE(Obj("/Npc").GetComponent<NavMeshAgent>()->enabled());
}

TEST_F(DoorTest, AnNpcIsWalkedThroughAtWalkingPaceAndHeadsForItsDestinationAgain) {
    Load();
    GameObject& npc = Obj("/Npc");
    NavMeshAgent& agent = *npc.GetComponent<NavMeshAgent>();
    // Running matters for the timing below, because the length of the animator state that is
    // current at the entry decides how long the root motion lasts.
    npc.GetComponent<Hearth::AI::HumanAIMovement>()->Run();
    ASSERT_TRUE(AnimOf("/Npc").GetBool("Run"));
    // The girl is moved aside so that the NPC is the one to open the door. Its start at z -5 and
    // its goal at z 8 put the door at the origin on the straight line between them.
    At("/Girl").SetPosition({8, 0, -8});
    At("/Npc").SetPosition({0, 0, -5});
    world.Step();
    const glm::vec3 goal(0, 0, 8);
    ASSERT_TRUE(agent.SetDestination(goal));
    // The limit of 600 steps turns an agent that never reaches the door into a failed assertion
    // below instead of an endless loop.
    for (int i = 0; i < 600 && !doorAnim().GetBool("inside"); ++i) world.Step();

    ASSERT_TRUE(doorAnim().GetBool("inside"));
    EXPECT_FALSE(agent.enabled());
    EXPECT_TRUE(door().navigationSuspended());
    // The destination is kept by the door while the agent is disabled, so that the agent can be
    // sent on to it after the passage.
    EXPECT_EQ(door().destination, agent.destination());
    EXPECT_FALSE(AnimOf("/Npc").GetBool("Run"));
    EXPECT_TRUE(Obj("/Room").activeSelf() == false && Obj("/Hall").activeSelf());  // NPCs leave the rooms alone
    EXPECT_TRUE(stick().enabled());

    // It was running, so the Run state's 0.8 s were read: 0.8 s of root motion, 1.45 s of pull, 0.5 s.
    world.Advance(2.4);
    EXPECT_LT(Flat(At("/Npc").position(), At("/Door/MoveIn").position()), 0.01f);
    EXPECT_FALSE(agent.enabled());  // not before the door has shut
    world.Advance(0.5);
    EXPECT_TRUE(Armed());
    EXPECT_TRUE(agent.enabled());
    EXPECT_FALSE(door().navigationSuspended());
    // From MoveIn at z 2.5 to the goal at z 8 is 5.5 units, about 2.75 s at the scene's speed of
    // 2, so 5 s leave room for speeding up and slowing down.
    world.Advance(5.0);
    EXPECT_LT(Flat(At("/Npc").position(), goal), 0.5f);
}

TEST_F(DoorTest, AnUnservedTagIsIgnored) {
    Load();
    // The door stays shut, so the stranger makes the full walk and ends at z -1 inside the volume.
    // The tag alone keeps the door from answering.
    WalkInto("/Stranger", -1.0f);
    EXPECT_FALSE(Opened());
    EXPECT_TRUE(Armed());
    EXPECT_FALSE(door().m_Player);
}

// Visitors that only open and shut the door: it shuts about 0.5 s after the entry and nobody is walked.
TEST_F(DoorTest, VisitorsThatAreNotWalkedOnlyOpenAndShutTheDoor) {
    struct Case {
        const char* what;
        json fields;
        std::string visitor;
        float z;
    };
    // The first three rows replace the door's tag list, so the teacher's entry is the only one.
    // The last row keeps the prefab's list and only clears the flag for the player's walk.
    const std::vector<Case> cases = {
        {"non-state entry from outside without the tag AI",
         {{"Tags", {{{"Tag", "Teacher"}, {"hasState", false}}}}}, "/Teacher", -1.0f},
        {"state entry of a tag other than AI or Player", {{"Tags", {{{"Tag", "Teacher"}, {"hasState", true}}}}},
         "/Teacher", -1.0f},
        {"non-state entry from inside of a tag other than AI or Player",
         {{"Tags", {{{"Tag", "Teacher"}, {"hasState", false}}}}}, "/Teacher", 1.0f},
        {"the player with playPlayerAnimation clear", {{"playPlayerAnimation", false}}, "/Girl", -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.fields);
        // Visitors start on the outside, so a row with a positive z first puts its visitor behind
        // the door.
        if (c.z > 0) {
            At(c.visitor).SetPosition({0, 0, 4});
            world.Step();
        }
        WalkInto(c.visitor, c.z);
        ASSERT_TRUE(Opened());
        const glm::vec3 stood = At(c.visitor).position();
        const glm::quat facing = At(c.visitor).rotation();
        // The door shuts about 0.5 s after the entry. This check at 0.45 s finds it open, and the
        // one after another 0.15 s, at 0.60 s, finds it shut.
        world.Advance(0.45);
        EXPECT_TRUE(Opened());
        EXPECT_EQ(At(c.visitor).position(), stood);
        if (c.visitor == "/Girl") {
            EXPECT_EQ(At(c.visitor).rotation(), facing);
        }
        At(c.visitor).SetPosition({-5, 0, -5});  // walks on, before the re-armed volume could see it again
        world.Advance(0.15);
        EXPECT_FALSE(Opened());
        EXPECT_TRUE(Armed());
        // Whatever the entry took is given back.
        EXPECT_TRUE(stick().enabled());
        EXPECT_FALSE(AnimOf(c.visitor).applyRootMotion());
        EXPECT_FALSE(door().isMoving);
    }
}

namespace {

// The leaf's turn about its hinge, in degrees (negative: opened into the room, +Z).
float LeafYaw(const Transform& leaf) {
    const glm::vec3 r = leaf.right();
    return glm::degrees(std::atan2(-r.z, r.x));
}

}  // namespace

struct SwingCase {
    const char* from;
    float startZ, volumeZ;
    const char* param;
    float openYaw;  // the leaf swings to the side the girl walks to
};

struct DoorSwingTest : DoorTest, ::testing::WithParamInterface<SwingCase> {};

TEST_P(DoorSwingTest, TheLeafSwingsAwayFromThePasserOverItsClipAndBackAndItsColliderTurnsWithIt) {
    const SwingCase& c = GetParam();
    Load();
    At("/Girl").SetPosition({0, 0, c.startZ});
    world.Step();
    Transform& leaf = At("/Door/Leaf");
    Collider* panel = Obj("/Door/Leaf/Panel").GetComponent<BoxCollider>().TryGet();
    ASSERT_NE(panel, nullptr);
    // A ray across the doorway from the girl's side (off the middle, where she walks), and one
    // across where the open leaf lies, from beside the doorway and short of its middle.
    const float dir = c.startZ < 0 ? 1.0f : -1.0f;
    const float side = c.openYaw < 0 ? 0.6f : -0.6f;
    auto frontHit = [&] {
        RaycastHit hit;
        return Physics::Raycast({0.45f, 1.5f, -3.0f * dir}, {0, 0, dir}, hit, 6.0f) && hit.collider == panel;
    };
    auto sideHit = [&] {
        RaycastHit hit;
        return Physics::Raycast({-2, 1, side}, {1, 0, 0}, hit, 1.6f) && hit.collider == panel;
    };
    EXPECT_NEAR(LeafYaw(leaf), 0.0f, 1e-3f);
    EXPECT_TRUE(frontHit()) << "the shut leaf closes the doorway";
    EXPECT_FALSE(sideHit());

    WalkInto("/Girl", c.volumeZ);
    ASSERT_TRUE(doorAnim().GetBool(c.param));
    EXPECT_NEAR(LeafYaw(leaf), 0.0f, 1.0f) << "the swing starts from shut";
    world.Advance(0.5);
    EXPECT_NEAR(LeafYaw(leaf), c.openYaw / 2, 8.0f) << "half way through the one-second clip";
    world.Advance(0.6);
    EXPECT_NEAR(LeafYaw(leaf), c.openYaw, 0.5f);
    EXPECT_TRUE(sideHit()) << "the collider lies where the open leaf is";
    EXPECT_FALSE(frontHit()) << "the doorway is clear";

    // It stays open while the girl is walked through, and swings back once she is past.
    int frames = 0;
    while (doorAnim().GetBool(c.param) && frames++ < 600) {
        ASSERT_NEAR(LeafYaw(leaf), c.openYaw, 0.5f);
        world.Step();
    }
    ASSERT_FALSE(doorAnim().GetBool(c.param));
    EXPECT_GT(std::abs(At("/Girl").position().z), 2.0f) << "she is through";
    world.Advance(0.5);
    EXPECT_NEAR(LeafYaw(leaf), c.openYaw / 2, 8.0f);
    world.Advance(0.6);
    EXPECT_NEAR(LeafYaw(leaf), 0.0f, 0.5f);
    EXPECT_TRUE(doorAnim().GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_TRUE(frontHit());
    EXPECT_FALSE(sideHit());
    EXPECT_FALSE(world.ErrorLogged("moves"));
}

INSTANTIATE_TEST_SUITE_P(BothWays, DoorSwingTest,
                         ::testing::Values(SwingCase{"FromOutside", -4.0f, -1.0f, "inside", -90.0f},
                                           SwingCase{"FromInside", 4.0f, 1.0f, "openDoor", 90.0f}),
                         [](const auto& info) { return std::string(info.param.from); });
