#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A small controller: a looping idle, a one-second action left at its end, a walk with
// root motion, a state firing an event, and a second layer; both layers run an IK pass.
constexpr const char* kController = R"({
  "parameters": [
    {"name": "go", "type": "trigger"},
    {"name": "flag", "type": "bool"},
    {"name": "pace", "type": "float"},
    {"name": "mode", "type": "int"}
  ],
  "layers": [
    {"name": "Base", "ikPass": true, "states": [
      {"name": "Idle", "length": 2.0, "loop": true, "pose": "idle",
       "transitions": [{"to": "Walk", "conditions": [{"param": "flag", "op": "true"}], "duration": 0.2}]},
      {"name": "Jump", "length": 1.0, "pose": "jumping",
       "transitions": [{"to": "Idle", "exitTime": 1.0, "duration": 0.25}]},
      {"name": "Walk", "length": 0.5, "loop": true, "pose": "walking",
       "rootMotion": {"velocity": [0, 0, 2], "angularVelocity": 90},
       "transitions": [{"to": "Idle", "conditions": [{"param": "flag", "op": "false"}]}]},
      {"name": "Hold", "length": 1.0, "pose": "holding"},
      {"name": "Strike", "length": 1.0, "loop": true, "events": [{"time": 0.5, "name": "hit"}]},
      {"name": "Cycle", "length": 0.4, "loop": true,
       "transitions": [{"to": "Hold", "exitTime": 0.5, "conditions": [{"param": "mode", "op": "greater", "value": 2}]}]}
    ],
    "anyState": [{"to": "Jump", "conditions": [{"param": "go", "op": "trigger"}], "duration": 0.1}]},
    {"name": "Upper", "weight": 0, "ikPass": true, "states": [{"name": "None", "length": 0.5, "loop": true}]}
  ]
})";

std::shared_ptr<const AnimatorController> TestController() {
    auto r = AnimatorController::Parse(kController, "test.json");
    EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors.front());
    return r.controller;
}

// Runs a hook in Update, the way game code makes its requests.
struct Driver : Behaviour {
    std::function<void()> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

struct AnimatorTest : ::testing::Test {
    TestWorld world;
    GameObject& hero = world.Create("Hero");
    Animator& anim = hero.AddComponent<Animator>();
    Driver& driver = hero.AddComponent<Driver>();

    AnimatorTest() { anim.SetController(TestController()); }

    std::string State(int layer = 0) { return anim.GetCurrentAnimatorStateInfo(layer).name; }
    // Seconds of game time until the base layer reports `name`, checked frame by frame.
    double SecondsUntil(const std::string& name, double limit = 10.0) {
        const double start = Time::time;
        while (Time::time - start < limit) {
            world.Step();
            if (State() == name) return Time::time - start;
        }
        return -1.0;
    }
};

}  // namespace

