/*
 * Seats, lays down and raises a person through HumanActions, checking the animator state and which
 * components are frozen. Freezing means that the capsule, the mover and the stick are disabled
 * together, and getting up enables them again. Root motion is the exception, since it goes off
 * with the pose and stays off. The tests step the world after each action before reading the
 * animator state. The last test covers a person without those components, and no person at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "characters/HumanActions.h"
#include "characters/JoystickEvent.h"
#include "engine/animation/Animator.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct HumanActionsTest : ::testing::Test {
    TestWorld world;
    GameObject& person = world.Create("Tina");
    // These references depend on person, so they must be declared after it; the components are
    // added in this order.
    CapsuleCollider& capsule = person.AddComponent<CapsuleCollider>();
    CharacterController& mover = person.AddComponent<CharacterController>();
    Animator& anim = person.AddComponent<Animator>();
    JoystickEvent& stick = person.AddComponent<JoystickEvent>();
    Hearth::HumanActions actions;

    HumanActionsTest() {
        anim.SetController("character");
        // Turned on first, so that finding it off later shows that the action changed it.
        anim.SetApplyRootMotion(true);
        world.Step();
    }

    // The argument does not affect the root motion check: it is expected off for a frozen and for
    // a freed person alike.
    void ExpectFrozen(bool frozen, const std::string& what) {
        EXPECT_EQ(capsule.enabled(), !frozen) << what;
        EXPECT_EQ(mover.enabled(), !frozen) << what;
        EXPECT_EQ(stick.enabled(), !frozen) << what;
        EXPECT_FALSE(anim.applyRootMotion()) << what;
    }
};

}  // namespace

TEST_F(HumanActionsTest, EachSeatAndBedNumberPlaysItsStateAndFreezesTheBody) {
    struct Case {
        bool sleep;
        int anim;
        const char* state;
    };
    // The numbers are counted separately for seats and beds, so 1 means Sitting2 for a seat and
    // BenchLieDown for a bed.
    const std::vector<Case> cases = {{false, 0, "Enter"},      {false, 1, "Sitting2"},    {false, 2, "Sitting3"},
                                     {true, 0, "GoingAsleep"}, {true, 1, "BenchLieDown"}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.sleep ? "Sleep " : "SitDown ") + std::to_string(c.anim);
        const char* flag = c.sleep ? "Sleeping" : "sitting";
        // Needed on every pass, because the previous case left root motion off and the check would
        // then prove nothing.
        anim.SetApplyRootMotion(true);
        if (c.sleep) actions.Sleep(&person, c.anim); else actions.SitDown(&person, c.anim);
        world.Step();
        ExpectFrozen(true, what);
        EXPECT_EQ(anim.currentStateName(), c.state) << what;
        EXPECT_TRUE(anim.GetBool(flag)) << what;

        // Each action is undone by its own counterpart, which clears the matching flag.
        if (c.sleep) actions.WakeUp(&person); else actions.GetUp(&person);
        world.Step();
        ExpectFrozen(false, what);
        EXPECT_FALSE(anim.GetBool(flag)) << what;
    }
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(HumanActionsTest, AnOutOfRangeNumberLeavesThePersonFrozenWithoutAPoseAndSaysTheRange) {
    struct Case {
        bool sleep;
        int anim;
        const char* message;
    };
    // Tests one step beyond each end: 3 and -1 for seats 0 to 2, and 2 and -1 for beds 0 to 1.
    const std::vector<Case> cases = {{false, 3, "Animation Ranage for Sitting is [0-2]"},
                                     {false, -1, "Animation Ranage for Sitting is [0-2]"},
                                     {true, 2, "Animation Ranage for Sleeping is [0-1]"},
                                     {true, -1, "Animation Ranage for Sleeping is [0-1]"}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.sleep ? "Sleep " : "SitDown ") + std::to_string(c.anim);
        Log::Clear();  // so one case's message cannot pass for another's
        anim.SetApplyRootMotion(true);
        // Kept for comparison, since a rejected number must leave the current state playing even
        // though the body is frozen.
        const std::string before = anim.currentStateName();
        if (c.sleep) actions.Sleep(&person, c.anim); else actions.SitDown(&person, c.anim);
        world.Step();
        EXPECT_TRUE(world.ErrorLogged(c.message)) << what;
        ExpectFrozen(true, what);
        EXPECT_FALSE(anim.GetBool("sitting")) << what;
        EXPECT_FALSE(anim.GetBool("Sleeping")) << what;
        EXPECT_EQ(anim.currentStateName(), before) << what;
        // Frees the body for the next case. GetUp serves the bed cases too, because no flag was
        // set and only the freezing has to be undone.
        actions.GetUp(&person);
        world.Step();
    }
}

TEST_F(HumanActionsTest, GetUpKeepsRootMotionOff) {
    actions.SitDown(&person, 1);
    world.Step();
    actions.GetUp(&person);
    // The second frame lets the animator finish its way back to Idle.
    world.Step(2);
    ExpectFrozen(false, "after GetUp");
    EXPECT_FALSE(anim.GetBool("sitting"));
    EXPECT_EQ(anim.currentStateName(), "Idle");
}

// Uses no fixture, because the fixture's person always has the capsule, mover and stick that must
// be absent here.
TEST(HumanActionsPlain, APersonWithoutJoystickOrMoverIsFrozenAndFreedWithoutThem) {
    TestWorld world;
    GameObject& npc = world.Create("Teacher");
    auto& anim = npc.AddComponent<Animator>();
    anim.SetController("character");
    world.Step();
    Hearth::HumanActions actions;
    actions.Sleep(&npc, 1);
    world.Step();
    EXPECT_EQ(anim.currentStateName(), "BenchLieDown");
    actions.WakeUp(&npc);
    world.Step();
    EXPECT_FALSE(anim.GetBool("Sleeping"));
    // Absent components must be passed over without an error. This count has to come before the
    // null call below, which logs one on purpose.
    EXPECT_EQ(world.ErrorCount(), 0);

    actions.SitDown(nullptr, 0);  // no person: said, nothing else
    EXPECT_TRUE(world.ErrorLogged("HumanActions.SitDown: no person given"));
}
