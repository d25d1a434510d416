/*
 * Checks controller assets as data, without stepping an animator. Broken JSON goes to Parse as
 * strings, mostly built by WithState around one extra state, and must come back as no controller
 * plus messages that locate the fault. Shipped assets are read through Load, ParseFile or
 * CheckAll, and must offer the parameters, states and timings listed here. Load remembers its
 * results between calls, so the test that counts errors has to clear that cache first. Lookups
 * give an index, and a negative one means the name was not found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// One good layer; each case below breaks one thing in it.
std::string WithState(const std::string& state, const std::string& extraLayerFields = "",
                      const std::string& params = R"([{"name": "on", "type": "bool"}])") {
    // extraLayerFields is pasted directly before "states", so it must be empty or end with a
    // comma, as in "defaultState": "Nap", followed by a space. state must be one complete JSON
    // object, because it becomes the second array element after Idle. A state that is itself named
    // Idle therefore makes a duplicate.
    return R"({"parameters": )" + params + R"(, "layers": [{"name": "Base", )" + extraLayerFields +
           R"("states": [{"name": "Idle", "length": 1, "loop": true}, )" + state + "]}]}";
}

}  // namespace

TEST(AnimatorControllerTest, MalformedAssetsAreRefusedWithFileStateAndField) {
    struct Case {
        const char* what;
        std::string json;
        // Fragments of the expected messages, not whole ones, so the wording around them may
        // change. Transitions and conditions are named by an index from 0: the single transition
        // to 'Flyy' is reported as transition #0.
        std::vector<std::string> mentions;
    };
    // The numeric cases use values that are valid JSON but too large for the field: 1e39 fits a
    // double yet exceeds the largest float, about 3.4e38, and 1e10 exceeds the 2147483647 of a
    // 32-bit int.
    const std::vector<Case> cases = {
        {"not JSON", "{\"layers\": [", {"bad.json", "not valid JSON"}},
        {"no layers", R"({"parameters": []})", {"field 'layers'", "missing"}},
        {"length not positive", WithState(R"({"name": "Jump", "length": 0})"),
         {"state 'Jump'", "field 'length'", "above 0"}},
        {"typo in a field", WithState(R"({"name": "Jump", "length": 1, "lenght": 2})"),
         {"state 'Jump'", "unknown field 'lenght'"}},
        {"transition to nowhere",
         WithState(R"({"name": "Jump", "length": 1, "transitions": [{"to": "Flyy", "exitTime": 1}]})"),
         {"state 'Jump'", "transition #0", "field 'to'", "'Flyy'"}},
        {"condition on a missing parameter",
         WithState(R"({"name": "Jump", "length": 1, "transitions": [{"to": "Idle",
                      "conditions": [{"param": "off", "op": "true"}]}]})"),
         {"state 'Jump'", "condition #0", "field 'param'", "'off'"}},
        {"condition of the wrong kind",
         WithState(R"({"name": "Jump", "length": 1, "transitions": [{"to": "Idle",
                      "conditions": [{"param": "on", "op": "greater", "value": 1}]}]})"),
         {"state 'Jump'", "field 'op'", "bool parameter 'on'"}},
        {"transition that can never be taken",
         WithState(R"({"name": "Jump", "length": 1, "transitions": [{"to": "Idle"}]})"),
         {"state 'Jump'", "needs a condition or an exit time"}},
        {"unknown parameter type", WithState(R"({"name": "Jump", "length": 1})", "", R"([{"name": "x", "type": "vec"}])"),
         {"parameter 'x'", "field 'type'"}},
        {"default state missing", WithState(R"({"name": "Jump", "length": 1})", R"("defaultState": "Nap", )"),
         {"layer 'Base'", "field 'defaultState'", "'Nap'"}},
        {"duplicate state", WithState(R"({"name": "Idle", "length": 1})"), {"state 'Idle'", "declared twice"}},
        // Numbers a float or an int cannot hold: reported, never infinity or a wrapped int.
        {"length past a float", WithState(R"({"name": "Jump", "length": 1e39})"),
         {"state 'Jump'", "field 'length'", "1e+39 is out of the range of a float"}},
        {"root velocity past a float", WithState(R"({"name": "Jump", "length": 1, "rootMotion": {"velocity": [0, 0, 1e39]}})"),
         {"state 'Jump'", "field 'velocity'", "must be [x, y, z]"}},
        {"int default past an int", WithState(R"({"name": "Jump", "length": 1})", "", R"([{"name": "n", "type": "int", "default": 1e10}])"),
         {"parameter 'n'", "field 'default'", "whole number between"}},
        {"duplicate key", WithState(R"({"name": "Jump", "length": 1, "loop": true, "loop": false})"),
         {"bad.json: ", "the key \"loop\" is given twice in one object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = AnimatorController::Parse(c.json, "bad.json");
        // Any error refuses the whole asset; a half-built controller must not be handed back.
        EXPECT_EQ(r.controller, nullptr);
        // An assertion leaves the whole test, not just this round of the loop, so the cases after
        // a silent one are not run.
        ASSERT_FALSE(r.errors.empty());
        std::string all;
        for (const auto& e : r.errors) all += e + "\n";
        // The search runs over all errors joined together, so the fragments of one case may come
        // from different messages.
        for (const auto& m : c.mentions) EXPECT_NE(all.find(m), std::string::npos) << "missing '" << m << "' in\n" << all;
        // rfind with position 0 can match only at the very start, so this demands that the first
        // error begins with the source name given to Parse. Later errors are not held to it.
        EXPECT_EQ(all.rfind("bad.json", 0), 0u);
    }
}

TEST(AnimatorControllerTest, AnAssetIsParsedOnceAndSharedAndAFailureIsReportedOnce) {
    TestWorld world;
    // Without this, a failure remembered from an earlier load in the same process could go
    // unreported here, and the count of 1 below would not hold.
    AnimatorController::ClearCache();
    const auto a = AnimatorController::Load("character");
    const auto b = AnimatorController::Load("character");
    ASSERT_NE(a, nullptr);
    // Compares addresses: a second parse with equal content would fail.
    EXPECT_EQ(a, b);
    EXPECT_EQ(AnimatorController::Load("missing_thing"), nullptr);
    EXPECT_EQ(AnimatorController::Load("missing_thing"), nullptr);
    // Counted after two failed loads of one name and before the "../scenes/x" request, which logs
    // an error of its own. Moving that request up would break the count.
    EXPECT_EQ(world.ErrorCount(), 1);
    EXPECT_TRUE(world.ErrorLogged("animators/missing_thing.json"));
    EXPECT_EQ(AnimatorController::Load("../scenes/x"), nullptr);  // never outside the animators folder
    EXPECT_TRUE(world.ErrorLogged("not a valid asset name"));
}

// The names every character shares with the game code.
TEST(AnimatorControllerTest, CharacterControllerHasEveryContractNameAndSensibleTimings) {
    TestWorld world;
    const auto r = AnimatorController::ParseFile(AnimatorController::PathOf("character"));
    // Must stop the test here, since the next line dereferences the controller, which is null
    // after a failed parse. front() is evaluated only on failure, when the list has an entry.
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    const AnimatorController& c = *r.controller;
    EXPECT_TRUE(c.humanoid());

    struct Param {
        const char* name;
        AnimatorParameterType type;
    };
    using T = AnimatorParameterType;
    // "Run" and "run" are both entries, each looked up as spelt, so neither is a repeat to be
    // removed.
    for (const Param& p : std::vector<Param>{{"Vertical", T::Float},  {"Horizontal", T::Float}, {"Run", T::Bool},
                                             {"carry", T::Bool},      {"craft", T::Bool},       {"sitting", T::Bool},
                                             {"Sleeping", T::Bool},   {"walk", T::Bool},        {"phone", T::Bool},
                                             {"bike", T::Bool},       {"grounded", T::Bool},    {"run", T::Bool},
                                             {"carryAnims", T::Int},  {"knock", T::Trigger},    {"pick", T::Trigger},
                                             {"talkA", T::Trigger},   {"talkB", T::Trigger},    {"fall", T::Trigger}}) {
        SCOPED_TRACE(p.name);
        const int i = c.FindParameter(p.name);
        // Stops before the cast below, which would turn -1 into a huge index.
        ASSERT_GE(i, 0);
        EXPECT_EQ(c.parameters()[static_cast<size_t>(i)].type, p.type);
    }

    // The lines below index layers 0 to 2 directly, so a different count has to end the test.
    ASSERT_EQ(c.layers().size(), 3u);
    // defaultState is an index into the layer's states, not a name.
    EXPECT_EQ(c.layers()[0].states[static_cast<size_t>(c.layers()[0].defaultState)].name, "Idle");
    EXPECT_TRUE(c.layers()[0].ikPass);
    EXPECT_FLOAT_EQ(c.layers()[1].defaultWeight, 0.0f);
    EXPECT_FLOAT_EQ(c.layers()[2].defaultWeight, 0.0f);
    for (const char* s : {"2Hand", "Dig", "Idle", "Enter", "Sitting2", "Sitting3", "GoingAsleep", "BenchLieDown",
                          "WalkThroughDoor", "Dial", "Flex", "bikeEnter", "Walk", "Run", "Knock", "Pick", "Fall"})
        EXPECT_GE(c.FindState(0, s), 0) << s;
    for (const char* s : {"Carry", "CarryHigh"}) EXPECT_GE(c.FindState(1, s), 0) << s;
    for (const char* s : {"TalkA", "TalkB"}) EXPECT_GE(c.FindState(2, s), 0) << s;

    // A missing state gives a negative index, which the cast makes huge, so at() throws instead of
    // reading outside the vector. The layer index has no such check and relies on the count
    // asserted above. The explicit return type keeps this a reference into the controller.
    auto state = [&](int layer, const char* name) -> const AnimatorStateDef& {
        return c.layers()[static_cast<size_t>(layer)].states.at(static_cast<size_t>(c.FindState(layer, name)));
    };
    for (const char* grab : {"Knock", "Pick", "2Hand"}) {
        EXPECT_GE(state(0, grab).length, 1.0f) << grab;
        EXPECT_LE(state(0, grab).length, 1.5f) << grab;
    }
    EXPECT_GT(state(0, "bikeEnter").length, 1.6f);
    // The mount snaps the rider to the seat after (length of the state being left) - 1.6 s.
    EXPECT_GT(state(0, "Idle").length, 1.6f);
    const auto& door = state(0, "WalkThroughDoor");
    EXPECT_FALSE(door.loop);
    // Distance covered in one playthrough is speed times length: 1 unit/s for 2 s gives 2.
    // Anything from 1.7 to 2.3 passes, so changing the speed or the length alone can break this.
    EXPECT_NEAR(door.rootVelocity.z * door.length, 2.0f, 0.3f);
    // The parser accepts a state without a pose, so a forgotten one would show up only here.
    for (const auto& layer : c.layers())
        for (const auto& s : layer.states) EXPECT_FALSE(s.pose.empty()) << layer.name << "." << s.name;
    EXPECT_EQ(state(0, "Sitting2").pose, "seated");
    EXPECT_EQ(state(0, "BenchLieDown").pose, "lying");
    EXPECT_EQ(state(1, "Carry").pose, "carrying");
    EXPECT_EQ(state(2, "TalkA").pose, "talking");
    EXPECT_EQ(state(0, "Dial").pose, "dialling");
}

TEST(AnimatorControllerTest, EveryShippedControllerParsesCleanly) {
    TestWorld world;
    // Comparing with an empty list makes a failure print the messages themselves.
    EXPECT_EQ(AnimatorController::CheckAll(AnimatorController::ContentRoot()), std::vector<std::string>{});
}

TEST(AnimatorControllerTest, DoorAndTailgateControllersHaveTheirBools) {
    TestWorld world;
    struct Asset {
        const char* name;
        // Parameters that must exist; others in the asset are not looked at.
        std::vector<const char*> bools;
    };
    for (const Asset& a : {Asset{"door", {"inside", "openDoor"}}, Asset{"tailgate", {"open"}}}) {
        SCOPED_TRACE(a.name);
        const auto r = AnimatorController::ParseFile(AnimatorController::PathOf(a.name));
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        for (const char* b : a.bools) {
            const int i = r.controller->FindParameter(b);
            ASSERT_GE(i, 0) << b;
            EXPECT_EQ(r.controller->parameters()[static_cast<size_t>(i)].type, AnimatorParameterType::Bool);
        }
    }
}