// The rule game code times its waits on: a request made in Update is acted on at this
// frame's animation step, so reading back at once still gives the state being left.
TEST_F(AnimatorTest, RequestReadInTheSameFrameGivesTheStateBeingLeftThenTheNewStateNextFrame) {
    struct Case {
        const char* what;
        std::function<void(Animator&)> request;
        const char* next;
    };
    const std::vector<Case> cases = {
        {"trigger", [](Animator& a) { a.SetTrigger("go"); }, "Jump"},
        {"play", [](Animator& a) { a.Play("Hold"); }, "Hold"},
        {"bool starting a transition", [](Animator& a) { a.SetBool("flag", true); }, "Walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        anim.SetController(TestController());
        world.Step(3);
        AnimatorStateInfo sameFrame, nextFrame;
        int frame = 0;
        driver.onUpdate = [&] {
            if (frame == 0) {
                c.request(anim);
                sameFrame = anim.GetCurrentAnimatorStateInfo(0);
            } else if (frame == 1) {
                nextFrame = anim.GetCurrentAnimatorStateInfo(0);
            }
            ++frame;
        };
        world.Step(2);
        driver.onUpdate = nullptr;
        EXPECT_TRUE(sameFrame.IsName("Idle"));
        EXPECT_FLOAT_EQ(sameFrame.length, 2.0f);  // the length a wait "on the state being left" uses
        EXPECT_TRUE(nextFrame.IsName(c.next)) << nextFrame.name;
        EXPECT_TRUE(nextFrame.IsName(std::string("Base.") + c.next));
        EXPECT_FLOAT_EQ(nextFrame.normalizedTime, 0.0f);
    }
}

TEST_F(AnimatorTest, ExitTimeFollowsScaledTimeAndSpeed) {
    struct Case {
        float timeScale, speed;
        double seconds;  // game time from the Play to the return to Idle
    };
    for (const Case& c : {Case{1.0f, 1.0f, 1.0}, Case{0.5f, 1.0f, 1.0}, Case{1.0f, 2.0f, 0.5}}) {
        SCOPED_TRACE(testing::Message() << "timeScale " << c.timeScale << " speed " << c.speed);
        anim.SetController(TestController());
        anim.SetSpeed(c.speed);
        Time::timeScale = c.timeScale;
        anim.Play("Jump");
        world.Step();  // the Play takes effect
        ASSERT_EQ(State(), "Jump");
        const double scaledFrame = world.engine().frameStep * c.timeScale;
        EXPECT_NEAR(SecondsUntil("Idle"), c.seconds, scaledFrame + 1e-6);
        EXPECT_TRUE(anim.IsInTransition(0));  // the 0.25 s cross-fade from Jump has begun
        EXPECT_EQ(anim.GetAnimatorTransitionInfo(0).from, "Jump");
    }
}

TEST_F(AnimatorTest, NonLoopingStateHoldsAtOneAndLoopingStateKeepsCounting) {
    anim.Play("Hold");
    world.Advance(2.5);
    EXPECT_EQ(State(), "Hold");
    EXPECT_FLOAT_EQ(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
    anim.SetBool("flag", true);  // stay in the walk
    anim.Play("Walk");
    world.Step();
    world.Advance(1.25);  // 2.5 loops of 0.5 s
    EXPECT_NEAR(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 2.5f, 0.05f);
}

TEST_F(AnimatorTest, LoopingExitTimeWaitsForTheExitPointOnceTheConditionHolds) {
    anim.Play("Cycle");
    world.Step();
    anim.SetInteger("mode", 3);  // condition true now; the exit point (0.5 of 0.4 s) decides
    const double t = SecondsUntil("Hold");
    EXPECT_NEAR(t, 0.2, 1.0 / 60.0 + 1e-6);
}

TEST_F(AnimatorTest, PlayOfAnUnknownStateKeepsTheCurrentOneAndNamesObjectAndState) {
    anim.Play("Hold");
    world.Step();
    anim.Play("Somersault");
    world.Step();
    EXPECT_EQ(State(), "Hold");
    EXPECT_TRUE(world.ErrorLogged("/Hero"));
    EXPECT_TRUE(world.ErrorLogged("'Somersault'"));
    anim.Play("None", 0);  // exists, but on layer 1
    anim.Play("Idle", 7);
    world.Step();
    EXPECT_EQ(State(), "Hold");
    EXPECT_TRUE(world.ErrorLogged("'None'"));
    EXPECT_TRUE(world.ErrorLogged("layer 7"));
}

TEST_F(AnimatorTest, ParameterOfWrongKindOrMissingLogsAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(Animator&)> call;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"float on a bool", [](Animator& a) { a.SetFloat("flag", 1.0f); }, "'flag', which is a bool and not a float"},
        {"int on a float", [](Animator& a) { a.SetInteger("pace", 3); }, "'pace', which is a float and not a int"},
        {"trigger on a bool", [](Animator& a) { a.SetTrigger("flag"); }, "'flag', which is a bool and not a trigger"},
        {"bool on a trigger", [](Animator& a) { a.SetBool("go", true); }, "'go', which is a trigger and not a bool"},
        {"missing", [](Animator& a) { a.SetBool("flying", true); }, "'flying', which controller"},
        {"get missing", [](Animator& a) { (void)a.GetFloat("altitude"); }, "'altitude', which controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::Clear();
        c.call(anim);
        EXPECT_TRUE(world.ErrorLogged(c.logged));
        EXPECT_TRUE(world.ErrorLogged("/Hero"));
    }
    world.Step();
    EXPECT_FALSE(anim.GetBool("flag"));
    EXPECT_FLOAT_EQ(anim.GetFloat("pace"), 0.0f);
    EXPECT_FALSE(anim.IsTriggerSet("go"));
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionConsumesIt) {
    anim.Play("Hold");
    world.Step();
    anim.SetTrigger("go");
    world.Step();
    EXPECT_EQ(State(), "Jump");
    EXPECT_FALSE(anim.IsTriggerSet("go"));  // consumed by the transition
    anim.SetTrigger("go");
    anim.ResetTrigger("go");
    world.Step(3);
    EXPECT_EQ(State(), "Jump");
    EXPECT_GT(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);  // not restarted
}

TEST_F(AnimatorTest, LayerWeightsStartAtTheirDefaultsAndAreClamped) {
    EXPECT_EQ(anim.layerCount(), 2);
    EXPECT_EQ(anim.GetLayerIndex("Upper"), 1);
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 0.0f);
    anim.SetLayerWeight(1, 1.0f);
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 1.0f);
    anim.SetLayerWeight(1, 3.0f);
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 1.0f);
    anim.SetLayerWeight(1, -1.0f);
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 0.0f);
    anim.SetLayerWeight(0, 0.0f);  // the base layer always plays in full
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(0), 1.0f);
    anim.SetLayerWeight(2, 1.0f);
    EXPECT_TRUE(world.ErrorLogged("layer 2"));
    EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(1).name, "None");
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectInItsOwnFrameOnlyWhenOn) {
    hero.transform().SetEulerAngles({0, 90, 0});  // forward is +X
    anim.SetBool("flag", true);  // Idle -> Walk
    world.Step();
    ASSERT_EQ(State(), "Walk");
    world.Advance(1.0);
    EXPECT_NEAR(glm::length(hero.transform().position()), 0.0f, 1e-5f);  // off by default

    anim.SetApplyRootMotion(true);
    const glm::vec3 start = hero.transform().position();
    world.Advance(0.5);  // 2 units/s for 0.5 s, turning 90 degrees/s
    const glm::vec3 moved = hero.transform().position() - start;
    EXPECT_NEAR(glm::length(moved), 1.0f, 0.05f);
    EXPECT_GT(moved.x, 0.6f);  // mostly along the object's forward at the start
    EXPECT_NEAR(hero.transform().eulerAngles().y, 135.0f, 1.5f);

    anim.SetApplyRootMotion(false);
    const glm::vec3 stop = hero.transform().position();
    world.Advance(0.5);
    EXPECT_NEAR(glm::length(hero.transform().position() - stop), 0.0f, 1e-5f);
}

