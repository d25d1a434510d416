/*
 * Checks how the trigger components TransistionIntoState and TriggerLevelEnd react to a visitor:
 * which visitors they accept, whose rigid body they freeze, and what they change in the level, the
 * arrow and the instruction panel. The fixture builds a world and a level scene, and its helpers
 * place triggers and visitors far from one another. A test then either calls OnTriggerEnter
 * directly or moves an object through the volume so that the physics makes the call. Delayed
 * results are reached by advancing the world's clock. LevelState is static and shared between
 * tests, so it is reset around each of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/Pointer.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/Log.h"
#include "engine/physics/Rigidbody.h"
#include "game_flow/LevelState.h"
#include "level_scripting/TransistionIntoState.h"
#include "level_scripting/TriggerLevelEnd.h"
#include "support/TestWorld.h"
#include "tests/level_scripting/LevelSetUpScene.h"

using namespace engine;
using setups_test::LevelSetUpScene;
using testing_support::TestWorld;
using Triggers::TransistionIntoState;
using Triggers::TriggerLevelEnd;
using Utility::LevelState;

namespace {

// The play scene with the player chosen, and story triggers placed under the level manager's object
// the way the level groups hold them.
struct StoryTriggersTest : ::testing::Test {
    // Runs once before the first test of the suite, so the game types are known before any fixture
    // builds its scene.
    static void SetUpTestSuite() { setups_test::AddGameTypesOnce(); }
    TestWorld world;
    // The comma expression resets the static level state first and then passes the world on, so
    // the scene is never built on what an earlier test left. Members initialise in declaration
    // order: world must stay above scene, and scene above the references taken from it.
    LevelSetUpScene scene{(setups_test::ResetLevelState(), world)};
    GameObject& player = *scene.player;
    Pointer& arrow = *player.transform().Find("Arrow")->gameObject().GetComponent<Pointer>();

    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so a badly built scene is
        // reported as such and not as a string of odd trigger results.
        ASSERT_EQ(scene.problems, std::vector<std::string>{});
        world.Step();
        scene.lm->m_Player = &player;
        // The generic steps tested below are those of level four, so the level has to be set
        // before any trigger fires.
        LevelState::CurrentLevel = 4;
    }
    void TearDown() override { setups_test::ResetLevelState(); }

    // A trigger volume under the level manager with a particle marker and a child 0 to stand on.
    template <class T>
    T& Trigger(const std::string& name, bool marker = true) {
        // Each volume apart from the others and from the cast, so the physics hands it only its visitors.
        GameObject& o = world.Create(name, &scene.lm->gameObject());
        // The counter spaces the volumes 20 units apart along x: the first stands at x = 100, the
        // second at 120, the third at 140.
        o.transform().SetPosition({100.0f + 20.0f * static_cast<float>(placed_++), 0, 100});
        o.AddComponent<BoxCollider>().isTrigger = true;
        if (marker) o.AddComponent<MiniMapMarker>();
        GameObject& spot = world.Create("Spot", &o);
        // This is a world pose, set after parenting, so the spot is at (7, 0, 9) facing 90 degrees
        // about y wherever the volume stands. Tests compare against these numbers. It must remain
        // the first child created under the volume, since child 0 is the place to stand on.
        spot.transform().SetPositionAndRotation({7, 0, 9}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        T& t = o.AddComponent<T>();
        t.particles = &world.Create(name + "Particles");
        return t;
    }

    // Makes a capsule with the given tag and layer. Without ownBody it has no Rigidbody, so Frozen
    // must not be asked about it. Gravity is off on a body so that it does not fall while a test
    // advances time.
    Collider& Visitor(const std::string& name, const std::string& tag, int layer, bool ownBody = false,
                      GameObject* parent = nullptr) {
        GameObject& o = world.Create(name, parent);
        o.SetTag(tag);
        o.SetLayer(layer);
        o.transform().SetPosition(Apart());
        if (ownBody) o.AddComponent<Rigidbody>().useGravity = false;
        return o.AddComponent<CapsuleCollider>();
    }
    // A place of its own for each visitor (bodies that overlap would push each other).
    glm::vec3 Apart() { return {-100.0f - 20.0f * static_cast<float>(visitors_++), 0, -20}; }
    int placed_ = 0;
    int visitors_ = 0;

    // The object must carry a Rigidbody itself, as the result of GetComponent is dereferenced
    // unchecked. Only the full FreezeAll set counts; a partly constrained body reads as not
    // frozen.
    static bool Frozen(GameObject& o) { return o.GetComponent<Rigidbody>()->constraints() == RigidbodyConstraints::FreezeAll; }
};

}  // namespace

TEST_F(StoryTriggersTest, LevelEndByTagFreezesTheVehicleBodyOnItsParentAndWins) {
    // The car's rigid body sits on its root; the collider that drives in is the tagged child.
    GameObject& car = world.Create("Car");
    car.AddComponent<Rigidbody>().useGravity = false;
    car.transform().SetPosition({-50, 0.5f, -50});
    GameObject& body = world.Create("Body", &car);
    body.SetTag("PlayerCar");
    body.AddComponent<BoxCollider>();

    auto& end = Trigger<TransistionIntoState>("Goal");
    end.m_Tag = "PlayerCar";
    // The walker is on layer 8, which the layer tests accept, but its tag is not PlayerCar. It is
    // turned away, which shows that the tag decides here.
    end.OnTriggerEnter(Visitor("Walker", "Player", 8, true));
    EXPECT_TRUE(end.particles->activeSelf());
    EXPECT_FALSE(Frozen(*world.Find("/Walker")));

    const glm::vec3 goal = end.transform().position();
    // The drive starts 10 units short of the goal and ends at its centre, so the entry comes from
    // the physics. The collider that enters belongs to the child, yet the body expected to freeze
    // is the one on the root.
    world.MoveAlong(car, goal + glm::vec3(0, 0.5f, -10), goal + glm::vec3(0, 0.5f, 0));
    EXPECT_FALSE(end.particles->activeSelf());
    EXPECT_TRUE(Frozen(car));
    // The two waits bracket the delay before the win: not cleared after 6.9 seconds, cleared after
    // 7.1.
    world.Advance(6.9);
    EXPECT_FALSE(LevelState::levelCleared());
    world.Advance(0.2);
    EXPECT_TRUE(LevelState::levelCleared());
}

TEST_F(StoryTriggersTest, LevelEndByLayerTakesOnlyTheVisitorsOwnBody) {
    for (bool storyTrigger : {true, false}) {
        SCOPED_TRACE(storyTrigger ? "TransistionIntoState" : "TriggerLevelEnd");
        // The suffix keeps visitor names distinct between the passes, because world.Find looks
        // them up by path in a world that still holds the first pass's objects.
        const std::string tag = storyTrigger ? "A" : "B";
        // Each visitor gets a fresh trigger, so one that has already fired cannot affect the next
        // check. The particle marker is returned because it is switched off when a trigger accepts
        // its visitor and stays on otherwise.
        auto enter = [&](Collider& visitor) {
            if (storyTrigger) {
                auto& t = Trigger<TransistionIntoState>("Goal" + tag);
                t.detectionBase = TransistionIntoState::DetectionBase::LAYER;
                t.OnTriggerEnter(visitor);
                return t.particles;
            }
            auto& t = Trigger<TriggerLevelEnd>("Goal" + tag);
            t.detectionBase = TriggerLevelEnd::DetectionBase::LAYER;
            t.OnTriggerEnter(visitor);
            return t.particles;
        };

        // A tag that matches does not help a visitor on another layer.
        auto ignored = enter(Visitor("Tagged" + tag, "Player", 0, true));
        EXPECT_TRUE(ignored->activeSelf());
        EXPECT_FALSE(Frozen(*world.Find("/Tagged" + tag)));

        auto fired = enter(Visitor("OnLayer" + tag, "Untagged", 8, true));
        EXPECT_FALSE(fired->activeSelf());
        EXPECT_TRUE(Frozen(*world.Find("/OnLayer" + tag)));

        // Only its own body counts: a parent's is a scene error and stays free.
        GameObject& rider = world.Create("Rider" + tag);
        rider.AddComponent<Rigidbody>().useGravity = false;
        // The seat has no body and its parent has one. By tag, the car's parent body was frozen;
        // by layer the trigger logs an error and leaves the rider alone.
        enter(Visitor("Seat" + tag, "Untagged", 8, false, &rider));
        EXPECT_TRUE(world.ErrorLogged("has no rigid body of its own to freeze"));
        EXPECT_FALSE(Frozen(rider));
    }
    world.Advance(7.1);
    EXPECT_TRUE(LevelState::levelCleared());
}

// Level four's first generic step seats the player and wins the level.
TEST_F(StoryTriggersTest, AStoryStepTriggerJudgesByTagEvenWhenSetToLayer) {
    auto& t = Trigger<TransistionIntoState>("Step");
    t.callType = TransistionIntoState::CallType::LEVEL_MANAGER;
    t.detectionBase = TransistionIntoState::DetectionBase::LAYER;
    t.RequirePosition = true;

    // The two visitors are opposites: this one has the right layer and the wrong tag, the later
    // one the right tag and layer 0. Only a judgement by tag gives the results expected for both.
    Collider& onPlayerLayer = Visitor("Npc", "AI", 8, true);
    const glm::vec3 npcAt = onPlayerLayer.transform().position();
    t.OnTriggerEnter(onPlayerLayer);
    EXPECT_TRUE(t.particles->activeSelf());
    EXPECT_FALSE(Frozen(onPlayerLayer.gameObject()));
    EXPECT_EQ(onPlayerLayer.transform().position(), npcAt);
    // Waiting past the seven-second delay shows that no win was queued by the refused visitor.
    world.Advance(7.5);
    EXPECT_FALSE(LevelState::levelCleared());

    Collider& tagged = Visitor("Girl", "Player", 0, true);
    t.OnTriggerEnter(tagged);
    EXPECT_FALSE(t.particles->activeSelf());
    EXPECT_TRUE(Frozen(tagged.gameObject()));
    EXPECT_EQ(tagged.transform().position(), glm::vec3(7, 0, 9));
    // The angles are derived from a rotation, so they are compared within a tolerance and not for
    // equality.
    EXPECT_LT(glm::length(tagged.transform().eulerAngles() - glm::vec3(0, 90, 0)), 1e-3f);
    world.Advance(7.5);
    EXPECT_TRUE(LevelState::levelCleared());
}

// The girl walks on a capsule mover and carries no rigid body: the triggers she enters have nothing to
// freeze on her and say nothing about it, whatever they then do.
TEST_F(StoryTriggersTest, AVisitorOnACapsuleMoverIsLetBeWithoutAWord) {
    auto& step = Trigger<TransistionIntoState>("Step");
    step.callType = TransistionIntoState::CallType::LEVEL_MANAGER;
    auto& end = Trigger<TriggerLevelEnd>("End");
    GameObject& girl = world.Create("Walker");
    girl.SetTag("Player");
    girl.transform().SetPosition(Apart());
    Collider& mover = girl.AddComponent<CharacterController>();
    // Empties the log after the scene is set up, so the lines taken below come from the two
    // entries alone.
    engine::Log::Clear();
    step.OnTriggerEnter(mover);
    end.OnTriggerEnter(mover);
    EXPECT_FALSE(step.particles->activeSelf());
    EXPECT_FALSE(end.particles->activeSelf());
    for (const engine::LogLine& line : engine::Log::Take())
        EXPECT_EQ(line.message.find("to freeze"), std::string::npos) << line.message;
    world.Advance(7.5);
    EXPECT_TRUE(LevelState::levelCleared()) << "the level end goes on all the same";
}

// Level four's second generic step shows child 0 of group 1 and does not end the level.
TEST_F(StoryTriggersTest, TheMethodCallPicksTheSecondGenericStep) {
    GameObject& shown = world.Create("Tray", &scene.groups[3]->transform().GetChild(1).gameObject());
    for (bool storyTrigger : {true, false}) {
        SCOPED_TRACE(storyTrigger ? "TransistionIntoState" : "TriggerLevelEnd");
        // Hidden again for each pass; otherwise the object shown by the first trigger type would
        // satisfy the check for the second.
        shown.SetActive(false);
        if (storyTrigger) {
            auto& t = Trigger<TransistionIntoState>("Second");
            t.callType = TransistionIntoState::CallType::LEVEL_MANAGER;
            t.methodCall = TransistionIntoState::MethodCall::GENERIC_2_TRIGGER;
            t.OnTriggerEnter(Visitor("GirlA", "Player", 8));
        } else {
            auto& t = Trigger<TriggerLevelEnd>("Second");
            t.callType = TriggerLevelEnd::CallType::LEVEL_MANAGER;
            t.methodCall = TriggerLevelEnd::MethodCall::GENERIC_2_TRIGGER;
            t.OnTriggerEnter(Visitor("GirlB", "Player", 8));
        }
        EXPECT_TRUE(shown.activeSelf());
    }
    // The first generic step would have won the level by now, so a level still open shows that the
    // second step was the one run.
    world.Advance(7.5);
    EXPECT_FALSE(LevelState::levelCleared());
}

// With RequirePosition this type stores the pose of child 0 in the level manager's PlayerPosNRot
// and leaves the visitor where it is, whereas TransistionIntoState moves the visitor there at
// once.
TEST_F(StoryTriggersTest, TriggerLevelEndRememberingThePoseMovesNothing) {
    auto& t = Trigger<TriggerLevelEnd>("Step");
    t.callType = TriggerLevelEnd::CallType::LEVEL_MANAGER;
    t.RequirePosition = true;
    Collider& girl = Visitor("Girl", "Player", 8, true);
    const glm::vec3 at = girl.transform().position();
    t.OnTriggerEnter(girl);
    EXPECT_EQ(girl.transform().position(), at);
    EXPECT_EQ(scene.lm->PlayerPosNRot.position, glm::vec3(7, 0, 9));
    EXPECT_FALSE(t.particles->activeSelf());
    EXPECT_TRUE(Frozen(girl.gameObject()));
}

TEST_F(StoryTriggersTest, TheChainHandsTheGoalOnAndRetiresTheReachedTriggerASecondLater) {
    using UpdateArrow = TransistionIntoState::UpdateArrow;
    for (UpdateArrow which : {UpdateArrow::UPDATE_PLAYER_ARROW, UpdateArrow::UPDATE_VEHICLE_ARROW}) {
        const bool vehicle = which == UpdateArrow::UPDATE_VEHICLE_ARROW;
        SCOPED_TRACE(vehicle ? "vehicle arrow" : "player arrow");
        // Both passes share the one arrow. Clearing the flag means that a true value afterwards
        // was set by this pass, which is expected for the vehicle arrow only.
        arrow.isUpdated = false;
        auto& a = Trigger<TransistionIntoState>(vehicle ? "VA" : "PA");
        auto& b = Trigger<TransistionIntoState>(vehicle ? "VB" : "PB");
        // The next trigger starts inactive with its map marker off, so finding both on afterwards
        // proves that the reached trigger switched them on.
        b.gameObject().SetActive(false);
        b.GetComponent<MiniMapMarker>()->isActive = false;
        a.callType = TransistionIntoState::CallType::LEVEL_MANAGER;
        a.isNextState = true;
        a.m_NextState = &b.gameObject();
        a.updateArrow = which;
        a.RequirePosition = true;

        Collider& girl = Visitor(vehicle ? "GirlV" : "GirlP", "Player", 8);
        a.OnTriggerEnter(girl);
        EXPECT_TRUE(b.gameObject().activeSelf());
        EXPECT_TRUE(b.GetComponent<MiniMapMarker>()->isActive);
        EXPECT_TRUE(arrow.gameObject().activeSelf());
        EXPECT_TRUE(arrow.point == &b.transform());
        EXPECT_EQ(arrow.isUpdated, vehicle);
        EXPECT_FALSE(a.GetComponent<MiniMapMarker>()->isActive);
        EXPECT_TRUE(a.gameObject().activeSelf());

        // Within that second the reached trigger still works.
        world.Advance(0.9);
        // Moved off the spot first, so that being back at (7, 0, 9) can only come from the second
        // entry.
        girl.transform().SetPosition(Apart());
        a.OnTriggerEnter(girl);
        EXPECT_EQ(girl.transform().position(), glm::vec3(7, 0, 9));
        EXPECT_TRUE(a.gameObject().activeSelf());
        // Now 1.05 seconds after the first entry but only 0.15 after the second. The trigger is
        // already inactive, so entering again does not restart the countdown.
        world.Advance(0.15);
        EXPECT_FALSE(a.gameObject().activeSelf());
        EXPECT_TRUE(b.gameObject().activeSelf());
    }
}

// The missing marker is logged as an error and the next trigger is still activated, but the
// reached one remains active beyond the second after which it would otherwise retire.
TEST_F(StoryTriggersTest, AChainLinkWithoutAMapMarkerIsNotRetired) {
    auto& a = Trigger<TransistionIntoState>("NoMarker", false);
    auto& b = Trigger<TransistionIntoState>("Next");
    b.gameObject().SetActive(false);
    a.callType = TransistionIntoState::CallType::LEVEL_MANAGER;
    a.isNextState = true;
    a.m_NextState = &b.gameObject();
    a.OnTriggerEnter(Visitor("Girl", "Player", 8));
    EXPECT_TRUE(world.ErrorLogged("No Map Marker Script on NoMarker"));
    EXPECT_TRUE(b.gameObject().activeSelf());
    world.Advance(1.5);
    EXPECT_TRUE(a.gameObject().activeSelf());
}

TEST_F(StoryTriggersTest, AWrongVisitorGetsTheHintOnlyWhereOneIsSetAndLeavingHidesThePanel) {
    for (bool storyTrigger : {true, false}) {
        for (bool hint : {false, true}) {
            SCOPED_TRACE(std::string(storyTrigger ? "TransistionIntoState" : "TriggerLevelEnd") +
                         (hint ? " with hint" : " without hint"));
            // Panel, joystick and text are put back to a known state for each combination, since
            // the scene is shared by all four passes. Without a hint they must come through the
            // entry unchanged.
            scene.instruction->text = "Go to your class!";
            scene.insPanel->SetActive(false);
            scene.joystick->SetActive(true);
            const std::string n = std::to_string(storyTrigger) + std::to_string(hint);
            Collider& npc = Visitor("Npc" + n, "AI", 8);
            // Held through the common base so that the exit call below serves both trigger types.
            Behaviour* trigger = nullptr;
            if (storyTrigger) {
                auto& t = Trigger<TransistionIntoState>("Zone" + n);
                t.callType = TransistionIntoState::CallType::LEVEL_MANAGER;
                t.showDoingWrongInfo = hint;
                t.instructionsText = "Only Tina can open this!";
                t.OnTriggerEnter(npc);
                trigger = &t;
            } else {
                auto& t = Trigger<TriggerLevelEnd>("Zone" + n);
                t.callType = TriggerLevelEnd::CallType::LEVEL_MANAGER;
                t.showDoingWrongInfo = hint;
                t.instructionsText = "Only Tina can open this!";
                t.OnTriggerEnter(npc);
                trigger = &t;
            }
            EXPECT_EQ(scene.instruction->text, hint ? "Only Tina can open this!" : "Go to your class!");
            EXPECT_EQ(scene.insPanel->activeSelf(), hint);
            EXPECT_EQ(scene.joystick->activeSelf(), !hint);

            // Leaving hides the panel and brings the joystick back. Without a hint this must
            // change nothing, as the panel was never shown.
            trigger->OnTriggerExit(npc);
            EXPECT_FALSE(scene.insPanel->activeSelf());
            EXPECT_TRUE(scene.joystick->activeSelf());
        }
    }
}

TEST_F(StoryTriggersTest, VisitorsWalkingInAndOutThroughThePhysicsReachTheHandlers) {
    auto& t = Trigger<TransistionIntoState>("Door");
    t.callType = TransistionIntoState::CallType::LEVEL_MANAGER;
    t.showDoingWrongInfo = true;
    t.instructionsText = "Not you!";
    // A box of size 2 reaches 1 unit from its centre, so the walks that start or end 10 units away
    // are clearly outside it and give a real entry and exit.
    t.GetComponent<BoxCollider>()->size = {2, 2, 2};
    const glm::vec3 door = t.transform().position();
    GameObject& tina = scene.Cast("Tina");
    world.MoveAlong(tina, door + glm::vec3(0, 0, -10), door);
    EXPECT_EQ(scene.instruction->text, "Not you!");
    EXPECT_TRUE(scene.insPanel->activeSelf());
    world.MoveAlong(tina, door, door + glm::vec3(0, 0, 10));
    EXPECT_FALSE(scene.insPanel->activeSelf());

    world.MoveAlong(player, door + glm::vec3(0, 0, -10), door);
    EXPECT_FALSE(t.particles->activeSelf());
}
