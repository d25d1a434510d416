// The characters' controller played the way the game's scripts drive it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/TypeRegistry.h"
#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/Animator.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The members are initialised in order, so `world` has to stay first: `tina` and `anim` are
// references to objects made from it. GoogleTest builds a new fixture for each test, so parameters
// and positions do not carry over.
struct CharacterControllerTest : ::testing::Test {
    TestWorld world;
    GameObject& tina = world.Create("Tina");
    Animator& anim = tina.AddComponent<Animator>();

    CharacterControllerTest() {
        anim.SetController("character");
        // This frame runs before the body of a test, which can then count on Idle as the current
        // state; the door test reads Idle's length on that basis.
        world.Step();
    }
    std::string State(int layer = 0) { return anim.GetCurrentAnimatorStateInfo(layer).name; }
};

}  // namespace

// Each row makes a request, checks the state one frame later and again after `hold`, then releases
// it and checks the resting state after `within`. The two times bracket a state's length: Pick
// must still be current about 1.0 s after the trigger and over by about 1.5 s.
TEST_F(CharacterControllerTest, ScriptedRequestsReachTheirStatesAndComeBackToIdle) {
    struct Case {
        const char* what;
        std::function<void(Animator&)> request;
        int layer;
        const char* during;
        double hold;  // seconds the state is still current
        std::function<void(Animator&)> release;  // what the script does to end it (may be none)
        const char* after;
        double within;  // seconds after the release (or after `hold`) to be back
    };
    // For states that end by themselves; `within` then simply continues from the end of `hold`.
    auto none = [](Animator&) {};
    // Rows with a real release test states held by a parameter, so their `within` is mostly 0.05
    // s, about three frames at 60 per second, whereas states that run out get 0.5 s. The layers
    // rest in different states: Idle on 0, NoCarry on 1, NoTalk on 2.
    const std::vector<Case> cases = {
        {"pick-up trigger", [](Animator& a) { a.SetTrigger("pick"); }, 0, "Pick", 1.0, none, "Idle", 0.5},
        {"knock trigger", [](Animator& a) { a.SetTrigger("knock"); }, 0, "Knock", 1.0, none, "Idle", 0.5},
        {"two-hand grab", [](Animator& a) { a.Play("2Hand"); }, 0, "2Hand", 1.2, none, "Idle", 0.5},
        {"flex", [](Animator& a) { a.Play("Flex"); }, 0, "Flex", 1.8, none, "Idle", 0.5},
        {"sit down", [](Animator& a) { a.Play("Sitting2"); a.SetBool("sitting", true); }, 0, "Sitting2", 5.0,
         [](Animator& a) { a.SetBool("sitting", false); }, "Idle", 0.05},
        {"sleep", [](Animator& a) { a.Play("BenchLieDown"); a.SetBool("Sleeping", true); }, 0, "BenchLieDown", 5.0,
         [](Animator& a) { a.SetBool("Sleeping", false); }, "Idle", 0.05},
        {"phone call", [](Animator& a) { a.SetBool("phone", true); a.Play("Dial"); }, 0, "Dial", 5.0,
         [](Animator& a) { a.SetBool("phone", false); }, "Idle", 0.05},
        {"bike ride", [](Animator& a) { a.SetBool("bike", true); a.Play("bikeEnter"); }, 0, "bikeEnter", 2.2,
         [](Animator& a) { a.SetBool("grounded", false); a.SetBool("bike", false); }, "Idle", 0.5},
        {"carry pose", [](Animator& a) { a.SetBool("carry", true); a.SetInteger("carryAnims", 1); }, 1, "Carry", 3.0,
         [](Animator& a) { a.SetBool("carry", false); a.SetInteger("carryAnims", 0); }, "NoCarry", 0.05},
        {"talk gesture", [](Animator& a) { a.SetTrigger("talkA"); }, 2, "TalkA", 1.8, none, "NoTalk", 0.5},
        {"walk blend", [](Animator& a) { a.SetFloat("Vertical", 0.6f); }, 0, "Walk", 3.0,
         [](Animator& a) { a.SetFloat("Vertical", 0.0f); }, "Idle", 0.05},
        {"friend's walk", [](Animator& a) { a.SetBool("walk", true); }, 0, "Walk", 3.0,
         [](Animator& a) { a.SetBool("walk", false); }, "Idle", 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installing the controller again separates the rows, which share one animator: the bike
        // ride, for one, ends with `grounded` still false.
        anim.SetController("character");
        world.Step();
        c.request(anim);
        world.Step();
        EXPECT_EQ(State(c.layer), c.during);
        world.Advance(c.hold);
        EXPECT_EQ(State(c.layer), c.during);
        c.release(anim);
        world.Advance(c.within);
        EXPECT_EQ(State(c.layer), c.after);
    }
}

TEST_F(CharacterControllerTest, RunningNeedsTheRunBoolAndForwardStick) {
    anim.SetFloat("Vertical", 0.8f);
    world.Step();
    EXPECT_EQ(State(), "Walk");
    anim.SetBool("Run", true);
    world.Step();
    EXPECT_EQ(State(), "Run");
    anim.SetFloat("Vertical", -0.5f);  // backwards runs at walking pace
    world.Step();
    EXPECT_EQ(State(), "Walk");
    anim.SetFloat("Vertical", 0.0f);
    anim.SetFloat("Horizontal", 0.0f);
    anim.SetBool("Run", false);
    world.Step();
    EXPECT_EQ(State(), "Idle");
}

// The door passage: the script plays the walk, reads the length of the state being left
// and keeps root motion on for that long.
TEST_F(CharacterControllerTest, WalkThroughDoorCarriesTheCharacterAboutTwoMetresForward) {
    // Turned away from the default +Z, so motion applied in world space instead of along the
    // character's facing would end near z = +2 and fail.
    tina.transform().SetEulerAngles({0, 180, 0});  // facing -Z
    anim.SetApplyRootMotion(true);
    anim.Play("WalkThroughDoor");
    // Read with no step after Play, while the old state is still the current one. A step in
    // between would give the length of WalkThroughDoor.
    const float walkwait = anim.GetCurrentAnimatorStateInfo(0).length;
    EXPECT_FLOAT_EQ(walkwait, 2.0f);  // Idle's length: the state being left
    world.Advance(walkwait);
    EXPECT_NEAR(tina.transform().position().z, -2.0f, 0.05f);
    EXPECT_NEAR(tina.transform().position().x, 0.0f, 1e-4f);
    // Root motion stays switched on, so it is the end of the state that stops the movement.
    world.Advance(1.0);  // the state has ended: no more motion
    EXPECT_NEAR(tina.transform().position().z, -2.0f, 0.05f);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(CharacterControllerTest, FallMovesOnlyWithRootMotionAndEndsStanding) {
    anim.SetTrigger("fall");
    world.Step();
    EXPECT_EQ(State(), "Fall");
    EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(0).pose, "falling");
    // One frame of Fall has played with root motion off, and the character must not have left the
    // origin.
    EXPECT_NEAR(glm::length(tina.transform().position()), 0.0f, 1e-5f);
    anim.SetApplyRootMotion(true);
    world.Advance(0.5);
    EXPECT_GT(tina.transform().position().z, 0.3f);
    world.Advance(3.0);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(CharacterControllerTest, DigRaisesItsStrikeEventOnce) {
    struct Shovel : Behaviour {
        int strikes = 0;
    };
    auto& shovel = tina.AddComponent<Shovel>();
    anim.AddEventListener(shovel, [&](const std::string& e) { shovel.strikes += e == "ShovelStrike"; });
    anim.Play("Dig");
    world.Advance(0.5);
    EXPECT_EQ(shovel.strikes, 0);
    world.Advance(1.5);
    // The strike falls between 0.5 s and 2.0 s. The count is taken once Dig is over, so a repeat
    // within the state would show as 2.
    EXPECT_EQ(shovel.strikes, 1);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(CharacterControllerTest, ConsoleReadsAndWritesParametersStateAndFields) {
    TypeRegistry registry;
    RegisterAnimationTypes(registry);
    Console console(world.engine(), &registry);
    RegisterAnimationConsoleCommands(console);
    struct Line {
        const char* command;
        const char* answer;
    };
    // The lines run in order with no frame between them, so the trigger `pick` still reads 1:
    // nothing has consumed it yet. 0.625 is exact in binary and comes back with the same digits.
    for (const Line& l : std::vector<Line>{
             {"get /Tina Animator state", "Idle"},
             {"get /Tina Animator controller", "character"},
             {"set /Tina Animator sitting 1", "ok"},
             {"get /Tina Animator sitting", "1"},
             {"set /Tina Animator Vertical 0.625", "ok"},
             {"get /Tina Animator Vertical", "0.625"},
             {"set /Tina Animator carryAnims 2", "ok"},
             {"get /Tina Animator carryAnims", "2"},
             {"set /Tina Animator pick 1", "ok"},
             {"get /Tina Animator pick", "1"},
             {"set /Tina Animator applyRootMotion 1", "ok"},
             {"get /Tina Animator isHuman", "1"},
         }) {
        EXPECT_EQ(console.Execute(l.command), l.answer) << l.command;
    }
    EXPECT_TRUE(anim.applyRootMotion());
    world.Step();
    EXPECT_EQ(console.Execute("get /Tina Animator state"), "Pick");
    // rfind from position 0 can match only at the very start, so the answer has to begin with
    // "error:". The first command gives a bool a value that is not one, the second asks for an
    // unknown name.
    EXPECT_EQ(console.Execute("set /Tina Animator sitting maybe").rfind("error:", 0), 0u);
    EXPECT_EQ(console.Execute("get /Tina Animator flying").rfind("error:", 0), 0u);
}
