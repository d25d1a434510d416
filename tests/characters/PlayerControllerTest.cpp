/*
 * Plays PlayerController jobs without zones: a test stores a job through the same kind of call a
 * zone makes, adds a chain with NextState where needed, presses, and then checks the world at
 * chosen times. Some effects come within the press, such as hiding the button and showing the next
 * object, while others wait on timers, so checks usually sit just before and just after the
 * expected moment. The timed swap depends on the animation state being left, which is a two-second
 * idle here. The final test goes through a real zone, with the girl built from her prefab.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <glm/gtc/quaternion.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "characters/CharactersRegistration.h"
#include "characters/JoystickEvent.h"
#include "characters/PickItem.h"
#include "characters/PlayerCollection.h"
#include "characters/PlayerController.h"
#include "characters/UseIK.h"
#include "effects/EffectsRegistration.h"
#include "effects/Pointer.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderRegistration.h"
#include "game_flow/LevelManager.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;
using PJ = PlayerController::JOBTYPE;

namespace {

// The girl with two hand copies ("Bag", "Tab") and her arrow, a bag in the world in front of
// her, the on-screen joystick and a level manager to host the minimap hiding. In the idle
// state (2 s long) the hand-copy swap comes 1 s after the press.
struct JobTest : ::testing::Test {
    // Has to be declared before the objects below, which are created in it during construction.
    // Parents likewise come before their children: girl, then hand, then the copies.
    TestWorld world;
    GameObject& managerObject = world.Create("LevelManager");
    Joystick& stick = world.CreateWith<Joystick>("New_joystick");
    GameObject& button = world.Create("PickUpButton");
    GameObject& girl = world.Create("Girl");
    GameObject& hand = world.Create("RightHand", &girl);
    GameObject& bagCopy = world.Create("Bag", &hand);
    GameObject& tabCopy = world.Create("Tab", &hand);
    GameObject& arrow = world.Create("Arrow", &girl);
    // Shares its name with the copy in the hand. The name is what links the two, so renaming one
    // would break the swap.
    GameObject& bag = world.Create("Bag");
    GameObject& goal = world.Create("Goal");
    Animator* anim = nullptr;
    PlayerController* pc = nullptr;
    Pointer* pointer = nullptr;
    BoxCollider* bagCollider = nullptr;
    // The place where put-down jobs have to leave the bag. It differs from the bag's start at (3,
    // 0.5, 3), so staying put cannot pass for being placed.
    const glm::vec3 target{4, 0.5f, 1};

    void SetUp() override {
        managerObject.AddComponent<Managers::LevelManager>();
        girl.SetTag("Player");
        anim = &girl.AddComponent<Animator>();
        anim->SetController("character");
        girl.AddComponent<JoystickEvent>().stick = &stick;
        pc = &girl.AddComponent<PlayerController>();
        pc->m_PickUpButton = &button;
        // The controller searches this list for the copy to show or hide. Both copies start
        // hidden, meaning an empty hand.
        pc->m_InHandItems = {&bagCopy, &tabCopy};
        pointer = &arrow.AddComponent<Pointer>();
        bagCopy.SetActive(false);
        tabCopy.SetActive(false);
        bag.transform().SetPosition({3, 0.5f, 3});
        bagCollider = &bag.AddComponent<BoxCollider>();
        // Starts hidden so that a chain step, which shows the next object, can be told from a
        // press that skips the chain.
        goal.SetActive(false);
        world.Step();
    }

    // A zone object with a minimap marker, shown or not.
    GameObject& Marked(const std::string& name, bool active, bool shown, bool zone = false) {
        GameObject& o = world.Create(name);
        o.AddComponent<MiniMapMarker>().isActive = shown;
        if (zone) o.AddComponent<PickItem>();
        o.SetActive(active);
        return o;
    }
    static bool Shown(GameObject& o) { return o.GetComponent<MiniMapMarker>()->isActive; }

    void Press() { pc->PickUpItem(); }
    // Time since the press (Advance takes relative steps; this keeps the tests readable).
    double now = 0;
    // Moves to an absolute time: At(0.9) then At(1.1) advances by 0.2. Times must not go down
    // within a test, and now has to be set to 0 before a second timed press. A direct Step or
    // Advance is not counted in now.
    void At(double t) {
        world.Advance(t - now);
        now = t;
    }
    // Sets the state a finished pick-up leaves behind, without playing one: copy shown, world item
    // hidden, its collider off. Placing and dropping start from here.
    void HoldBag() {
        bagCopy.SetActive(true);
        bag.SetActive(false);
        bagCollider->SetEnabled(false);
    }
    // A hidden bag does not count as placed, even if it stands at the right position.
    bool BagAtTarget() const { return bag.activeSelf() && glm::distance(bag.transform().position(), target) < 1e-3f; }
};

}  // namespace

TEST_F(JobTest, PressRunsTheChainStepAndSwapsTheHandCopyAtHalfTheStateBeingLeft) {
    GameObject& zoneA = Marked("ZoneA", true, true);
    GameObject& zoneB = Marked("ZoneB", false, false, true);
    GameObject& particles = world.Create("Sparkles");
    pc->UpdateNext = true;
    pc->NeedCarry(false, true, 1);
    pc->ItemToPickUp(&bag, 1, &particles);
    // The next object comes first and the previous one second. The press shows zoneB and takes
    // zoneA off the minimap.
    pc->NextState(&zoneB, &zoneA);
    button.SetActive(true);
    // The collection is reached through the class and not through this fixture, so the test
    // compares against its size beforehand instead of assuming that it is empty.
    const std::size_t collected = PlayerCollection::ItemCollected().size();

    Press();
    EXPECT_FALSE(button.activeSelf());
    EXPECT_FALSE(particles.activeSelf());
    EXPECT_TRUE(zoneB.activeSelf());
    EXPECT_TRUE(Shown(zoneB));
    EXPECT_EQ(zoneB.GetComponent<PickItem>()->item, Ref<GameObject>(bag)) << "the put-down zone gets the item";
    EXPECT_EQ(pointer->point, Ref<Transform>(zoneB.transform()));
    EXPECT_FALSE(pointer->isUpdated);
    EXPECT_FALSE(Shown(zoneA));
    EXPECT_FALSE(stick.gameObject().activeSelf()) << "the grab animation pauses the joystick";
    EXPECT_TRUE(pc->b_PickedUp);
    ASSERT_EQ(PlayerCollection::ItemCollected().size(), collected + 1);
    EXPECT_EQ(PlayerCollection::ItemCollected().back(), Ref<GameObject>(bag));
    // Turned towards the bag about the vertical axis only.
    const glm::vec3 fwd = girl.transform().forward();
    EXPECT_NEAR(fwd.y, 0.0f, 1e-4f);
    // The girl stands at the origin and the bag at (3, 0.5, 3), so the flattened direction is (3,
    // 0, 3). Without the flattening she would tilt upwards.
    EXPECT_NEAR(glm::dot(fwd, glm::normalize(glm::vec3(3, 0, 3))), 1.0f, 1e-4f);

    // One frame lets the Animator enter the knock state, which the press has only requested.
    world.Step();
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Knock"));

    At(0.9);  // the knock is 1.2 s long: a swap timed on it would have happened by now
    EXPECT_FALSE(bagCopy.activeSelf());
    EXPECT_TRUE(bag.activeSelf());
    EXPECT_TRUE(zoneA.activeSelf());
    EXPECT_EQ(pc->jobtype(), PJ::PICKUP_ITEM);

    At(1.1);
    EXPECT_TRUE(bagCopy.activeSelf());
    // Just the copy whose name matches the item appears; the other one in the list stays hidden.
    EXPECT_FALSE(tabCopy.activeSelf());
    EXPECT_FALSE(bag.activeSelf());
    EXPECT_FALSE(bagCollider->enabled());
    EXPECT_EQ(pc->jobtype(), PJ::DONE);
    EXPECT_FALSE(zoneA.activeSelf()) << "the used zone retires 1 s after it left the minimap";

    At(1.9);
    // The idle state left by the press is 2 s long, so the joystick must still be off at 1.9 s and
    // back at 2.1 s.
    EXPECT_FALSE(stick.gameObject().activeSelf());
    At(2.1);
    EXPECT_TRUE(stick.gameObject().activeSelf()) << "the pause lasts the length of the state being left";
}

struct GrabCase {
    int animation;
    const char* state;  // base state on the frame after the press
    bool pausesInput;
};

// gtest uses this to print the parameter, so a failing case shows its animation number instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const GrabCase& c) { return os << "m_Animation " << c.animation; }

// Joins the job fixture with the parameter source, so every case gets its own world and starts
// from idle.
struct GrabTest : JobTest, ::testing::WithParamInterface<GrabCase> {};

TEST_P(GrabTest, GrabAnimationByNumberAndTheItemReachesTheHandAnyway) {
    const GrabCase c = GetParam();
    pc->ItemToPickUp(&bag, c.animation, {});
    Press();
    // The joystick is paused within the press, so it can be checked before a frame has run.
    EXPECT_EQ(stick.gameObject().activeSelf(), !c.pausesInput);
    world.Step();
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName(c.state)) << anim->currentStateName();
    At(0.9);
    EXPECT_FALSE(bagCopy.activeSelf());
    At(1.1);
    EXPECT_TRUE(bagCopy.activeSelf());
    EXPECT_FALSE(bag.activeSelf());
}

// Numbers 0 and 7 start no grab animation: the girl stays idle and the joystick stays on. The item
// still has to reach her hand after the same second.
INSTANTIATE_TEST_SUITE_P(Animations, GrabTest,
                         ::testing::Values(GrabCase{0, "Idle", false}, GrabCase{1, "Knock", true},
                                           GrabCase{2, "Pick", true}, GrabCase{3, "2Hand", true},
                                           GrabCase{7, "Idle", false}));

TEST_F(JobTest, CarriedPickUpTakesTheAlternativePoseOneSecondAfterTheHand) {
    // Carrying and the other-animation flag are both on, which adds a second timer after the hand
    // swap: copy at 1 s, pose at 2 s.
    pc->NeedCarry(true, true, 2);
    pc->ItemToPickUp(&bag, 1, {});
    Press();
    At(1.1);
    ASSERT_TRUE(bagCopy.activeSelf());
    EXPECT_FALSE(anim->GetBool("carry"));
    At(1.95);
    EXPECT_FALSE(anim->GetBool("carry"));
    At(2.1);
    EXPECT_TRUE(anim->GetBool("carry"));
    // The integer reads 1 although NeedCarry was given 2, so the number is not simply passed
    // through here.
    EXPECT_EQ(anim->GetInteger("carryAnims"), 1);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 1.0f);
}

TEST_F(JobTest, PlacingACarriedItemReleasesItAfterOneSecondOnlyWithTheOtherAnimation) {
    for (bool otherAnim : {true, false}) {
        SCOPED_TRACE(otherAnim);
        // Puts the bag back into the hand for each pass; after the first one it lies at the target
        // with its copy hidden.
        HoldBag();
        pc->NeedCarry(true, otherAnim, 1);
        pc->Carry();
        // The pose also takes a second when Carry is called directly, so it has to be waited for
        // before the press can be seen to end it.
        world.Advance(1.1);
        ASSERT_TRUE(anim->GetBool("carry"));

        pc->PlaceItem(&bag, target, 1, glm::quat(1, 0, 0, 0), {});
        // The wait above went past At, and the second pass begins a new press, so the clock starts
        // again from zero.
        now = 0;
        Press();
        EXPECT_FALSE(anim->GetBool("carry"));
        EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 0.0f);
        EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 0.0f);
        EXPECT_FALSE(pc->b_PickedUp);
        At(0.9);
        EXPECT_FALSE(bag.activeSelf());
        At(3.0);
        EXPECT_FALSE(pc->carrying());
        // Placing leaves the job type as it was stored; unlike a pick-up it does not end as DONE.
        EXPECT_EQ(pc->jobtype(), PJ::PLACE_ITEM);
        if (otherAnim) {
            EXPECT_TRUE(BagAtTarget());
            EXPECT_FALSE(bagCopy.activeSelf());
            EXPECT_FALSE(bagCollider->enabled()) << "the release leaves the collider off";
        } else {
            EXPECT_FALSE(bag.activeSelf()) << "without the release the item stays in the hand";
            EXPECT_TRUE(bagCopy.activeSelf());
        }
        bag.transform().SetPosition({3, 0.5f, 3});
    }
}

TEST_F(JobTest, PlacingHidesEveryHandCopyAndShowsTheItemOncePerNameMatch) {
    GameObject& leftHand = world.Create("LeftHand", &girl);
    // A second copy called Bag under another hand gives the item two matches in the list, while
    // Tab gives none. Every copy has to be hidden afterwards, matching or not.
    GameObject& secondBag = world.Create("Bag", &leftHand);
    pc->m_InHandItems.push_back(&secondBag);
    HoldBag();
    tabCopy.SetActive(true);
    pc->NeedCarry(false, true, 1);
    pc->PlaceItem(&bag, target, 2, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), {});
    const std::size_t collected = PlayerCollection::ItemCollected().size();
    Press();
    // Placing adds an entry to the collection as well, and does so within the press rather than
    // when the item appears.
    EXPECT_EQ(PlayerCollection::ItemCollected().size(), collected + 1);
    At(0.9);
    EXPECT_FALSE(bag.activeSelf());
    At(1.1);
    EXPECT_TRUE(BagAtTarget());
    EXPECT_NEAR(glm::dot(bag.transform().rotation(), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))), 1.0f,
                1e-4f);
    // On this path the collider comes back on, unlike the release of a carried item, which leaves
    // it off.
    EXPECT_TRUE(bagCollider->enabled());
    EXPECT_FALSE(bagCopy.activeSelf());
    EXPECT_FALSE(secondBag.activeSelf());
    EXPECT_FALSE(tabCopy.activeSelf());
    EXPECT_EQ(pc->jobtype(), PJ::PLACE_ITEM);
}

TEST_F(JobTest, DropLetsTheItemFallUnderARigidBodyForTwoAndAHalfSecondsThenForgetsIt) {
    HoldBag();
    // High enough to have room for a visible fall before the rigid body is taken away.
    const glm::vec3 high{4, 3, 1};
    pc->NeedCarry(false, true, 1);
    pc->DropItem(&bag, high, 1, glm::quat(1, 0, 0, 0), {});
    Press();
    At(0.9);
    EXPECT_FALSE(bag.GetComponent<Rigidbody>());
    At(1.1);
    EXPECT_TRUE(bag.activeSelf());
    EXPECT_TRUE(bag.GetComponent<Rigidbody>());
    At(2.0);
    EXPECT_LT(bag.transform().position().y, high.y - 0.5f) << "it falls";
    // Release comes 1 s after the press and the fall lasts 2.5 s, so the body should go at about
    // 3.5 s: present at 3.4, gone at 3.7.
    At(3.4);
    EXPECT_TRUE(bag.GetComponent<Rigidbody>());
    At(3.7);
    EXPECT_FALSE(bag.GetComponent<Rigidbody>());
    EXPECT_EQ(pc->item(), nullptr);
    EXPECT_EQ(pc->jobtype(), PJ::DROP_ITEM);
}

TEST_F(JobTest, PressWhileRunningStopsRunningAndAnEmptyPickUpDoesNothingMore) {
    girl.GetComponent<JoystickEvent>()->Run();
    ASSERT_TRUE(anim->GetBool("Run"));
    // The job is stored but its item is empty. The press still stops the run and hides the button,
    // then goes no further: no pause, no chain, no collected entry.
    pc->ItemToPickUp({}, 1, {});
    pc->NextState(&goal, {});
    button.SetActive(true);
    const std::size_t collected = PlayerCollection::ItemCollected().size();
    Press();
    EXPECT_FALSE(anim->GetBool("Run"));
    EXPECT_FALSE(button.activeSelf());
    EXPECT_TRUE(stick.gameObject().activeSelf());
    EXPECT_FALSE(goal.activeSelf()) << "no chain step";
    EXPECT_FALSE(pc->b_PickedUp);
    EXPECT_EQ(PlayerCollection::ItemCollected().size(), collected);
}

TEST_F(JobTest, IkPickUpHoldsTheHandsAndABadPairIsLoggedWithoutStoppingTheJob) {
    GameObject& left = world.Create("LeftTarget");
    auto& ik = girl.AddComponent<UseIK>();
    // One pair with just a left target: index 0 is valid and index 3 is out of range.
    ik.bodyTransform = {HandPair{&left.transform(), {}}};
    struct Case {
        int pair;
        bool held;
    };
    // The valid pair comes first because its check needs the error message to be absent, and a bad
    // pair before it would have logged that message.
    for (const Case c : {Case{0, true}, Case{3, false}}) {
        SCOPED_TRACE(c.pair);
        // Cleared by hand so that a held result comes from this pass's pick-up and not from an
        // earlier one.
        ik.useHand = false;
        goal.SetActive(false);
        pc->IK_ItemToPickUp(&bag, c.pair, {});
        pc->NextState(&goal, {});
        Press();
        EXPECT_TRUE(bagCopy.activeSelf()) << "no wait for an IK pick-up";
        EXPECT_FALSE(bag.activeSelf());
        EXPECT_EQ(pc->jobtype(), PJ::DONE);
        EXPECT_TRUE(goal.activeSelf());
        EXPECT_EQ(ik.useHand, c.held);
        EXPECT_EQ(world.ErrorLogged("bodyTransform has 1 pairs"), !c.held);

        // Puts the bag down again, also with no time passing. Besides testing the IK placement,
        // this returns bag, copy and hands to the state the next pass starts from.
        pc->IK_PlaceItem(&bag, target, glm::quat(1, 0, 0, 0), {});
        Press();
        EXPECT_TRUE(BagAtTarget());
        EXPECT_TRUE(bagCollider->enabled());
        EXPECT_FALSE(bagCopy.activeSelf());
        EXPECT_FALSE(ik.useHand);
        EXPECT_EQ(pc->jobtype(), PJ::IK_PLACE_ITEM);
    }
}

TEST_F(JobTest, SwitchingStateHidesTheItemAfterOneSecondAndShowsTheNextObjectAtOnce) {
    pc->ItemStateChange(&bag, 1, {});
    pc->NextState(&goal, {});
    Press();
    // No time has passed since the press: the next object appears at once, so for a second both it
    // and the old item are visible.
    EXPECT_TRUE(goal.activeSelf());
    At(0.9);
    EXPECT_TRUE(bag.activeSelf());
    EXPECT_EQ(pc->jobtype(), PJ::SWITCH_ITEM_STATE);
    At(1.1);
    EXPECT_FALSE(bag.activeSelf());
    EXPECT_EQ(pc->jobtype(), PJ::DONE);
}

TEST_F(JobTest, PuttingOutFireSkipsTheChainAndSwitchesTheSprayOffAfterThreeSeconds) {
    GameObject& phone = world.Create("Phone", &hand);
    GameObject& extinguisher = world.Create("FireExtinguisher", &hand);
    GameObject& spray = world.Create("Spray", &extinguisher);
    // The extinguisher stands at index 3 with Spray as its first child, the same layout the prefab
    // test checks. Keep that order when changing the list.
    pc->m_InHandItems = {&bagCopy, &tabCopy, &phone, &extinguisher};
    GameObject& fire = world.Create("Fire");
    // Switched on by hand so that the job has something to switch off; otherwise the final check
    // would pass with nothing done.
    anim->SetBool("craft", true);
    pc->ThrowParticles(&fire, target, 1, {});
    pc->NextState(&goal, {});
    Press();
    EXPECT_FALSE(goal.activeSelf());
    At(2.9);
    EXPECT_TRUE(spray.activeSelf());
    EXPECT_TRUE(anim->GetBool("craft"));
    At(3.1);
    EXPECT_FALSE(spray.activeSelf());
    EXPECT_FALSE(anim->GetBool("craft"));
    EXPECT_EQ(pc->jobtype(), PJ::THROW_PARTICLES);
}

TEST_F(JobTest, ChainStepShowsTheNextObjectOnTheMinimapUnlessItHandsOnToANonZone) {
    struct Case {
        bool updateNext;
        bool nextIsZone;
        bool shown;
    };
    // Of the four combinations just one hides the marker: UpdateNext on with a next object that is
    // no zone. The object itself is shown and pointed at in all four.
    for (const Case c : {Case{false, false, true}, Case{false, true, true}, Case{true, true, true},
                         Case{true, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.updateNext << c.nextIsZone);
        GameObject& next = Marked("Next", false, false, c.nextIsZone);
        pc->UpdateNext = c.updateNext;
        pc->PlayAnimation(target, glm::quat(1, 0, 0, 0));
        pc->ItemToPickUp(&bag, 0, {});  // the current item, for the hand-over
        // ItemToPickUp stores the bag but also changes the job type. Calling PlayAnimation again
        // restores the type and keeps the bag as current item, ready for the hand-over.
        pc->PlayAnimation(target, glm::quat(1, 0, 0, 0));
        pc->NextState(&next, {});
        Press();
        EXPECT_TRUE(next.activeSelf());
        EXPECT_EQ(Shown(next), c.shown);
        EXPECT_EQ(pointer->point, Ref<Transform>(next.transform()));
        if (c.nextIsZone) {
            // Read only for zones, since a plain object has no PickItem. The zone holds the bag
            // exactly when UpdateNext is on.
            EXPECT_EQ(next.GetComponent<PickItem>()->item == Ref<GameObject>(bag), c.updateNext);
        }
        EXPECT_EQ(pc->jobtype(), PJ::PLAY_ANIMATION);
    }
}

TEST_F(JobTest, TalkingGestureHoldsTheUpperLayersForTheLayerOneStateLength) {
    pc->TalkA();
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 1.0f);
    // The state on layer one lasts 2 s, so the weights are still 1 at 1.9 s and back to 0 at 2.1
    // s.
    At(1.9);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 1.0f);
    At(2.1);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 0.0f);
}

TEST_F(JobTest, ShovelAndCookingActionsDoTheirStepsOnTime) {
    GameObject& shovelButton = world.Create("ShovelButton");
    pc->m_UseShovelButton = &shovelButton;
    pc->UseShovel();
    EXPECT_TRUE(pc->b_useShovel);
    EXPECT_FALSE(shovelButton.activeSelf());
    world.Step();
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Dig"));

    // Cooking shows the dish (child 1 of the item) and gives the joystick back after 2 s.
    GameObject& pan = world.Create("Pan");
    world.Create("Raw", &pan);
    GameObject& dish = world.Create("Dish", &pan);
    dish.SetActive(false);
    GameObject& joystick = world.Create("JoystickRoot");
    joystick.SetActive(false);
    // Cooking gives back the joystick held by the level manager, so a hidden object of its own is
    // set there, apart from the fixture's stick.
    Managers::LevelManager::instance->m_Joystick = &joystick;
    // Used just to make the pan the current item; the job it stores is not pressed.
    pc->ItemStateChange(&pan, 0, {});
    anim->SetBool("craft", true);
    now = 0;
    pc->Cooking();
    At(1.9);
    EXPECT_FALSE(dish.activeSelf());
    At(2.1);
    EXPECT_TRUE(dish.activeSelf());
    EXPECT_TRUE(joystick.activeSelf());
    EXPECT_FALSE(anim->GetBool("craft"));
}

// The girl as the game builds her: a bag zone in a scene, walked into, the button pressed.
TEST(GirlPrefabJobTest, TheGirlPicksUpTheBagIntoHerRightHandCopy) {
    // Done before the world is created, so that the component types named in the scene and in the
    // girl's prefab are known when it loads.
    TestWorld::AddTypes([](TypeRegistry& r) {
        RegisterRenderTypes(r);
        RegisterCharactersTypes(r);
        RegisterEffectsTypes(r);
    });
    TestWorld world;
    // The girl starts 20 units from the zone, whose box reaches 1.5 units around the origin, so
    // the later move to the origin is a real entry. The button starts inactive, which makes its
    // appearance a sign that the zone served her.
    const nlohmann::json scene = nlohmann::json::parse(R"({ "objects": [
        { "prefab": "Girl", "position": [0, 0, -20] },
        { "name": "New_joystick", "components": [ { "type": "Joystick" } ] },
        { "name": "PickUpButton", "active": false, "components": [ { "type": "UiRect" }, { "type": "Button" } ] },
        { "name": "Bag", "position": [0, 0.5, 1], "components": [ { "type": "BoxCollider" } ] },
        { "name": "BagZone", "position": [0, 0, 0],
          "components": [ { "type": "BoxCollider", "fields": { "isTrigger": true, "size": [3, 3, 3] } },
                          { "type": "PickItem",
                            "fields": { "item": "/Bag", "pickup": "/PickUpButton", "Tags": ["Player"],
                                        "jobtype": "PICKUP_ITEM", "m_Animation": 2 } } ] }
    ] })");
    ASSERT_EQ(world.LoadSceneJson(scene), std::vector<std::string>{});
    world.Create("LevelManager").AddComponent<Managers::LevelManager>();
    Ref<GameObject> girl = world.Find("/Girl");
    // The prefab is not tied to this scene's joystick, so the two are connected after loading and
    // before the first step.
    girl->GetComponent<JoystickEvent>()->stick = world.Find("/New_joystick")->GetComponent<Joystick>();
    auto pc = girl->GetComponent<PlayerController>();
    ASSERT_TRUE(pc);
    ASSERT_EQ(pc->m_InHandItems.size(), 5u);
    // Index 3 and the first child matter to the fire job, which turns the spray on and off;
    // reordering the prefab's hand items would break it.
    EXPECT_EQ(pc->m_InHandItems[3]->name, "FireExtinguisher");
    EXPECT_EQ(pc->m_InHandItems[3]->transform().GetChild(0).gameObject().name, "Spray");

    world.Step();
    girl->transform().SetPosition({0, 0, 0});
    world.Step(2);
    ASSERT_TRUE(world.Find("/PickUpButton")->activeSelf());
    // The job was stored by the zone on entry, so the handler is called directly here. The check
    // 1.1 s later lies just after the swap at half of the two-second idle.
    pc->PickUpItem();
    world.Advance(1.1);
    EXPECT_TRUE(world.Find("/Girl/RightHand/Bag")->activeSelf());
    EXPECT_FALSE(world.Find("/Bag")->activeSelf());
    EXPECT_EQ(pc->jobtype(), PlayerController::JOBTYPE::DONE);
}
