/*
 * Loads every character prefab named here into one scene and checks the components, children and
 * starting states found on them, then plays the girl with a held stick to measure her speeds. The
 * first test is data only: it loads, steps once and inspects. The second drives a chain from
 * Joystick through JoystickEvent to the transform and the Animator, so its steps depend on each
 * other: the stick stays held from the walk into the run and is let go only at the end.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "characters/CharactersRegistration.h"
#include "characters/JoystickEvent.h"
#include "characters/UseIK.h"
#include "effects/EffectsRegistration.h"
#include "effects/Pointer.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The types are registered once, before the first world of the suite is built, because a scene
// names its components by type and prefabs pull in drawing, character and effects types together.
// Each test still gets a world of its own.
struct CharacterPrefabsTest : ::testing::Test {
    static void SetUpTestSuite() {
        TestWorld::AddTypes([](TypeRegistry& r) {
            RegisterRenderTypes(r);  // the bodies are drawn
            RegisterCharactersTypes(r);
            RegisterEffectsTypes(r);
        });
    }
    TestWorld world;
};

// Each name serves twice: as the prefab to load and as the root object looked up afterwards with
// "/" in front. Girl is kept out because her tag, layer and stick state differ.
const std::vector<std::string> kNpcs = {"Tina", "Mother", "Son", "MissJean", "Principal", "Thomas"};

}  // namespace

TEST_F(CharacterPrefabsTest, EveryBodyLoadsCleanlyWithWhatTheGameReachesOnIt) {
    // All the bodies go into one scene, so a complaint from a single prefab makes the returned
    // list non-empty and fails the load check.
    nlohmann::json objects = nlohmann::json::array();
    objects.push_back({{"prefab", "Girl"}});
    for (const std::string& n : kNpcs) objects.push_back({{"prefab", n}});
    ASSERT_EQ(world.LoadSceneJson({{"objects", objects}}), std::vector<std::string>{});
    world.Step();

    std::vector<std::string> names = {"Girl"};
    names.insert(names.end(), kNpcs.begin(), kNpcs.end());
    for (const std::string& name : names) {
        Ref<GameObject> body = world.Find("/" + name);
        ASSERT_TRUE(body) << name;
        // Three expectations hang on this flag. The girl must have the Player tag, layer 10 and
        // her stick enabled, while the others have AI, layer 0 and a stick component that is
        // present but disabled.
        const bool player = name == "Girl";
        EXPECT_EQ(body->tag(), player ? "Player" : "AI") << name;
        EXPECT_EQ(body->layer(), player ? 10 : 0) << name << ": the girl walks on the on-foot layer of the pick-up points";
        EXPECT_TRUE(body->GetComponent<CapsuleCollider>()) << name;
        EXPECT_TRUE(body->GetComponent<CharacterController>()) << name;
        auto anim = body->GetComponent<Animator>();
        ASSERT_TRUE(anim) << name;
        EXPECT_EQ(anim->controllerName(), "character") << name;
        auto stick = body->GetComponent<JoystickEvent>();
        ASSERT_TRUE(stick) << name;
        EXPECT_EQ(stick->enabled(), player) << name;
        EXPECT_TRUE(stick->Sound_Object) << name;

        Ref<Transform> arrow = body->transform().Find("Arrow");
        ASSERT_TRUE(arrow) << name;
        // Pins the arrow as a direct child of the body, not merely something found further down.
        EXPECT_EQ(arrow->parent(), &body->transform()) << name;
        EXPECT_TRUE(arrow->gameObject().GetComponent<Pointer>()) << name;

        auto ik = body->GetComponent<UseIK>();
        ASSERT_TRUE(ik) << name;
        EXPECT_TRUE(ik->m_LeftHPosition && ik->m_RightHPosition && ik->m_LeftFPosition && ik->m_RightFPosition &&
                    ik->m_LookAtObject)
            << name;
        ASSERT_EQ(ik->bodyTransform.size(), 2u) << name;
        for (const HandPair& p : ik->bodyTransform) EXPECT_TRUE(p.leftHand && p.rightHand) << name;

        for (const char* hand : {"LeftHand", "RightHand"}) {
            Ref<Transform> h = body->transform().Find(hand);
            ASSERT_TRUE(h) << name << " " << hand;
            // An empty hand would let the loop below pass without checking anything, so at least
            // one child is required first.
            ASSERT_GT(h->childCount(), 0) << name << " " << hand;
            for (Transform* copy : h->children()) EXPECT_FALSE(copy->gameObject().activeSelf()) << copy->gameObject().Path();
        }
        for (const char* part : {"Body", "Head", "LeftHand", "RightHand"})
            EXPECT_TRUE(body->transform().Find(part)->gameObject().GetComponent<MeshRenderer>()) << name << " " << part;
    }
}

TEST_F(CharacterPrefabsTest, ThePlayedGirlWalksRunsAndStopsOnTheStick) {
    // The floor box is 1 high and its object sits at y = -0.5, which puts its top at y = 0. It
    // reaches 20 units from the middle, and the walk and run together cover about 3 + 6 = 9, so
    // she never comes near the edge.
    nlohmann::json scene = {{"objects",
                             {{{"name", "New_joystick"}, {"components", {{{"type", "Joystick"}}}}},
                              {{"name", "Floor"},
                               {"position", {0, -0.5, 0}},
                               {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {40, 1, 40}}}}}}}},
                              {{"prefab", "Girl"},
                               {"set", {{"JoystickEvent", {{"stick", "/New_joystick"}}}}}}}}};
    ASSERT_EQ(world.LoadSceneJson(scene), std::vector<std::string>{});
    auto stick = world.Find("/New_joystick")->GetComponent<Joystick>();
    Ref<GameObject> girl = world.Find("/Girl");
    // No PlayerSwitching exists in this scene to point the stick at the played character, so the
    // test does it by hand.
    stick->xAxisTransform = &girl->transform();
    stick->yAxisTransform = &girl->transform();
    auto anim = girl->GetComponent<Animator>();
    world.Step();

    stick->Hold({0.0f, 1.0f});
    world.Advance(1.0);
    EXPECT_NEAR(girl->transform().position().z, 3.0f, 0.2f);  // walking speed
    EXPECT_TRUE(girl->transform().Find("Footsteps")->gameObject().activeSelf());
    EXPECT_EQ(anim->currentStateName(), "Walk");

    girl->GetComponent<JoystickEvent>()->Run();
    // Measured from here so that the first second of walking does not count. She should move 5.7
    // to 6.3 units in this second, twice the walking distance.
    const float before = girl->transform().position().z;
    world.Advance(1.0);
    EXPECT_NEAR(girl->transform().position().z - before, 6.0f, 0.3f);  // running speed
    EXPECT_EQ(anim->currentStateName(), "Run");

    stick->ReleaseHold();
    // Two steps are enough for the release to show. Vertical must be back at 0 by then, not still
    // fading towards it.
    world.Step(2);
    EXPECT_FALSE(girl->transform().Find("Footsteps")->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(anim->GetFloat("Vertical"), 0.0f);
}
