// The engine lists a behaviour only for the per-frame callbacks its type overrides; the calls that are
// made must come in the same order as walking every behaviour in registration order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

std::vector<std::string> g_calls;

struct FixedOnly : Behaviour {
    void FixedUpdate() override { g_calls.push_back(gameObject().name + ".Fixed"); }
};
struct UpdateOnly : Behaviour {
    void Update() override { g_calls.push_back(gameObject().name + ".Update"); }
};
struct LateOnly : Behaviour {
    void LateUpdate() override { g_calls.push_back(gameObject().name + ".Late"); }
};
struct All : UpdateOnly {  // Update from its base, the other two of its own
    void FixedUpdate() override { g_calls.push_back(gameObject().name + ".Fixed"); }
    void LateUpdate() override { g_calls.push_back(gameObject().name + ".Late"); }
};
class Hidden : public Behaviour {  // an override the engine cannot name from outside
    void Update() override { g_calls.push_back(gameObject().name + ".Update"); }
};
struct Quiet : Behaviour {
    void Start() override { g_calls.push_back(gameObject().name + ".Start"); }
};

// The calls of one frame that has one fixed step, for the objects in `order`, each with its kind.
std::vector<std::string> Expected(const std::vector<std::pair<std::string, std::string>>& order) {
    std::vector<std::string> out;
    for (const char* phase : {"Fixed", "Update", "Late"})
        for (const auto& [object, kind] : order) {
            const bool has = kind == "all" || (kind == "fixed" && std::string(phase) == "Fixed") ||
                             ((kind == "update" || kind == "hidden") && std::string(phase) == "Update") ||
                             (kind == "late" && std::string(phase) == "Late");
            if (has) out.push_back(object + "." + phase);
        }
    return out;
}

// One frame one physics step long: with less than a step left over, every phase runs once.
void OneStepFrame(TestWorld& world) { world.engine().Frame(Time::fixedDeltaTime); }

}  // namespace

TEST(UpdateCallbacksTest, OnlyOverriddenCallbacksRunAndInRegistrationOrder) {
    TestWorld world;
    g_calls.clear();
    world.Create("a").AddComponent<LateOnly>();
    All& b = world.Create("b").AddComponent<All>();
    world.Create("c").AddComponent<FixedOnly>();
    world.Create("d").AddComponent<Hidden>();
    world.Create("e").AddComponent<Quiet>();
    GameObject& f = world.Create("f");
    f.AddComponent<UpdateOnly>();
    // A behaviour added through the untyped path cannot be looked at: it is called for everything.
    world.Create("g").AddComponent(std::make_unique<FixedOnly>());
    world.Step();  // Start
    g_calls.clear();

    OneStepFrame(world);
    EXPECT_EQ(g_calls, Expected({{"a", "late"}, {"b", "all"}, {"c", "fixed"}, {"d", "hidden"}, {"f", "update"},
                                 {"g", "fixed"}}));
    // Nothing overriding none of the three is listed; the typed FixedOnly is listed for one phase only.
    EXPECT_EQ(world.engine().fixedUpdateList().size(), 3u);  // b, c, g
    EXPECT_EQ(world.engine().updateList().size(), 4u);       // b, d, f, g
    EXPECT_EQ(world.engine().lateUpdateList().size(), 3u);   // a, b, g

    // Switched off and on again, a behaviour goes to the end of every list it is in.
    b.SetEnabled(false);
    f.SetActive(false);
    b.SetEnabled(true);
    f.SetActive(true);
    g_calls.clear();
    OneStepFrame(world);
    EXPECT_EQ(g_calls, Expected({{"a", "late"}, {"c", "fixed"}, {"d", "hidden"}, {"g", "fixed"}, {"b", "all"},
                                 {"f", "update"}}));

    // Destroyed ones drop out of every list.
    DestroyImmediate(b.gameObject());
    g_calls.clear();
    OneStepFrame(world);
    EXPECT_EQ(g_calls, Expected({{"a", "late"}, {"c", "fixed"}, {"d", "hidden"}, {"g", "fixed"}, {"f", "update"}}));
}

// Systems too get only the frame hooks their type overrides, and every one of those.
namespace {
struct NamedSystem : EngineSystem {
    explicit NamedSystem(std::string n) : name(std::move(n)) {}
    void Note(const char* hook) { g_calls.push_back(name + "." + hook); }
    std::string name;
};
struct AnimateOnlySystem : NamedSystem {
    using NamedSystem::NamedSystem;
    void Animate(float) override { Note("Animate"); }
};
class HiddenStepSystem : public NamedSystem {  // an override the engine cannot name from outside
public:
    using NamedSystem::NamedSystem;

private:
    void FixedStep(float) override { Note("FixedStep"); }
};
struct EverySystem : AnimateOnlySystem {  // Animate from its base, the rest of its own
    using AnimateOnlySystem::AnimateOnlySystem;
    void Input() override { Note("Input"); }
    void FixedStep(float) override { Note("FixedStep"); }
    void Render() override { Note("Render"); }
};
struct RenderingSystem : NamedSystem {
    using NamedSystem::NamedSystem;
    void Render() override { Note("Render"); }
};
struct MoreThanItsBase : RenderingSystem {  // added as its base: the engine cannot see its Input
    using RenderingSystem::RenderingSystem;
    void Input() override { Note("Input"); }
};
}  // namespace

TEST(UpdateCallbacksTest, SystemsGetEveryHookTheirTypeOverridesAndNoOther) {
    TestWorld world;
    Engine& e = world.engine();
    e.AddSystem(std::make_unique<AnimateOnlySystem>("animate"));
    e.AddSystem(std::make_unique<HiddenStepSystem>("hidden"));
    e.AddSystem(std::make_unique<EverySystem>("every"));
    e.AddSystem(std::unique_ptr<RenderingSystem>(std::make_unique<MoreThanItsBase>("more")));
    e.AddSystem(std::unique_ptr<EngineSystem>(std::make_unique<RenderingSystem>("render")));
    g_calls.clear();
    OneStepFrame(world);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"every.Input", "more.Input", "hidden.FixedStep", "every.FixedStep",
                                                 "animate.Animate", "every.Animate", "every.Render", "more.Render",
                                                 "render.Render"}));
}
