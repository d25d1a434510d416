/*
 * Checks trolley pushing and snow clearing by teleporting a girl into colliders, stepping the
 * world and reading the resulting state. Entering the trolley's trigger stores it and offers the
 * hook button; hooking then reshapes the mover, parents the trolley to the girl and pauses the
 * camera, and unhooking or a pick-up undoes this. Shopping placed while a trolley is stored is
 * copied into its basket. The shovel needs two things, a touched heap and a strike flag raised by
 * the dig animation, and the tests bring them about in both orders.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>

#include "characters/CharactersRegistration.h"
#include "characters/HookItem.h"
#include "characters/JoystickEvent.h"
#include "characters/PlayerController.h"
#include "characters/PlayerSwitching.h"
#include "characters/Shovel.h"
#include "characters/TrollyController.h"
#include "engine/SceneLoader.h"
#include "engine/Transform.h"
#include "engine/TypeRegistry.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "game_flow/GameManagerMaster.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleCamera.h"

using namespace engine;
using Hearth::Trolly::HookItem;
using Hearth::Trolly::TrollyController;
using testing_support::TestWorld;

namespace {

// Compares by distance with a tolerance of a thousandth of a unit, since positions that pass
// through parent transforms pick up rounding errors.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-3f; }

// The girl far from a trolley at the origin (trigger 3 x 2 x 3), with the HUD's hook
// buttons, the joystick and a game manager whose follow camera the hook pauses. The
// trolley's grips, stand point and item basket are its children.
struct TrolleyTest : ::testing::Test {
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterCharactersTypes); }

    // Declaration order is creation order: the world comes first, and the girl and the trolley
    // must precede the children that take their addresses as parents.
    TestWorld world;
    GameObject& gmObject = world.Create("GameManager");
    GameObject& camObject = world.Create("Camera");
    Joystick& stick = world.CreateWith<Joystick>("New_joystick");
    GameObject& hookButton = world.Create("HookButton");
    GameObject& unhookButton = world.Create("UnHookButton");
    GameObject& pickButton = world.Create("PickUpButton");
    GameObject& girl = world.Create("Girl");
    GameObject& hookPoint = world.Create("HookPoint", &girl);
    GameObject& trolley = world.Create("Trolley");
    GameObject& left = world.Create("LeftGrip", &trolley);
    GameObject& right = world.Create("RightGrip", &trolley);
    GameObject& stand = world.Create("Stand", &trolley);
    GameObject& basket = world.Create("Items", &trolley);
    GameObject& marker = world.Create("Marker", &trolley);
    // The trigger reaches 1.5 units from the origin in z, so at 50 units she starts well outside
    // and the first move in is a true entry.
    const glm::vec3 away{0, 0, -50};

    CharacterController* mover = nullptr;
    PlayerController* pc = nullptr;
    HookItem* hook = nullptr;
    TrollyController* cart = nullptr;
    CameraRelated::VehicleCamera* follow = nullptr;
    PlayerSwitching* hud = nullptr;  // the HUD buttons' target

    void SetUp() override {
        auto& gm = gmObject.AddComponent<Managers::GameManagerMaster>();
        // Though disabled, it must be present, because the camera pause on hooking and unhooking
        // goes through it.
        gm.SetEnabled(false);  // its Start would set up a level
        hud = &gmObject.AddComponent<PlayerSwitching>();
        hud->cam = &camObject;
        // With this single entry the HUD calls reach the girl without an earlier getPlayer.
        hud->Players = {&girl};
        follow = &camObject.AddComponent<CameraRelated::VehicleCamera>();
        follow->target = &girl.transform();

        girl.SetTag("Player");
        girl.transform().SetPosition(away);
        girl.AddComponent<Animator>().SetController("character");
        mover = &girl.AddComponent<CharacterController>();
        // The capsule stands on the ground: the centre at 0.9 minus half of 1.8 puts its bottom at
        // 0.
        mover->center = {0, 0.9f, 0};
        mover->radius = 0.3f;
        mover->height = 1.8f;
        girl.AddComponent<JoystickEvent>().stick = &stick;
        pc = &girl.AddComponent<PlayerController>();
        pc->m_PickUpButton = &pickButton;
        hook = &girl.AddComponent<HookItem>();
        hook->m_HookingPoint = &hookPoint;
        hook->m_HookButton = &hookButton;
        hook->m_UnHookButton = &unhookButton;
        hookPoint.transform().SetLocalPosition({0, 1, 0.5f});
        // Both buttons start hidden, so one found visible later was shown by the hook.
        hookButton.SetActive(false);
        unhookButton.SetActive(false);

        auto& box = trolley.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {3, 2, 3};
        // The trolley stands at the origin, so these world positions are also the local offsets
        // that travel along when it is pushed.
        left.transform().SetPosition({-0.3f, 1, -0.8f});
        right.transform().SetPosition({0.3f, 1, -0.8f});
        stand.transform().SetPosition({0, 0, -1.2f});
        // The yaw makes the rotation check meaningful. A girl left unrotated would be 30 degrees
        // off, and her quaternion dot product would be about 0.966 instead of 1.
        stand.transform().SetEulerAngles({0, 30, 0});
        basket.transform().SetPosition({0, 0.6f, 0});
        cart = &trolley.AddComponent<TrollyController>();
        // The girl's tag is second in the list, so the trolley has to look past the first entry to
        // recognise her.
        cart->playerTags = {"Enemy", "Player"};
        cart->LeftHand = &left.transform();
        cart->RightHand = &right.transform();
        cart->m_PlayerPosition = &stand.transform();
        cart->m_Items = &basket.transform();
        cart->m_Particles = &marker;
        world.Step();
    }

    // Two steps follow the teleport, so that trigger entries and exits have been reported when
    // this returns and callers can check at once.
    void MoveTo(glm::vec3 p) {
        girl.transform().SetPosition(p);
        world.Step(2);
    }
};

}  // namespace

// Entry 0 is the walking shape copied from the mover and entry 1 the pushing shape. Hooking swaps
// in the second and unhooking the first, so a wrong copy here would leave her with the wrong
// capsule after letting go. The pushing capsule is wider and its centre lies 1.21 forward.
TEST_F(TrolleyTest, StartFillsTheTwoShapesFromTheMoverAndThePushingSize) {
    EXPECT_TRUE(Near(hook->characterData[0].center, {0, 0.9f, 0}));
    EXPECT_FLOAT_EQ(hook->characterData[0].radius, 0.3f);
    EXPECT_FLOAT_EQ(hook->characterData[0].height, 1.8f);
    EXPECT_TRUE(Near(hook->characterData[1].center, {0, 1.64f, 1.21f}));
    EXPECT_FLOAT_EQ(hook->characterData[1].radius, 1.0f);
    EXPECT_FLOAT_EQ(hook->characterData[1].height, 3.07f);
}

TEST_F(TrolleyTest, HookingAttachesAndReshapesAndUnhookingRestoresEverything) {
    // A spot inside the trigger but away from the stand point at z = -1.2, so that the later
    // position match proves hooking moved her.
    MoveTo({0.5f, 0, -0.5f});
    EXPECT_TRUE(hookButton.activeSelf());
    EXPECT_EQ(hook->item(), Ref<GameObject>(trolley));

    hud->HookItem();
    EXPECT_TRUE(hook->attached());
    EXPECT_FALSE(hookButton.activeSelf());
    EXPECT_TRUE(unhookButton.activeSelf());
    EXPECT_FALSE(marker.activeSelf());
    EXPECT_FLOAT_EQ(mover->radius, 1.0f);
    EXPECT_FLOAT_EQ(mover->height, 3.07f);
    EXPECT_TRUE(Near(mover->center, {0, 1.64f, 1.21f}));
    EXPECT_TRUE(Near(girl.transform().position(), stand.transform().position()));
    // A quaternion and its negative describe the same rotation, hence the absolute value.
    EXPECT_NEAR(glm::abs(glm::dot(girl.transform().rotation(), stand.transform().rotation())), 1.0f, 1e-4f);
    EXPECT_EQ(trolley.transform().parent(), &hookPoint.transform());
    EXPECT_TRUE(Near(trolley.transform().position(), {0, 0, 0})) << "attached where it stood";
    // Pushing halves the sideways stick speed; unhooking below brings it back to 80.
    EXPECT_FLOAT_EQ(stick.speed.x, 40.0f);
    EXPECT_FALSE(follow->enabled()) << "the camera pauses";
    world.Advance(0.6);
    EXPECT_TRUE(follow->enabled());

    // Pushing: the trolley goes along, the hands stay on the grips.
    const glm::vec3 before = girl.transform().position();
    // She is turned by 30 degrees, so the shift is measured from her position and not assumed to
    // be (0, 0, 2). The trolley started at the origin, which makes its new position equal to her
    // displacement.
    girl.transform().Translate({0, 0, 2});
    // The hand goals are refreshed while the world steps, so they are read after it, here and
    // again after unhooking.
    world.Step();
    EXPECT_TRUE(Near(trolley.transform().position(), girl.transform().position() - before));
    const Animator& anim = *girl.GetComponent<Animator>();
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::LeftHand).positionWeight, 1.0f);
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::RightHand).rotationWeight, 1.0f);
    EXPECT_TRUE(Near(anim.ikGoal(AvatarIKGoal::LeftHand).position, left.transform().position()));
    EXPECT_TRUE(Near(anim.ikGoal(AvatarIKGoal::RightHand).position, right.transform().position()));

    // Kept before letting go, to show that removing the parent preserves the world position
    // instead of falling back to the local one.
    const glm::vec3 pushedTo = trolley.transform().position();
    hud->UnHook();
    EXPECT_FALSE(hook->attached());
    EXPECT_EQ(trolley.transform().parent(), nullptr);
    EXPECT_TRUE(Near(trolley.transform().position(), pushedTo)) << "stays where it was let go";
    EXPECT_FALSE(unhookButton.activeSelf());
    // She is still within the trigger at this point, which shows that the offer hangs on an entry
    // and not on being inside.
    EXPECT_FALSE(hookButton.activeSelf()) << "comes back only on the next entry";
    EXPECT_FLOAT_EQ(mover->radius, 0.3f);
    EXPECT_FLOAT_EQ(mover->height, 1.8f);
    EXPECT_TRUE(Near(mover->center, {0, 0.9f, 0}));
    EXPECT_FLOAT_EQ(stick.speed.x, 80.0f);
    EXPECT_FALSE(follow->enabled());
    world.Step();
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::LeftHand).positionWeight, 0.0f);
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::RightHand).positionWeight, 0.0f);
}

// The first entry is made with something in her hands and must neither offer nor store the
// trolley. She then leaves and comes in again with free hands, because the offer is made on entry.
TEST_F(TrolleyTest, HandsFullGetNoOfferAndLeavingKeepsTheTrolleyStored) {
    pc->b_PickedUp = true;
    MoveTo({0, 0, 0});
    EXPECT_FALSE(hookButton.activeSelf());
    EXPECT_EQ(hook->item(), nullptr);
    MoveTo(away);

    pc->b_PickedUp = false;
    MoveTo({0, 0, 0});
    EXPECT_TRUE(hookButton.activeSelf());
    MoveTo(away);
    EXPECT_FALSE(hookButton.activeSelf());
    EXPECT_EQ(hook->item(), Ref<GameObject>(trolley)) << "still stored after leaving";
    // Called directly from 50 units away: hooking uses the stored trolley and doesn't ask whether
    // she is still near it.
    hook->HookIt();
    EXPECT_TRUE(hook->attached());
    EXPECT_EQ(trolley.transform().parent(), &hookPoint.transform());
}

TEST_F(TrolleyTest, HookWithNothingOfferedIsALoggedErrorAndChangesNothing) {
    hook->HookIt();
    EXPECT_TRUE(world.ErrorLogged("no trolley to hook"));
    EXPECT_FALSE(hook->attached());
    EXPECT_FLOAT_EQ(mover->radius, 0.3f);
    EXPECT_FLOAT_EQ(stick.speed.x, 80.0f);
}

TEST_F(TrolleyTest, APickUpLetsGoOfTheTrolleyBeforeTheGrab) {
    MoveTo({0, 0, 0});
    hook->HookIt();
    GameObject& bag = world.Create("Bag");
    bag.transform().SetPosition({0, 0, 3});
    // The bag must be registered before PickUpItem, which acts on the item it was given. That the
    // trolley is let go first matters because hooking had changed her capsule and stick speed.
    pc->ItemToPickUp(&bag, 2, nullptr);
    pc->PickUpItem();
    EXPECT_FALSE(hook->attached());
    EXPECT_FALSE(unhookButton.activeSelf());
    EXPECT_FLOAT_EQ(stick.speed.x, 80.0f);
    EXPECT_EQ(trolley.transform().parent(), nullptr);
    EXPECT_TRUE(pc->b_PickedUp);

    // Without the trolley attached a pick-up leaves the hook alone.
    hook->CheckAndLeave();
    EXPECT_FALSE(unhookButton.activeSelf());
}

TEST_F(TrolleyTest, DroppedShoppingEndsUpAsCopiesInTheTrolley) {
    // The trolley's types are copied through the running loader's registry.
    SceneLoader::SetCurrent(std::make_shared<SceneLoader>(SCHOOLDAY_CONTENT_DIR, TestWorld::Registry()));
    MoveTo({0, 0, 0});
    hook->HookIt();

    struct Drop {
        const char* name;
        glm::vec3 landed;
        bool body;
    };
    // One item has a body and one has none, so the check for a copy without a Rigidbody covers
    // removal as well as plain absence.
    const Drop drops[] = {{"Milk", {0.2f, 0.7f, 2.1f}, true}, {"Bread", {-0.2f, 0.65f, 1.9f}, false}};
    for (const Drop& d : drops) {
        GameObject& item = world.Create(d.name);
        item.SetTag("Shopping");
        item.transform().SetPosition(d.landed);
        // The half scale shows that the copy keeps its size in the world once it sits below the
        // basket.
        item.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
        item.AddComponent<BoxCollider>().size = {0.4f, 0.4f, 0.4f};
        // Kinematic, so that gravity doesn't pull the item from its landing position before it is
        // compared.
        if (d.body) item.AddComponent<Rigidbody>().isKinematic = true;
        // A child object, to prove that the copy takes the hierarchy below the item too.
        world.Create("Label", &item);
        hook->PlaceItem(&item.transform());
        // The original is hidden and not moved, so the visible item in the basket is a separate
        // object.
        EXPECT_FALSE(item.activeSelf()) << d.name;
    }
    world.Step();

    ASSERT_EQ(cart->CartItems.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Transform& copy = *cart->CartItems[i];
        SCOPED_TRACE(drops[i].name);
        EXPECT_EQ(copy.gameObject().name, drops[i].name);
        EXPECT_EQ(copy.gameObject().tag(), "Shopping");
        EXPECT_EQ(copy.parent(), &basket.transform());
        EXPECT_TRUE(Near(copy.position(), drops[i].landed));
        EXPECT_TRUE(copy.gameObject().activeInHierarchy());
        EXPECT_TRUE(Near(copy.lossyScale(), {0.5f, 0.5f, 0.5f}));
        EXPECT_FALSE(copy.gameObject().GetComponent<Rigidbody>()) << "lies still in the trolley";
        auto box = copy.gameObject().GetComponent<BoxCollider>();
        // Stops here when the collider wasn't copied, since the next line dereferences it.
        ASSERT_TRUE(box);
        EXPECT_TRUE(Near(box->size, {0.4f, 0.4f, 0.4f}));
        ASSERT_EQ(copy.childCount(), 1);
        EXPECT_EQ(copy.GetChild(0).gameObject().name, "Label");
    }
    SceneLoader::SetCurrent(nullptr);

    // The copies ride with the trolley.
    const glm::vec3 before = girl.transform().position();
    girl.transform().Translate({0, 0, 1});
    // No step lies between the move and the check: the copy follows through its parents at once,
    // by the same displacement as the girl.
    EXPECT_TRUE(Near(cart->CartItems[0]->position(), drops[0].landed + girl.transform().position() - before));
}

// Unlike hooking with nothing stored, this is a quiet no-op: the item stays visible, the basket
// stays empty and the error count doesn't change.
TEST_F(TrolleyTest, PlaceItemWithoutAStoredTrolleyIsSkipped) {
    GameObject& item = world.Create("Milk");
    const int errors = world.ErrorCount();
    hook->PlaceItem(&item.transform());
    EXPECT_TRUE(item.activeSelf());
    EXPECT_TRUE(cart->CartItems.empty());
    EXPECT_EQ(world.ErrorCount(), errors);
}

// ---------------------------------------------------------------- shovel

namespace {

// The girl holds a shovel (a small trigger on a kinematic body) in front of two snow heaps.
struct ShovelTest : ::testing::Test {
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterCharactersTypes); }

    TestWorld world;
    GameObject& shovelButton = world.Create("ShovelButton");
    GameObject& girl = world.Create("Girl");
    GameObject& hand = world.Create("Hand", &girl);
    // The shovel sits two levels below the girl, so its search for the PlayerController has to
    // climb past the hand.
    GameObject& shovelObject = world.Create("Shovel", &hand);
    GameObject& burst = world.Create("SnowBurst");
    GameObject& snowA = world.Create("SnowA");
    GameObject& snowB = world.Create("SnowB");
    GameObject& bench = world.Create("Bench");
    PlayerController* pc = nullptr;
    Shovel* shovel = nullptr;

    void SetUp() override {
        girl.transform().SetPosition({0, 0, -50});
        girl.AddComponent<Animator>().SetController("character");
        pc = &girl.AddComponent<PlayerController>();
        pc->m_UseShovelButton = &shovelButton;
        auto& box = shovelObject.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {0.3f, 0.3f, 0.3f};
        // The heaps and the bench have colliders but no bodies, so the shovel supplies the body
        // for the contact, and being kinematic it still follows the hand.
        shovelObject.AddComponent<Rigidbody>().isKinematic = true;
        shovel = &shovelObject.AddComponent<Shovel>();
        shovel->particles = &burst;
        burst.SetActive(false);
        // The objects are 10 apart. A heap's half width of 0.5 plus the shovel's 0.15 reaches
        // 0.65, so the shovel can't touch two of them at once.
        for (auto [o, x] : {std::pair{&snowA, 10.0f}, std::pair{&snowB, 20.0f}, std::pair{&bench, 30.0f}}) {
            o->transform().SetPosition({x, 0, 0});
            o->AddComponent<BoxCollider>().size = {1, 1, 1};
        }
        // The bench is left without this tag and serves as the object that must not count as ice.
        snowA.SetTag("Ice");
        snowB.SetTag("Ice");
        world.Step();
    }

    // Moves the girl and not the shovel. Hand and shovel have no offset of their own, so the
    // shovel lands in the middle of the object.
    void Touch(GameObject& o) {
        girl.transform().SetPosition(o.transform().position());
        world.Step(2);
    }
};

}  // namespace

// Touch first, strike second. The touch merely stores the heap; clearing waits for the animation
// to raise workWithShovel, and the shovel then lowers the flag, hides the heap, starts the burst
// and hands the button back.
TEST_F(ShovelTest, AStrikeOnIceClearsItWithAShortBurstAndGivesTheButtonBack) {
    Touch(snowA);
    EXPECT_EQ(shovel->touchedIce(), Ref<GameObject>(snowA));
    pc->UseShovel();
    EXPECT_FALSE(shovelButton.activeSelf());
    EXPECT_TRUE(pc->b_useShovel);

    // The Dig state's strike comes 0.55 of its 1.6 s in.
    world.Advance(0.5);
    EXPECT_TRUE(snowA.activeSelf()) << "not before the strike";
    world.Advance(0.5);
    EXPECT_FALSE(snowA.activeSelf());
    EXPECT_TRUE(burst.activeSelf());
    EXPECT_TRUE(shovelButton.activeSelf());
    EXPECT_FALSE(pc->b_useShovel);
    EXPECT_FALSE(pc->workWithShovel);
    // At 0.35 s this wait outlasts the burst wherever in the preceding half second it began.
    world.Advance(0.35);
    EXPECT_FALSE(burst.activeSelf()) << "the burst lasts 0.3 s";

    // A second strike without a new touch repeats on the same heap, with no new burst.
    pc->workWithShovel = true;
    world.Step();
    EXPECT_FALSE(pc->workWithShovel);
    EXPECT_FALSE(burst.activeSelf());
}

// The reverse order: the strike comes first and its flag stays raised until ice is touched. The
// button stays hidden for just as long, so she can't start another dig in between.
TEST_F(ShovelTest, AStrikeWithoutIceWaitsForTheFirstTouchAndOtherObjectsDoNotCount) {
    Touch(bench);
    EXPECT_EQ(shovel->touchedIce(), nullptr);
    pc->UseShovel();
    // Longer than the 1.6 s of the dig, so the strike has certainly come by then.
    world.Advance(2.0);
    EXPECT_TRUE(pc->workWithShovel) << "the strike stays raised";
    EXPECT_FALSE(burst.activeSelf());
    EXPECT_FALSE(shovelButton.activeSelf());

    Touch(snowB);
    EXPECT_FALSE(snowB.activeSelf()) << "cleared at the first touch";
    EXPECT_TRUE(burst.activeSelf());
    EXPECT_TRUE(shovelButton.activeSelf());
    // The waiting strike is spent on the heap being touched, so the other one keeps its snow.
    EXPECT_TRUE(snowA.activeSelf());
}

// Created without a parent, so the search for a holder finds none. The step gives the shovel its
// chance to look, and the outcome is a log entry.
TEST_F(ShovelTest, AShovelWithoutAHolderIsALoggedError) {
    GameObject& loose = world.Create("LooseShovel");
    loose.AddComponent<Shovel>();
    world.Step();
    EXPECT_TRUE(world.ErrorLogged("no PlayerController in its parents"));
}
