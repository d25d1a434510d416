/*
 * Runs small behaviours through a TestWorld and compares what the engine called, and in which
 * order, with an expected list. Recorder appends each of its callbacks to the global g_calls, so
 * the order across several objects can be read from one list; the fixture empties it before each
 * test. A test builds objects, changes them, lets world.Step run frames, then reads the list, a
 * counter or the logged errors. The last test works without the fixture, on an Engine of its own,
 * and covers system look-up and timing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Entries read "<id>.<callback>", so two recorders in one test need different ids to be told
// apart.
std::vector<std::string> g_calls;

class Recorder : public Behaviour {
public:
    explicit Recorder(std::string id = "r") : id_(std::move(id)) {}
    void Awake() override { g_calls.push_back(id_ + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id_ + ".OnEnable"); }
    void Start() override { g_calls.push_back(id_ + ".Start"); }
    void Update() override { g_calls.push_back(id_ + ".Update"); }
    void LateUpdate() override { g_calls.push_back(id_ + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(id_ + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id_ + ".OnDestroy"); }

private:
    std::string id_;
};

class Thrower : public Behaviour {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

class Counter : public Behaviour {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

struct LifecycleTest : ::testing::Test {
    void SetUp() override { g_calls.clear(); }
    TestWorld world;
};

}  // namespace

TEST_F(LifecycleTest, CallsComeInTheDocumentedOrder) {
    GameObject& go = world.Create("A");
    go.AddComponent<Recorder>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    world.Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
    g_calls.clear();
    // Both calls act at once, without a Step. Switching off and on again gives OnDisable and
    // OnEnable but no second Awake.
    go.SetActive(false);
    go.SetActive(true);
    // Destroy leaves the object in place until the frame ends: the list below is still unchanged,
    // and the next Step adds OnDisable and OnDestroy.
    Destroy(go);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));
    world.Step();  // updated once more, destroyed at the end of the frame
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable", "r.OnEnable", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectIsNotAwokenUntilActivatedAndDisabledOneGetsNoStart) {
    GameObject& parent = world.Create("P");
    parent.SetActive(false);
    GameObject& child = world.Create("C", &parent);
    child.AddComponent<Recorder>("c");
    auto& off = world.Create("D").AddComponent<Recorder>("d");
    // "d" awoke and was enabled inside AddComponent, so only its Start was still to come.
    // Disabling it before the first Step means that Start never runs, while "c", under an inactive
    // parent, has had no call at all.
    off.SetEnabled(false);
    world.Step(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"d.Awake", "d.OnEnable", "d.OnDisable"}));
    g_calls.clear();
    parent.SetActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

TEST_F(LifecycleTest, ExceptionInOneUpdateIsLoggedAndOthersStillUpdate) {
    // The thrower stands between two counters, so an exception that ended the walk would leave
    // "After" at 0 updates.
    auto& before = world.Create("Before").AddComponent<Counter>();
    world.Create("Bad").AddComponent<Thrower>();
    auto& after = world.Create("After").AddComponent<Counter>();
    world.Step(3);
    EXPECT_EQ(before.updates, 3);
    EXPECT_EQ(after.updates, 3);
    EXPECT_TRUE(world.ErrorLogged("Update of Thrower"));  // type name in the message
    EXPECT_TRUE(world.ErrorLogged("'/Bad'"));              // and the object's path
    EXPECT_TRUE(world.ErrorLogged("boom"));
}

TEST_F(LifecycleTest, DestroyedReferencesCompareToNoneAndThrowOnUse) {
    GameObject& go = world.Create("Gone");
    Ref<Counter> c(go.AddComponent<Counter>());
    Ref<GameObject> o(go);
    Ref<Counter> never;
    EXPECT_TRUE(c && o);
    Destroy(go);
    EXPECT_TRUE(o);  // still there until the frame ends
    world.Step();
    EXPECT_TRUE(o == nullptr);
    EXPECT_TRUE(c == nullptr);
    // A Ref whose target is gone and one that never had a target throw the same error type.
    EXPECT_THROW((void)c->updates, MissingReferenceError);
    EXPECT_THROW((void)never->updates, MissingReferenceError);
    try {
        (void)o->name;
    } catch (const MissingReferenceError& e) {
        // The message still carries the name although the object no longer exists.
        EXPECT_NE(std::string(e.what()).find("Gone"), std::string::npos);
    }
}

namespace {
struct Single : Behaviour {
    // A static outlives a single test, which is why the test resets it before it creates the first
    // Single.
    static inline Ref<Single> instance;
    void Awake() override {
        if (instance) {
            // Passing the component, not its object, removes only the component. The return keeps
            // instance on the first one.
            Destroy(*this);
            return;
        }
        instance = Ref<Single>(this);
    }
};
}  // namespace

TEST_F(LifecycleTest, SecondSingletonDestroysOnlyItsComponent) {
    Single::instance.Reset();
    auto& first = world.Create("One").AddComponent<Single>();
    GameObject& two = world.Create("Two");
    two.AddComponent<Single>();
    world.Step();
    EXPECT_TRUE(Single::instance == &first);
    EXPECT_TRUE(two.GetComponent<Single>() == nullptr);
    EXPECT_TRUE(world.Find("/Two"));  // the object itself stays
    world.engine().scenes().ResetActive();
    EXPECT_TRUE(Single::instance == nullptr);  // the scene went, and the instance with it
}

TEST_F(LifecycleTest, ChildIndexOutOfRangeIsAnExceptionNotACrash) {
    struct Reader : Behaviour {
        void Update() override { (void)transform().GetChild(5); }
    };
    world.Create("R").AddComponent<Reader>();
    world.Step();
    EXPECT_TRUE(world.ErrorLogged("index 5"));
}

namespace {
struct Killer : Behaviour {
    Ref<GameObject> victim;
    void Start() override {
        // TryGet gives a null pointer for a Ref without a living target, where -> would throw.
        // DestroyImmediate then removes the victim while the engine is still handing out Start
        // calls.
        if (auto* v = victim.TryGet()) DestroyImmediate(*v);
    }
};
struct Spawner : Behaviour {
    void OnDestroy() override { GameObject::Create("Orphan").AddComponent<Counter>(); }
};
}  // namespace

TEST_F(LifecycleTest, CallbacksThatDestroyOrCreateDuringTheEngineWalkAreSafe) {
    auto& killer = world.Create("Killer").AddComponent<Killer>();
    GameObject& victim = world.Create("Victim");
    victim.AddComponent<Recorder>("v");
    killer.victim = Ref<GameObject>(victim);
    world.Create("Spawner").AddComponent<Spawner>();
    world.Step(2);  // the victim was queued to start after the killer
    EXPECT_TRUE(killer.victim == nullptr);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "v.Start"), 0);
    world.engine().scenes().ResetActive();  // the spawner makes an object while its scene unloads
    world.Step(2);
    // The Counter on "Orphan" would stay here if an object made during the unload outlived its
    // scene.
    EXPECT_EQ(world.engine().updateList().size(), 0u);
}

namespace {
struct StepCounter : EngineSystem {
    int steps = 0;
    void FixedStep(float) override { ++steps; }
};
struct OtherSystem : EngineSystem {};

// Spends at least a millisecond of the clock in each of its script callbacks, and counts them.
struct Busy : Behaviour {
    int calls = 0;
    void Spend() {
        ++calls;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    void Start() override { Spend(); }
    void FixedUpdate() override { Spend(); }
    void Update() override { Spend(); }
    void LateUpdate() override { Spend(); }
};
}  // namespace

// Systems are looked up by type very often and the answers are kept: one added after a look-up that
// found nothing must still be found, and each type keeps its own answer.
TEST(EngineSystems, LookUpFindsSystemsAddedAfterAMissAndTimesTheirHooks) {
    Engine engine;
    // This miss comes first on purpose: a remembered "not found" would make the look-up after
    // AddSystem fail.
    EXPECT_EQ(engine.GetSystem<StepCounter>(), nullptr);
    StepCounter& counter = engine.AddSystem(std::make_unique<StepCounter>());
    EXPECT_EQ(engine.GetSystem<StepCounter>(), &counter);
    EXPECT_EQ(engine.GetSystem<OtherSystem>(), nullptr);
    OtherSystem& other = engine.AddSystem(std::make_unique<OtherSystem>());
    EXPECT_EQ(engine.GetSystem<OtherSystem>(), &other);
    EXPECT_EQ(engine.GetSystem<StepCounter>(), &counter);
    EXPECT_EQ(engine.GetSystem<EngineSystem>(), static_cast<EngineSystem*>(&counter));  // the first one of a base type

    Busy& busy = engine.activeScene().CreateObject("Busy").AddComponent<Busy>();
    // Ten frames give one Start, ten Update and ten LateUpdate, plus a FixedUpdate for each fixed
    // step. With 6 steps that is at least 1 + 6 + 20 = 27 calls, and so at least 0.027 s of script
    // time.
    engine.RunFrames(10);
    EXPECT_GT(counter.steps, 0);
    EXPECT_GT(counter.busySeconds, 0.0);
    // Every script callback is inside the scripts' time: at least the millisecond each one spent.
    EXPECT_GE(busy.calls, 1 + counter.steps + 2 * 10);
    EXPECT_GE(engine.timings().scripts, busy.calls * 1e-3);
}