namespace {
struct IKUser : Behaviour {
    std::vector<int> layers;
    bool holdHand = true;
    void OnAnimatorIK(int layer) override {
        layers.push_back(layer);
        auto a = GetComponent<Animator>();
        EXPECT_TRUE(a->inIKPass());
        if (!holdHand) return;
        a->SetIKPosition(AvatarIKGoal::RightHand, {1, 2, 3});
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
        a->SetIKRotationWeight(AvatarIKGoal::RightHand, 0.5f);
        a->SetLookAtPosition({0, 1, 5});
        a->SetLookAtWeight(1.0f);
    }
};
struct SelfDestroyer : Behaviour {
    void OnAnimatorIK(int) override { DestroyImmediate(gameObject()); }
};
}  // namespace

// The animator keeps the list of behaviours it calls in the IK pass between frames: one added later
// is called from its first frame, one destroyed is never called again, and the pass goes on for the rest.
TEST_F(AnimatorTest, IKPassFollowsTheBehavioursAddedAndDestroyedBetweenFrames) {
    auto& first = hero.AddComponent<IKUser>();
    world.Step();
    EXPECT_EQ(first.layers, (std::vector<int>{0, 1}));

    auto& second = hero.AddComponent<IKUser>();
    world.Step();
    EXPECT_EQ(second.layers, (std::vector<int>{0, 1}));
    EXPECT_EQ(first.layers.size(), 4u);

    world.engine().DestroyNow(first);
    for (int i = 0; i < 3; ++i) {
        auto& replacement = hero.AddComponent<IKUser>();  // may well take the freed one's place in memory
        world.Step();
        EXPECT_EQ(replacement.layers, (std::vector<int>{0, 1})) << i;
        world.engine().DestroyNow(replacement);
    }
    EXPECT_EQ(second.layers.size(), 8u);
}

