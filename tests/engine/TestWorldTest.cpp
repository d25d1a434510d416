// The harness itself: a scene from JSON with a bound button, fields by path, and a walk through a trigger.
#include <gtest/gtest.h>

#include "engine/Fields.h"
#include "engine/SettingsStore.h"
#include "engine/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Counts each event separately. Only `rings` is reachable by name through `describe`; the test
// reads `entered` and `left` straight from the component.
struct Doorbell : Behaviour {
    int rings = 0;
    int entered = 0;
    int left = 0;
    void Ring(int level) {
        ++rings;
        // Stores the argument outside the component, so the test can tell that the 3 written in
        // the scene's `onClick` reached this call.
        SettingsStore::Current().SetInt("Level", level);
    }
    void OnTriggerEnter(Collider&) override { ++entered; }
    void OnTriggerExit(Collider&) override { ++left; }
    // The strings here are what the scene's `operation` and the test's `Get` and `Set` refer to,
    // so renaming one means changing those too.
    static void describe(Fields& f) {
        f.field("rings", &Doorbell::rings);
        f.op("Ring", &Doorbell::Ring);
    }
};

// Runs during static initialisation, so the type is on TestWorld's list before the test body
// creates a world and loads a scene naming it.
const bool registered = [] {
    TestWorld::AddTypes([](TypeRegistry& r) { r.Register<Doorbell>(); });
    return true;
}();

// Bell and Porch each carry their own Doorbell, which keeps button presses and trigger events in
// separate counters.
const char* kScene = R"({
  "objects": [
    { "name": "Bell", "components": [ { "type": "Doorbell" } ] },
    { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "UiRect" } ],
      "children": [
        { "name": "Ring", "components": [
            { "type": "UiRect", "fields": { "sizeDelta": [200, 100] } },
            { "type": "Image" },
            { "type": "Button", "fields": { "onClick": [
                { "target": "/Bell", "component": "Doorbell", "operation": "Ring", "argument": 3 } ] } } ] } ] },
    { "name": "Porch", "position": [0, 0, 5],
      "components": [ { "type": "BoxCollider", "fields": { "isTrigger": true, "size": [2, 2, 2] } },
                      { "type": "Doorbell" } ] },
    { "name": "Visitor", "components": [ { "type": "CharacterController" } ] }
  ]
})";

}  // namespace

TEST(TestWorldTest, LoadsAJsonScenePressesABoundButtonAndWalksThroughATrigger) {
    ASSERT_TRUE(registered);
    TestWorld world;
    const auto problems = world.LoadSceneJson(nlohmann::json::parse(kScene));
    ASSERT_TRUE(problems.empty()) << problems.front();

    std::string why;
    ASSERT_TRUE(world.Press("/Canvas/Ring", &why)) << why;
    EXPECT_EQ(world.Get("/Bell", "Doorbell", "rings"), "1");
    EXPECT_EQ(SettingsStore::Current().GetInt("Level"), 3);
    EXPECT_TRUE(world.Set("/Bell", "Doorbell", "rings", "5"));
    EXPECT_EQ(world.Get("/Bell", "Doorbell", "rings"), "5");

    // The same button worked above, so switching its object off is the only change that can
    // explain the refusal.
    world.Find("/Canvas/Ring")->SetActive(false);
    EXPECT_FALSE(world.Press("/Canvas/Ring", &why));
    EXPECT_EQ(why, "inactive");

    auto porch = world.Find("/Porch")->GetComponent<Doorbell>();
    // The walk runs from z 0 to z 10 and the porch stands at z 5, so it both enters and leaves the
    // trigger: one event each.
    world.MoveAlong(*world.Find("/Visitor"), {0, 0, 0}, {0, 0, 10});
    EXPECT_EQ(porch->entered, 1);
    EXPECT_EQ(porch->left, 1);
}
