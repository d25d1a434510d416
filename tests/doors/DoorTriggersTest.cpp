/*
 * Checks the door, room and lawn trigger volumes by calling OnTriggerEnter with a visitor's
 * collider, so no body has to be moved through a volume. A test usually adds a trigger component,
 * sets its tags and rooms, and steps the world once before the first entry so that the trigger can
 * resolve its door's parts. Outcomes are read back from animator flags, active objects, enabled
 * colliders and log lines. Delays are mostly bracketed: the clock is advanced to just short of a
 * deadline, where nothing may have changed yet, and then just past it. The two tests that loop
 * over cases build a fresh TestWorld for each one, so no state carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doors/DoorOpenExtension.h"
#include "doors/DoorOpenOutside.h"
#include "doors/DoorOpenOutsideSimple.h"
#include "doors/DoubleCheck.h"
#include "doors/EnterLawn.h"
#include "doors/InnerDoorOpenInside.h"
#include "doors/InnerDoorOpenOutside.h"
#include "doors/OutterDoubleCheck.h"
#include "engine/animation/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/ui/Image.h"
#include "game_flow/LevelManager.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A swinging door: its animator and blocking leaf on the root, the inside volume (a capsule, so the
// door's leaf is its solid collider) as child 0, the outside volume (a box) named "Outside", and the
// rooms on either side. Visitors are handed to the volumes as the physics would hand them.
struct DoorTriggersTest : ::testing::Test {
    // Must stay the first member: the references below are initialised in declaration order, and
    // their initialisers call into this world.
    TestWorld world;
    GameObject& door = world.Create("Door");
    // Created before "Outside" so that it becomes the door's first child, which is where the
    // triggers expect the inside volume. Swapping these two declarations would change which volume
    // is taken for which.
    GameObject& inside = world.Create("Inside", &door);
    GameObject& outside = world.Create("Outside", &door);
    GameObject& prev = world.Create("Hall");
    GameObject& next = world.Create("Kitchen");
    GameObject& checkObj = world.Create("KitchenCheck");
    // Gets no check component here; the test of the outer check adds one itself.
    GameObject& outter = world.Create("HallCheck");
    Animator& anim = door.AddComponent<Animator>();
    BoxCollider& leaf = door.AddComponent<BoxCollider>();
    BoxCollider& outsideBox = outside.AddComponent<BoxCollider>();
    DoubleCheck& check = checkObj.AddComponent<DoubleCheck>();

    void SetUp() override {
        anim.SetController("door");
        outsideBox.isTrigger = true;
        inside.AddComponent<CapsuleCollider>().isTrigger = true;
        outside.transform().SetPosition({0, 0, -1});
        inside.transform().SetPosition({0, 0, 1});
        // The next room and both checks start switched off, so finding them on after an entry
        // proves that the trigger did it. The previous room is left on for the opposite reason.
        next.SetActive(false);
        outter.SetActive(false);
        check.RoomItems = &next;
        check.Tags = {"Player"};
        check.SetEnabled(false);
    }

    // Each call makes a new object, even for a name already used, and returns the collider that
    // OnTriggerEnter takes. By default the visitor stands at z -3, beyond the outside volume at z
    // -1.
    Collider& Visitor(const std::string& name, const std::string& tag, glm::vec3 at = {0, 0, -3}) {
        GameObject& o = world.Create(name);
        o.SetTag(tag);
        o.transform().SetPosition(at);
        return o.AddComponent<CapsuleCollider>();
    }
};

}  // namespace

TEST_F(DoorTriggersTest, InsideTriggerOpensSwitchesTheNextRoomOnArmsTheChecksAndShutsFiveSecondsLater) {
    auto& trigger = inside.AddComponent<InnerDoorOpenInside>();
    trigger.Tags = {"Player"};
    trigger.previousRoomItems = &prev;
    trigger.nextRoomItems = &next;
    trigger.DCheck = &checkObj;
    trigger.outterDCheck = &outter;
    world.Step();
    // Asserted rather than expected, because the later checks on the opposite volume and the leaf
    // mean nothing if the trigger resolved other objects.
    ASSERT_EQ(trigger.parts().opposite, &outside);
    ASSERT_EQ(trigger.parts().solid, &leaf);

    // An unlisted tag must leave the door shut and the opposite volume active.
    trigger.OnTriggerEnter(Visitor("Cat", "Untagged"));
    EXPECT_FALSE(anim.GetBool("inside"));
    EXPECT_TRUE(outside.activeSelf());

    trigger.OnTriggerEnter(Visitor("Girl", "Player"));
    EXPECT_TRUE(anim.GetBool("inside"));
    EXPECT_FALSE(outside.activeSelf());
    EXPECT_TRUE(outter.activeSelf());
    EXPECT_TRUE(next.activeSelf());
    EXPECT_TRUE(check.enabled());
    EXPECT_TRUE(check.count);
    EXPECT_FALSE(leaf.enabled());

    // At 4.9 s the door is still open and the previous room still on; the next advance reaches 5.1
    // s, past the five-second shut that turns both around.
    world.Advance(4.9);
    EXPECT_TRUE(anim.GetBool("inside"));
    EXPECT_TRUE(prev.activeSelf());
    world.Advance(0.2);
    EXPECT_FALSE(anim.GetBool("inside"));
    EXPECT_TRUE(outside.activeSelf());
    EXPECT_TRUE(leaf.enabled());
    EXPECT_FALSE(prev.activeSelf());
}

// Both entries run their own five-second sequence. With entries at 0 s and 3 s, the shuts fall at
// 5 s and 8 s; the second entry neither cancels nor postpones the first shut.
TEST_F(DoorTriggersTest, AReopenedDoorIsShutByTheFirstSequenceAndAgainByTheSecond) {
    auto& trigger = inside.AddComponent<InnerDoorOpenInside>();
    trigger.Tags = {"Player", "AI"};
    trigger.previousRoomItems = &prev;
    world.Step();
    trigger.OnTriggerEnter(Visitor("Girl", "Player"));
    world.Advance(3.0);
    trigger.OnTriggerEnter(Visitor("Tom", "AI"));
    world.Advance(2.1);
    EXPECT_FALSE(anim.GetBool("inside"));  // the first one shut it, 2 s after the second opening
    EXPECT_FALSE(prev.activeSelf());
    // Undoes by hand what the first shut did, so that the second shut has something visible to
    // change.
    prev.SetActive(true);
    leaf.SetEnabled(false);
    // Brackets the second shut: 5.1 + 2.8 = 7.9 s is just before it, and the next 0.2 s leads to
    // 8.1 s, just after.
    world.Advance(2.8);
    EXPECT_TRUE(prev.activeSelf());
    world.Advance(0.2);
    EXPECT_FALSE(prev.activeSelf());
    EXPECT_TRUE(leaf.enabled());
}

TEST_F(DoorTriggersTest, SimpleDoorVisitorsLeaveRoomsAndChecksAloneAndTheLeafStaysOpen) {
    auto& in = inside.AddComponent<InnerDoorOpenInside>();
    // Only the simple list is filled and Tags is left alone, so the visitor can be served by the
    // simple passage alone. The rooms and the check are still wired up, which makes leaving them
    // untouched a real result.
    in.SimpleDoorTags = {"AI"};
    in.previousRoomItems = &prev;
    in.nextRoomItems = &next;
    in.DCheck = &checkObj;
    world.Step();
    in.OnTriggerEnter(Visitor("Tom", "AI"));
    EXPECT_TRUE(anim.GetBool("inside"));
    EXPECT_FALSE(outside.activeSelf());
    EXPECT_FALSE(next.activeSelf());
    EXPECT_FALSE(check.enabled());
    world.Advance(5.1);
    EXPECT_FALSE(anim.GetBool("inside"));
    EXPECT_TRUE(outside.activeSelf());
    EXPECT_TRUE(prev.activeSelf());
    EXPECT_FALSE(leaf.enabled());  // the shut of a simple passage leaves the leaf as the opening left it
}

// The way into the kitchen through the outside trigger, which arms the kitchen's double check.
TEST_F(DoorTriggersTest, TheRoomStaysOnOnlyIfThePlayerReachesTheDoubleCheckWithinTenSeconds) {
    struct Case {
        const char* what;
        // Seconds from the opening until the double check is reached. A negative value skips that
        // step, and std::max then counts it as zero in the later timing.
        double reachAfter;  // < 0: she turns back
        bool kitchenOn;
    };
    for (const Case& c : std::vector<Case>{{"walks in", 4.0, true}, {"turns back", -1.0, false}}) {
        SCOPED_TRACE(c.what);
        TestWorld fresh;
        GameObject& d = fresh.Create("Door");
        d.AddComponent<Animator>().SetController("door");
        // Created before "Outside" to be the door's first child, as in the fixture.
        GameObject& in = fresh.Create("Inside", &d);
        GameObject& out = fresh.Create("Outside", &d);
        auto& ownBox = out.AddComponent<BoxCollider>();
        ownBox.isTrigger = true;
        GameObject& kitchen = fresh.Create("Kitchen");
        kitchen.SetActive(false);
        GameObject& cobj = fresh.Create("KitchenCheck");
        auto& dc = cobj.AddComponent<DoubleCheck>();
        dc.RoomItems = &kitchen;
        dc.Tags = {"Player"};
        dc.SetEnabled(false);
        auto& trigger = out.AddComponent<InnerDoorOpenOutside>();
        trigger.Tags = {"Player"};
        trigger.nextRoomItems = &kitchen;
        trigger.doubleCheck = &cobj;
        fresh.Step();
        ASSERT_EQ(trigger.parts().opposite, &in);

        GameObject& girl = fresh.Create("Girl");
        girl.SetTag("Player");
        auto& body = girl.AddComponent<CapsuleCollider>();
        trigger.OnTriggerEnter(body);
        EXPECT_TRUE(fresh.Find("/Door")->GetComponent<Animator>()->GetBool("openDoor"));
        EXPECT_FALSE(ownBox.enabled());
        EXPECT_TRUE(kitchen.activeSelf());
        EXPECT_TRUE(dc.count);
        if (c.reachAfter >= 0) {
            fresh.Advance(c.reachAfter);
            // Reaching the check answers it: it disables itself, and the kitchen is then expected
            // to outlast the ten seconds.
            dc.OnTriggerEnter(body);
            EXPECT_FALSE(dc.enabled());
        }
        // Brings both cases to 5.5 s after the opening, past the shut: 4.0 + 1.5 for the girl who
        // walks in, 0 + 5.5 for the one who turns back. The next advances lead to 9.9 s and 10.2
        // s, either side of the ten-second limit.
        fresh.Advance(5.5 - std::max(0.0, c.reachAfter));
        EXPECT_FALSE(fresh.Find("/Door")->GetComponent<Animator>()->GetBool("openDoor"));
        EXPECT_TRUE(ownBox.enabled());
        fresh.Advance(4.4);
        EXPECT_TRUE(kitchen.activeSelf());  // 9.9 s after the opening
        fresh.Advance(0.3);
        EXPECT_EQ(kitchen.activeSelf(), c.kitchenOn);
        EXPECT_EQ(fresh.LogHas(LogLevel::Info, "Update Items Off."), !c.kitchenOn);
    }
}

// The world is not stepped here, so the switch-off must come from OnTriggerEnter itself and not
// from a countdown running in between.
TEST_F(DoorTriggersTest, ALateVisitorAtASpentDoubleCheckSwitchesTheRoomOff) {
    check.time = -0.5f;  // spent by an earlier arming that nobody answered
    check.PlayerEntered = false;
    next.SetActive(true);
    check.OnTriggerEnter(Visitor("Girl", "Player"));
    EXPECT_FALSE(next.activeSelf());
    EXPECT_TRUE(world.LogHas(LogLevel::Info, "Items Off."));
}

TEST_F(DoorTriggersTest, OutsideDoorOpensTheRoomArmsItsDoubleCheckAndShutsAfterFiveSeconds) {
    GameObject& room = world.Create("Office");
    room.SetActive(false);
    // The check sits beneath the room, and the trigger is given only the room, so an armed check
    // shows that it was reached through RoomItems.
    GameObject& dcObj = world.Create("DoubleCheck", &room);
    auto& dc = dcObj.AddComponent<DoubleCheck>();
    dc.SetEnabled(false);
    auto& trigger = outside.AddComponent<DoorOpenOutside>();
    trigger.RoomItems = &room;
    trigger.Tags = {"Player"};
    world.Step();
    Collider& girl = Visitor("Girl", "Player");
    trigger.OnTriggerEnter(girl);
    EXPECT_TRUE(world.LogHas(LogLevel::Info, "Parent = Door"));
    EXPECT_TRUE(anim.GetBool("openDoor"));
    EXPECT_FALSE(outsideBox.enabled());
    EXPECT_TRUE(room.activeSelf());
    EXPECT_TRUE(dc.enabled() && dc.count);
    world.Advance(2.05);
    // She started at z -3, so the bounds allow a move of less than 0.1 towards the door, not a
    // walk through it.
    const float z = girl.transform().position().z;
    EXPECT_GT(z, -3.0f);  // one small step towards the opposite trigger
    EXPECT_LT(z, -2.9f);
    // Reaches 5.05 s after the entry, just past the shut.
    world.Advance(3.0);
    EXPECT_FALSE(anim.GetBool("openDoor"));
    EXPECT_TRUE(outsideBox.enabled());
    EXPECT_TRUE(outside.activeSelf());
}

TEST_F(DoorTriggersTest, OutsideSimpleDoorOpensForTheFirstVisitorOnlyAndNeverShuts) {
    auto& trigger = outside.AddComponent<DoorOpenOutsideSimple>();
    trigger.Tags = {"Player"};
    trigger.RoomItems = &next;
    trigger.animator = &anim;
    trigger.solid = &leaf;
    world.Step();
    // A refused visitor must not use up the single opening, so DoorStatus has to stay false for
    // the girl who follows.
    trigger.OnTriggerEnter(Visitor("Stranger", "AI"));
    EXPECT_FALSE(trigger.DoorStatus);
    trigger.OnTriggerEnter(Visitor("Girl", "Player"));
    EXPECT_TRUE(trigger.DoorStatus);
    EXPECT_TRUE(anim.GetBool("openDoor"));
    EXPECT_TRUE(next.activeSelf());
    EXPECT_FALSE(leaf.enabled());
    // Switched off by hand so that a second serving would show: Girl2 has a listed tag, yet the
    // room must stay off.
    next.SetActive(false);
    trigger.OnTriggerEnter(Visitor("Girl2", "Player"));
    EXPECT_FALSE(next.activeSelf());  // served once
    world.Advance(20.0);
    EXPECT_TRUE(anim.GetBool("openDoor"));
}

TEST_F(DoorTriggersTest, AnOutsideTriggerThatIsTheDoorsFirstChildIsReportedAndStillShuts) {
    GameObject& d = world.Create("Gate");
    // The gate's only child, so the outside trigger itself occupies the place meant for the inside
    // one.
    GameObject& out = world.Create("Outside", &d);
    d.AddComponent<Animator>().SetController("door");
    out.AddComponent<BoxCollider>().isTrigger = true;
    auto& trigger = out.AddComponent<InnerDoorOpenOutside>();
    trigger.Tags = {"Player"};
    world.Step();
    EXPECT_TRUE(world.ErrorLogged("the door's first child must be the inside trigger"));
    trigger.OnTriggerEnter(Visitor("Girl", "Player"));
    world.Advance(5.1);
    EXPECT_FALSE(d.GetComponent<Animator>()->GetBool("openDoor"));
    // The trigger must not end up deactivated as its own opposite, or the gate could not be
    // entered again.
    EXPECT_TRUE(out.activeSelf());
}

TEST_F(DoorTriggersTest, ExtensionTellsTheStoryOnceInTheFrameAfterTheOpening) {
    world.Create("LevelManager").AddComponent<Managers::LevelManager>();
    auto& trigger = inside.AddComponent<DoorOpenExtension>();
    // The tag is listed twice on purpose: a single entry that matches both items must still be
    // finished after one frame.
    trigger.Tags = {"Player", "Player"};
    world.Step();
    ASSERT_TRUE(Managers::LevelManager::instance);
    trigger.OnTriggerEnter(Visitor("Girl", "Player"));
    EXPECT_TRUE(trigger.doorOpened);
    world.Step();
    EXPECT_FALSE(trigger.doorOpened);
    EXPECT_FALSE(world.ErrorLogged("no LevelManager"));
}

TEST_F(DoorTriggersTest, LawnVolumeMovesTheVisitorBehindABlackScreenThatFadesOut) {
    // The volume's object name decides what happens: one name leads to the lawn, one back to the
    // house, and any other does nothing. For "Porch" kitchenOn is not read, since the loop
    // continues before that check.
    struct Case {
        const char* name;
        bool acts;
        bool kitchenOn;
    };
    for (const Case& c : std::vector<Case>{{"EnterLawn", true, false}, {"EnterHouse", true, true}, {"Porch", false, true}}) {
        SCOPED_TRACE(c.name);
        TestWorld fresh;
        GameObject& screenObj = fresh.Create("Black");
        screenObj.SetActive(false);
        auto& screen = screenObj.AddComponent<Image>();
        screen.color = Color(0, 0, 0, 1);
        GameObject& kitchen = fresh.Create("Kitchen");
        GameObject& lawn = fresh.Create("Lawn");
        // Wrapping one side in std::string compares the text; two plain const char pointers would
        // be compared by address. Lawn and kitchen start as opposites, with the side to be left
        // switched on.
        lawn.SetActive(c.name == std::string("EnterHouse"));
        kitchen.SetActive(!lawn.activeSelf());
        GameObject& volume = fresh.Create(c.name);
        // The volume's child marks where the visitor is put down.
        fresh.Create("Arrival", &volume).transform().SetPosition({5, 0, 7});
        auto& lawnVolume = volume.AddComponent<EnterLawn>();
        lawnVolume.blackScreen = &screen;
        lawnVolume.kitchen = &kitchen;
        lawnVolume.lawn = &lawn;
        lawnVolume.Tags = {"Player"};
        fresh.Step();
        GameObject& girl = fresh.Create("Girl");
        girl.SetTag("Player");
        const bool kitchenBefore = kitchen.activeSelf();
        lawnVolume.OnTriggerEnter(girl.AddComponent<CapsuleCollider>());
        if (!c.acts) {
            EXPECT_FALSE(screenObj.activeSelf());
            EXPECT_EQ(kitchen.activeSelf(), kitchenBefore);
            EXPECT_EQ(girl.transform().position(), glm::vec3(0));
            continue;
        }
        EXPECT_EQ(kitchen.activeSelf(), c.kitchenOn);
        EXPECT_EQ(lawn.activeSelf(), !c.kitchenOn);
        EXPECT_EQ(girl.transform().position(), glm::vec3(5, 0, 7));
        EXPECT_TRUE(screenObj.activeSelf());
        // The screen stays opaque for about one second and then fades over two. At 0.95 s alpha is
        // still 1, at 2.0 s it is 1 - (2.0 - 1.0) / 2 = 0.5, at 2.9 s the object is still active,
        // and at 3.1 s it is off with alpha 0.
        fresh.Advance(0.95);
        EXPECT_FLOAT_EQ(screen.color.a, 1.0f);
        fresh.Advance(1.05);
        EXPECT_NEAR(screen.color.a, 0.5f, 0.05f);
        fresh.Advance(0.9);
        EXPECT_TRUE(screenObj.activeSelf());
        fresh.Advance(0.2);
        EXPECT_FALSE(screenObj.activeSelf());
        EXPECT_FLOAT_EQ(screen.color.a, 0.0f);
    }
}

TEST_F(DoorTriggersTest, OuterDoubleCheckSwitchesTheRoomOffSixSecondsLaterUnlessSomebodyComesBack) {
    auto& guard = outter.AddComponent<OutterDoubleCheck>();
    outter.SetActive(true);
    guard.RoomItems = &prev;
    guard.Tags = {"Player"};
    world.Step();
    guard.SwitchOffRoom();
    // Stops at 5.9 s, before the six-second switch-off; the next advance goes to 6.1 s.
    world.Advance(5.9);
    EXPECT_TRUE(prev.activeSelf());
    world.Advance(0.2);
    EXPECT_FALSE(prev.activeSelf());

    // Coming back switches it on again and stops a pending switch-off.
    guard.OnTriggerEnter(Visitor("Girl", "Player"));
    EXPECT_TRUE(prev.activeSelf());
    guard.SwitchOffRoom();
    world.Advance(3.0);
    guard.OnTriggerEnter(Visitor("Girl2", "Player"));
    // Ends 7 s after the second request, beyond its six seconds, so the room can only still be on
    // if the entry at 3 s cancelled it.
    world.Advance(4.0);
    EXPECT_TRUE(prev.activeSelf());
}