TEST_F(AnimatorTest, IKPassCallsEachIKLayerAndKeepsTheGoalsUntilTheNextPass) {
    auto& user = hero.AddComponent<IKUser>();
    auto& idle = hero.AddComponent<IKUser>();
    idle.SetEnabled(false);
    world.Step();
    EXPECT_EQ(user.layers, (std::vector<int>{0, 1}));
    EXPECT_TRUE(idle.layers.empty());
    EXPECT_FALSE(anim.inIKPass());
    const auto& hand = anim.ikGoal(AvatarIKGoal::RightHand);
    EXPECT_EQ(hand.position, glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(hand.positionWeight, 1.0f);
    EXPECT_FLOAT_EQ(hand.rotationWeight, 0.5f);
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::LeftHand).positionWeight, 0.0f);
    EXPECT_EQ(anim.lookAt().position, glm::vec3(0, 1, 5));
    EXPECT_FLOAT_EQ(anim.lookAt().weight, 1.0f);

    user.holdHand = false;  // a behaviour that stops setting goals lets go of them
    world.Step();
    EXPECT_FLOAT_EQ(anim.GetIKPositionWeight(AvatarIKGoal::RightHand), 0.0f);
    EXPECT_FLOAT_EQ(anim.lookAt().weight, 0.0f);

    anim.SetIKPositionWeight(static_cast<AvatarIKGoal>(9), 1.0f);
    EXPECT_TRUE(world.ErrorLogged("IK goal 9"));
}

namespace {
// The IK pass lists only behaviours whose type overrides OnAnimatorIK, told from the type when it is
// added: every way of overriding must still be heard, in component order.
std::vector<std::string> g_ik;
struct PublicIK : Behaviour {
    std::string label = "public";
    std::function<void(int)> hook;
    void OnAnimatorIK(int layer) override {
        g_ik.push_back(fmt::format("{}:{}", label, layer));
        if (hook) hook(layer);
    }
};
class PrivateIK : public Behaviour {
    void OnAnimatorIK(int layer) override { g_ik.push_back(fmt::format("private:{}", layer)); }
};
struct FromMiddle : PublicIK {  // the override comes from the class in between
    FromMiddle() { label = "middle"; }
};
struct NoIK : Behaviour {
    void Update() override {}
};
static_assert(detail::UpdateCallbacksOf<PublicIK>() & detail::kAnimatorIKCallback);
static_assert(detail::UpdateCallbacksOf<PrivateIK>() & detail::kAnimatorIKCallback);
static_assert(detail::UpdateCallbacksOf<FromMiddle>() & detail::kAnimatorIKCallback);
static_assert(!(detail::UpdateCallbacksOf<NoIK>() & detail::kAnimatorIKCallback));
static_assert(!(detail::UpdateCallbacksOf<Animator>() & detail::kAnimatorIKCallback));
}  // namespace

TEST_F(AnimatorTest, IKPassReachesEveryOverridingTypeInComponentOrder) {
    g_ik.clear();
    world.Step();  // a pass with nobody to call; the receivers added next must still be found
    auto& pub = hero.AddComponent<PublicIK>();
    hero.AddComponent<NoIK>();
    hero.AddComponent<PrivateIK>();
    hero.AddComponent<FromMiddle>();
    // The untyped add cannot look at the type, so it is heard whatever it overrides.
    auto untyped = std::make_unique<PublicIK>();
    untyped->label = "untyped";
    hero.AddComponent(std::move(untyped));
    world.Step();
    const std::vector<std::string> onePass = {"public:0", "private:0", "middle:0", "untyped:0",
                                              "public:1", "private:1", "middle:1", "untyped:1"};
    EXPECT_EQ(g_ik, onePass);

    // One added by a callback during layer 0 is heard from layer 1 on.
    g_ik.clear();
    PublicIK* late = nullptr;
    pub.hook = [&](int layer) {
        if (layer == 0 && !late) {
            late = &hero.AddComponent<FromMiddle>();
            late->label = "late";
        }
    };
    world.Step();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(g_ik.size(), onePass.size() + 1);
    EXPECT_EQ(g_ik.back(), "late:1");
    pub.hook = nullptr;
    g_ik.clear();
    world.Step();
    EXPECT_EQ(g_ik.size(), onePass.size() + 2);
}

// The goals and the look-at are cleared only when something was set since the last clear: every
// setter must count, in the pass or outside it, so nothing set once leaks into a later pass.
TEST_F(AnimatorTest, IKValuesSetOnceAreGoneAfterTheNextPass) {
    auto atDefaults = [&] {
        for (int g = 0; g < 4; ++g) {
            const AnimatorIKGoalState& s = anim.ikGoal(static_cast<AvatarIKGoal>(g));
            const AnimatorIKGoalState none{};
            if (s.position != none.position || s.rotation != none.rotation ||
                s.positionWeight != none.positionWeight || s.rotationWeight != none.rotationWeight)
                return false;
        }
        const AnimatorLookAtState& l = anim.lookAt();
        const AnimatorLookAtState none{};
        return l.position == none.position && l.weight == none.weight && l.bodyWeight == none.bodyWeight &&
               l.headWeight == none.headWeight && l.eyesWeight == none.eyesWeight &&
               l.clampWeight == none.clampWeight;
    };
    struct Case {
        const char* what;
        std::function<void(Animator&)> set;
    };
    const std::vector<Case> cases = {
        {"IK position", [](Animator& a) { a.SetIKPosition(AvatarIKGoal::LeftFoot, {0, 0.1f, 0}); }},
        {"IK rotation", [](Animator& a) { a.SetIKRotation(AvatarIKGoal::RightFoot, glm::quat(0, 0, 1, 0)); }},
        {"IK position weight", [](Animator& a) { a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.3f); }},
        {"IK rotation weight", [](Animator& a) { a.SetIKRotationWeight(AvatarIKGoal::RightHand, 0.7f); }},
        {"look-at position", [](Animator& a) { a.SetLookAtPosition({4, 5, 6}); }},
        {"look-at weight", [](Animator& a) { a.SetLookAtWeight(0.2f, 0.1f, 0.9f, 0.4f, 0.6f); }},
    };
    auto& user = hero.AddComponent<PublicIK>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.hook = [&](int layer) {
            if (layer == 1) c.set(anim);
        };
        world.Step();
        EXPECT_FALSE(atDefaults());  // kept after the pass, for the renderer
        user.hook = nullptr;
        world.Step();
        EXPECT_TRUE(atDefaults());

        c.set(anim);  // outside a pass: kept until the next one
        EXPECT_FALSE(atDefaults());
        world.Step();
        EXPECT_TRUE(atDefaults());
    }

    // The same with nobody on the object answering the pass.
    world.engine().DestroyNow(user);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(anim);
        world.Step();
        EXPECT_TRUE(atDefaults());
    }
}

TEST_F(AnimatorTest, ObjectDestroyedInsideTheIKPassEndsThePassSafely) {
    auto& other = world.Create("Other").AddComponent<Animator>();
    other.SetController(TestController());
    hero.AddComponent<SelfDestroyer>();
    world.Step(2);
    EXPECT_FALSE(world.Find("/Hero"));
    other.Play("Hold");
    world.Step();
    EXPECT_EQ(other.GetCurrentAnimatorStateInfo(0).name, "Hold");
    EXPECT_EQ(AnimationSystem::Of(world.engine()).animatorCount(), 1u);
}

// The animation system keeps each animator's "has an IK layer" beside it: a controller swapped in
// or out must switch the pass on and off from the next frame.
TEST_F(AnimatorTest, IKPassFollowsTheControllerSwappedInAndOut) {
    auto plain = AnimatorController::Parse(
        R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1.0, "loop": true}]}]})", "plain.json");
    ASSERT_TRUE(plain.errors.empty());
    auto& user = hero.AddComponent<IKUser>();
    user.holdHand = false;
    anim.SetController(plain.controller);
    world.Step(2);
    EXPECT_TRUE(user.layers.empty());
    EXPECT_FALSE(anim.hasIKPass());

    anim.SetController(TestController());
    world.Step();
    EXPECT_EQ(user.layers, (std::vector<int>{0, 1}));

    anim.SetController(plain.controller);
    world.Step(2);
    EXPECT_EQ(user.layers.size(), 2u);

    anim.SetEnabled(false);  // swapped while off the system's list, then back on
    anim.SetController(TestController());
    anim.SetEnabled(true);
    world.Step();
    EXPECT_EQ(user.layers.size(), 4u);
}

// The system keeps plain pointers: an animator freed without being disabled first (removed at once
// from its object) must take itself off the list, and the others go on stepping.
TEST_F(AnimatorTest, AnimatorFreedWithoutBeingDisabledLeavesTheSystem) {
    AnimationSystem& system = AnimationSystem::Of(world.engine());
    auto& other = world.Create("Other").AddComponent<Animator>();
    other.SetController(TestController());
    world.Step();
    ASSERT_EQ(system.animatorCount(), 2u);
    hero.RemoveComponentNow(anim);
    EXPECT_EQ(system.animatorCount(), 1u);
    other.Play("Hold");
    world.Step(2);
    EXPECT_EQ(other.GetCurrentAnimatorStateInfo(0).name, "Hold");
}

TEST_F(AnimatorTest, StateEventsReachListenersOncePerLoop) {
    std::vector<double> hits;
    anim.AddEventListener(driver, [&](const std::string& name) {
        EXPECT_EQ(name, "hit");
        hits.push_back(Time::time);
    });
    anim.Play("Strike");
    world.Step();
    const double entered = Time::time;
    world.Advance(2.2);
    ASSERT_EQ(hits.size(), 2u);  // at 0.5 s and 1.5 s into the looping state
    EXPECT_NEAR(hits[0] - entered, 0.5, 1.0 / 60.0 + 1e-6);
    EXPECT_NEAR(hits[1] - entered, 1.5, 1.0 / 60.0 + 1e-6);
}

TEST_F(AnimatorTest, MissingOrBrokenControllerLeavesAHarmlessEmptyAnimator) {
    auto& lost = world.Create("Lost").AddComponent<Animator>();
    lost.SetController("no_such_controller");
    EXPECT_TRUE(world.ErrorLogged("no_such_controller.json"));
    EXPECT_TRUE(world.ErrorLogged("/Lost"));
    const int errors = world.ErrorCount();
    lost.Play("Idle");
    lost.SetTrigger("go");
    lost.SetLayerWeight(1, 1.0f);
    world.Step(3);
    EXPECT_EQ(lost.GetCurrentAnimatorStateInfo(0).name, "");
    EXPECT_EQ(lost.layerCount(), 0);
    EXPECT_EQ(world.ErrorCount(), errors);  // the asset's problem was reported once, at load
}

// A hinge clip: "Open" turns the child "Hinge" a quarter turn about Y and lifts it over two seconds,
// "Shut" turns it back over one. Each starts from wherever the hinge is when it is entered.
TEST(AnimatorClipTest, AStateMovesItsTargetFromThePoseItFoundOverItsLengthAndHoldsTheGoal) {
    TestWorld world;
    auto r = AnimatorController::Parse(R"({
      "parameters": [{"name": "open", "type": "bool"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Shut", "length": 1.0, "loop": true, "clip": {"target": "Hinge", "rotation": [0, 0, 0]},
         "transitions": [{"to": "Open", "conditions": [{"param": "open", "op": "true"}]}]},
        {"name": "Open", "length": 2.0, "clip": {"target": "Hinge", "rotation": [0, 90, 0], "position": [0, 1, 0]},
         "transitions": [{"to": "Shut", "conditions": [{"param": "open", "op": "false"}]}]}]}]})", "hinge.json");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    GameObject& door = world.Create("Door");
    Transform& hinge = world.Create("Hinge", &door).transform();
    Animator& anim = door.AddComponent<Animator>();
    anim.SetController(r.controller);
    auto yaw = [&] { return glm::degrees(std::atan2(-hinge.right().z, hinge.right().x)); };
    world.Step(3);
    const std::uint64_t still = hinge.worldVersion();
    world.Step(3);
    EXPECT_EQ(hinge.worldVersion(), still) << "a target at its goal is not written";

    anim.SetBool("open", true);
    world.Step();  // the transition is taken at this step, from 0
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f);
    world.Advance(1.0);
    EXPECT_NEAR(yaw(), 45.0f, 2.0f);
    EXPECT_NEAR(hinge.localPosition().y, 0.5f, 0.03f);

    // Cut short half way: the shutting starts from 45 degrees and takes the state's whole second.
    anim.SetBool("open", false);
    world.Step();
    const float from = yaw();
    world.Advance(0.5);
    EXPECT_NEAR(yaw(), from / 2, 2.0f);
    EXPECT_NEAR(hinge.localPosition().y, 0.5f, 0.03f) << "a clip without a position leaves it alone";
    world.Advance(0.6);
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f);

    anim.SetBool("open", true);
    world.Advance(2.2);
    EXPECT_NEAR(yaw(), 90.0f, 1e-2f);
    EXPECT_NEAR(hinge.localPosition().y, 1.0f, 1e-4f);
    EXPECT_EQ(world.ErrorCount(), 0);

    // An object without the target: reported once, naming the state and the path; nothing else moves.
    GameObject& bare = world.Create("Bare");
    Animator& other = bare.AddComponent<Animator>();
    other.SetController(r.controller);
    other.SetBool("open", true);
    world.Advance(1.0);
    other.SetBool("open", false);
    world.Advance(1.0);
    EXPECT_EQ(world.ErrorCount(), 1);
    EXPECT_TRUE(world.ErrorLogged("state 'Shut' moves 'Hinge', which the object does not have"));
    EXPECT_EQ(bare.transform().localRotation(), glm::quat(1, 0, 0, 0));
}
