/*
 * Checks what boarding and leaving a car or a bike switches on, off or over: the character's
 * controls, cameras, HUD buttons, arrows, phone and passenger. BoardingScene creates the shared
 * objects and wires them together, and CarTest and BikeTest each add a vehicle of their kind with
 * its kit controller. The tests call TakeLeaveVehicle directly or move characters through its
 * trigger, step the engine in fixed frames, then read the state of the objects. Time matters for
 * the bike: the rider is attached only part of the way through the entry animation, so tests that
 * need her seated go through that wait first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "characters/JoystickEvent.h"
#include "characters/UseIK.h"
#include "effects/Pointer.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/kits/BikeCamera.h"
#include "engine/kits/BikeController.h"
#include "engine/kits/BikeRiderAnimation.h"
#include "engine/kits/CarController.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/LevelManager.h"
#include "selfies/TakeSelfie.h"
#include "support/TestWorld.h"
#include "vehicles/TakeLeaveVehicle.h"
#include "vehicles/VehicleCamera.h"

using namespace engine;
using CameraRelated::VehicleCamera;
using testing_support::TestWorld;

namespace {

constexpr float kTol = 1e-3f;

// Each axis is compared by itself, so a failure shows which one is off, with the label saying
// which placement was checked.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTol) << what;
    EXPECT_NEAR(actual.y, expected.y, kTol) << what;
    EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

// The Pointer sits on a child object of its own, so an arrow can be hidden with SetActive without
// switching off the character or vehicle that owns it.
Pointer& ArrowOn(TestWorld& world, GameObject& owner) {
    GameObject& arrow = world.Create("Arrow", &owner);
    return arrow.AddComponent<Pointer>();
}

// The play scene's pieces around one vehicle: level manager, joystick, run button, camera, HUD buttons,
// and a played character carrying everything boarding switches.
struct BoardingScene : ::testing::Test {
    // Members are initialised in the order they are declared: the world must come first, and each
    // object before the component references taken from it. Moving a line up past what it uses
    // would read a reference that is not yet bound.
    TestWorld world;
    GameObject& stickObject = world.Create("New_joystick");
    Joystick& stick = stickObject.AddComponent<Joystick>();
    GameObject& runButton = world.Create("RunButton");
    GameObject& enterButton = world.Create("EnterButton");
    GameObject& exitButton = world.Create("ExitButton");
    GameObject& carCanvas = world.Create("CarCanvas");
    GameObject& bikeCanvas = world.Create("BikeCanvas");
    GameObject& particles = world.Create("Particles");
    GameObject& goal = world.Create("School");

    GameObject& cameraObject = world.Create("PlayerCamera");
    VehicleCamera& followCamera = cameraObject.AddComponent<VehicleCamera>();
    BikeCamera& bikeCamera = cameraObject.AddComponent<BikeCamera>();

    GameObject& player = world.Create("Girl");
    Animator& anim = player.AddComponent<Animator>();
    CapsuleCollider& capsule = player.AddComponent<CapsuleCollider>();
    CharacterController& mover = player.AddComponent<CharacterController>();
    JoystickEvent& locomotion = player.AddComponent<JoystickEvent>();
    BikeRiderAnimation& rider = player.AddComponent<BikeRiderAnimation>();
    TakeSelfie& phone = player.AddComponent<TakeSelfie>();
    Pointer& playerArrow = ArrowOn(world, player);
    GameObject& phoneButton = world.Create("UseMobileBtn");
    GameObject& galleryButton = world.Create("GalleryBtn");
    GameObject& cameraFrame = world.Create("CameraFrame");

    GameObject& vehicle = world.Create("Vehicle");
    // Both stay null until a derived fixture calls AddTakeLeave, so the base SetUp must not touch
    // them.
    TakeLeaveVehicle* take = nullptr;
    Pointer* vehicleArrow = nullptr;

    void SetUp() override {
        auto& levelManager = world.CreateWith<Managers::LevelManager>("LevelManager");
        levelManager.SetEnabled(false);  // only its references are needed here
        levelManager.m_Player = &player;
        levelManager.m_Joystick = &stickObject;
        levelManager.m_RunButton = &runButton;
        levelManager.m_PlayerCamera = &cameraObject;

        player.SetTag("Player");
        anim.SetController("character");
        locomotion.stick = &stick;
        // The follow camera is the one in use on foot; the bike tests expect mounting to swap the
        // two and leaving to swap them back.
        bikeCamera.SetEnabled(false);
        followCamera.target = &player.transform();
        // Buttons and canvases start hidden, so finding one active later shows that boarding
        // turned it on.
        enterButton.SetActive(false);
        exitButton.SetActive(false);
        carCanvas.SetActive(false);
        bikeCanvas.SetActive(false);
        goal.transform().SetPosition({50, 0, 80});
        // Her arrow starts on the school. Mounting the bike is expected to carry this goal over to
        // the bike's arrow, while the car's arrow gets the car itself.
        playerArrow.point = &goal.transform();
        phone.useMobileBtn = &phoneButton;
        phone.GalleryBtn = &galleryButton;
        phone.cameraFrame = &cameraFrame;
    }

    // The component first, so that it reads the kit's speed before the kit's own update changes it.
    void AddTakeLeave(TakeLeaveVehicle::VehicleType type) {
        take = &vehicle.AddComponent<TakeLeaveVehicle>();
        take->vehicleType = type;
        take->EnterCarButton = &enterButton;
        take->ExitCarButton = &exitButton;
        take->Tags = {"Player", "AI"};
        take->m_CarCanvas = &carCanvas;
        take->m_Particles = &particles;
        take->m_BikeCanvas = &bikeCanvas;
        auto& box = vehicle.AddComponent<BoxCollider>();
        box.isTrigger = true;
        // The long side, 3, lies along the vehicle's own z. The car fixture turns the car by 90
        // degrees, so there it lies along world x, and a walk along world z crosses the 2 wide
        // side.
        box.size = {2, 2, 3};
        vehicleArrow = &ArrowOn(world, vehicle);
        // Hidden at first, so the tests can tell that boarding, or a new goal, brought it up.
        vehicleArrow->gameObject().SetActive(false);
    }
};

// A car at (10, 0, 20) turned to face +X, with its controller off until boarding enables it. The
// turn matters: it tells an offset along world x from one along the car's side.
struct CarTest : BoardingScene {
    CarController* car = nullptr;
    Rigidbody* body = nullptr;

    void SetUp() override {
        BoardingScene::SetUp();
        AddTakeLeave(TakeLeaveVehicle::VehicleType::CAR);
        body = &vehicle.AddComponent<Rigidbody>();
        // The fixture has no ground, so with gravity on the car would fall while frames run and
        // the positions would drift.
        body->useGravity = false;
        car = &vehicle.AddComponent<CarController>();
        // Real input devices are shut out, so the speed depends only on what the test sets.
        car->useKeyboard = false;
        car->useGamepad = false;
        car->rollingDeceleration = 0.0f;  // holds a speed set by the test
        car->SetEnabled(false);
        vehicle.transform().SetPosition({10, 0, 20});
        vehicle.transform().SetEulerAngles({0, 90, 0});
        world.Step();
    }
};

// A bike with a frame that riders are parented to, a mount point and a passenger seat. The heights
// and headings of the two points differ from each other and from those of the characters, so a
// check can tell which one a character was placed by.
struct BikeTest : BoardingScene {
    BikeController* bike = nullptr;
    GameObject* frame = nullptr;
    GameObject* mount = nullptr;
    GameObject* seat = nullptr;
    MiniMapMarker* marker = nullptr;
    UseIK* ik = nullptr;

    void SetUp() override {
        BoardingScene::SetUp();
        frame = &world.Create("Frame", &vehicle);  // child 0, before the arrow
        AddTakeLeave(TakeLeaveVehicle::VehicleType::BIKE);
        frame->transform().SetAsFirstSibling();
        bike = &vehicle.AddComponent<BikeController>();
        bike->useKeyboard = false;
        bike->useGamepad = false;
        bike->rollingDeceleration = 0.0f;  // holds a speed set by the test
        bike->SetEnabled(false);
        marker = &vehicle.AddComponent<MiniMapMarker>();
        ik = &player.AddComponent<UseIK>();
        // Off to begin with, since mounting is expected to enable it and leaving to disable it
        // again.
        rider.SetEnabled(false);

        vehicle.transform().SetPosition({0, 0, 10});
        // The mount point has no parent, so it stays where it is when a test turns the bike. The
        // seat below hangs under the frame and moves with it.
        mount = &world.Create("Mount");
        mount->transform().SetPosition({1.5f, 0.9f, 10.0f});
        mount->transform().SetEulerAngles({0, 30, 0});
        seat = &world.Create("Seat", frame);
        seat->transform().SetPosition({0.0f, 1.0f, 9.4f});
        seat->transform().SetEulerAngles({0, 10, 0});
        take->m_Enterance = &mount->transform();
        take->m_PassengerSeat = &seat->transform();
        player.transform().SetPosition({3, 0, 8});
        world.Step();
    }

    // Puts her fully on the bike. At 60 frames a second the attachment falls due after about 48
    // frames and 0.85 s runs about 51, which leaves a few frames to spare. Checks made after this
    // call can count on her being parented and on the bike being driven.
    void Mount() {
        take->DriveVehicle();
        world.Advance(0.85);  // "bikeEnter" lasts 2.4 s: attached 0.8 s in
    }
};

}  // namespace

TEST_F(CarTest, OnlyTheFirstTagShowsTheGetInButtonWhileInsideTheVolume) {
    GameObject& friendObject = world.Create("Tina");
    friendObject.SetTag("AI");  // Tags[1]: not consulted
    friendObject.AddComponent<CharacterController>();
    // Eleven frames, 2 units apart, end at the centre of the car. Tina then stays there, so she is
    // still inside the volume when the player walks in, and the button must come from the player
    // alone.
    world.MoveAlong(friendObject, {10, 0, 0}, {10, 0, 20}, 10);
    world.Step();
    EXPECT_FALSE(enterButton.activeSelf()) << "a later tag entry shows the button";

    world.MoveAlong(player, {10, 0, 0}, {10, 0, 20}, 10);
    world.Step();
    EXPECT_TRUE(enterButton.activeSelf());
    // Starts where the last walk ended and goes 20 units past the car, so she leaves the volume on
    // the far side and the button must go away.
    world.MoveAlong(player, {10, 0, 20}, {10, 0, 40}, 10);
    world.Step();
    EXPECT_FALSE(enterButton.activeSelf());
}

TEST_F(CarTest, DrivingHandsOverControlArrowAndCameraAndLeavingPutsHerThreeAlongWorldX) {
    // Shown by hand, as if she had walked into the volume, so the check after boarding proves that
    // it was hidden.
    enterButton.SetActive(true);
    take->DriveVehicle();
    EXPECT_FALSE(enterButton.activeSelf());
    EXPECT_FALSE(vehicle.GetComponent<BoxCollider>()->enabled());
    EXPECT_FLOAT_EQ(body->drag, 0.05f);
    EXPECT_TRUE(car->enabled());
    EXPECT_TRUE(exitButton.activeSelf());
    EXPECT_FALSE(stick.enabled());
    EXPECT_FALSE(playerArrow.gameObject().activeSelf());
    EXPECT_TRUE(vehicleArrow->gameObject().activeSelf());
    // The car's arrow points at the car itself, not at the school as the bike's arrow does after
    // mounting.
    EXPECT_EQ(vehicleArrow->point, &vehicle.transform());
    EXPECT_FALSE(player.activeSelf());
    EXPECT_TRUE(carCanvas.activeSelf());
    EXPECT_EQ(followCamera.target, &vehicle.transform());
    EXPECT_FLOAT_EQ(followCamera.distance, 7.0f);
    EXPECT_FLOAT_EQ(followCamera.height, 1.0f);
    EXPECT_FLOAT_EQ(followCamera.Angle, 15.0f);
    EXPECT_FALSE(particles.activeSelf());
    EXPECT_FALSE(runButton.activeSelf());
    EXPECT_TRUE(take->isDriving());

    world.Step(5);
    take->LeaveVehicle();
    EXPECT_TRUE(vehicle.GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(car->enabled());
    EXPECT_FALSE(exitButton.activeSelf());
    // The car faces +X, yet she stands along world x, not beside its heading.
    const glm::vec3 carAt = vehicle.transform().position();
    // With the car still at (10, 0, 20) she stands at (13, 0, 20), which is ahead of it. The
    // position is read after leaving, so the check also holds if the car moved during the five
    // frames.
    ExpectNear(player.transform().position(), carAt + glm::vec3(3, 0, 0), "driver put down");
    EXPECT_TRUE(player.activeSelf());
    EXPECT_TRUE(stick.enabled());
    EXPECT_FALSE(carCanvas.activeSelf());
    EXPECT_EQ(followCamera.target, &player.transform());
    EXPECT_FLOAT_EQ(followCamera.distance, 2.0f);
    EXPECT_FLOAT_EQ(followCamera.height, 1.2f);
    EXPECT_FLOAT_EQ(followCamera.Angle, 20.0f);
    EXPECT_TRUE(runButton.activeSelf());
    EXPECT_FALSE(take->isDriving());
    // The arrows, the drag and the particles stay as boarding left them.
    EXPECT_TRUE(vehicleArrow->gameObject().activeSelf());
    EXPECT_FALSE(playerArrow.gameObject().activeSelf());
    EXPECT_FLOAT_EQ(body->drag, 0.05f);
    EXPECT_FALSE(particles.activeSelf());
}

TEST_F(CarTest, GetOutButtonFollowsTheSpeedOnlyWhileDriving) {
    car->SetEnabled(true);  // a car moving on its own is not driven
    car->SetSpeed(0.0f);
    world.Step();
    EXPECT_FALSE(exitButton.activeSelf());
    // Switched off again so that boarding starts from the usual state and has to enable the
    // controller itself.
    car->SetEnabled(false);

    take->DriveVehicle();
    body->drag = 0.0f;  // so that a speed set here is the speed read, to the last digit
    struct Case {
        float speed;
        bool shown;
    };
    // The first case hides the button that boarding showed. Exactly 5 still hides it and 4.5 shows
    // it, so the limit is strictly below 5. The signed speed is compared, not its size: -8 shows
    // the button although the car rolls back faster than 5.
    for (const Case c : std::vector<Case>{{20.0f, false}, {5.0f, false}, {4.5f, true}, {-8.0f, true}}) {
        car->SetSpeed(c.speed);
        world.Step();
        EXPECT_EQ(exitButton.activeSelf(), c.shown) << "at " << c.speed << " km/h, reading " << car->speed();
    }
}

TEST_F(BikeTest, MountingAttachesTheRiderAfterTheEntryAndHandsOverEverything) {
    // Her height, 0.2, differs from the mount point's 0.9. That lets the next position check tell
    // that only x and z are taken from the mount point at first: (1.5, 0.2, 10).
    player.transform().SetPosition({3, 0.2f, 8});
    take->DriveVehicle();
    // At once: the trigger and her own movers are off, she stands at the mount point at her own height.
    EXPECT_FALSE(vehicle.GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(capsule.enabled());
    EXPECT_FALSE(mover.enabled());
    EXPECT_FALSE(locomotion.enabled());
    EXPECT_FALSE(ik->enabled());
    EXPECT_FALSE(marker->isActive);
    ExpectNear(player.transform().position(), {1.5f, 0.2f, 10.0f}, "beside the bike");
    EXPECT_NEAR(player.transform().eulerAngles().y, 30.0f, 0.01f);
    EXPECT_TRUE(anim.GetBool("bike"));
    // The bool is set inside the call, but the animator needs a frame to enter the entry state.
    world.Step();
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("bikeEnter"));

    world.Advance(0.7);  // not yet: 2.4 s - 1.6 s, whatever state she came from
    EXPECT_EQ(player.transform().parent(), nullptr);
    EXPECT_FALSE(take->isDriving());
    EXPECT_FALSE(exitButton.activeSelf());

    // One frame, 0.7 s and 0.15 s add up to about 0.87 s, past the 0.8 s wait; before this step it
    // was about 0.72 s. Widening the first advance beyond 0.78 s would break the checks above.
    world.Advance(0.15);
    EXPECT_EQ(player.transform().parent(), &frame->transform());
    // Only now does she take the mount point's full position, so her height goes from 0.2 to 0.9.
    ExpectNear(player.transform().position(), mount->transform().position(), "on the bike");
    EXPECT_TRUE(rider.ikActive);
    EXPECT_TRUE(rider.enabled());
    EXPECT_TRUE(bike->enabled());
    EXPECT_TRUE(bike->activeControl);
    EXPECT_TRUE(exitButton.activeSelf());
    EXPECT_FALSE(stick.enabled());
    EXPECT_FALSE(particles.activeSelf());
    EXPECT_FALSE(runButton.activeSelf());
    EXPECT_TRUE(bikeCamera.enabled());
    EXPECT_FALSE(followCamera.enabled());
    EXPECT_TRUE(vehicleArrow->gameObject().activeSelf());
    // The goal her own arrow had before mounting is now on the bike's arrow, and hers is hidden.
    EXPECT_EQ(vehicleArrow->point, &goal.transform());
    EXPECT_FALSE(playerArrow.gameObject().activeSelf());
    EXPECT_TRUE(bikeCanvas.activeSelf());
    EXPECT_TRUE(take->isDriving());
    EXPECT_FALSE(phoneButton.activeSelf());
}

TEST_F(BikeTest, GetOutButtonFollowsTheSpeedAndKeepsItsStateRollingBack) {
    Mount();
    struct Case {
        float speed;
        bool shownBefore;
        bool shown;
    };
    // From 5 upwards the button is hidden, from 0 to below 5 it is shown, and below 0 it is left
    // alone. This differs from the car, where a negative speed shows it. The two -2 cases start
    // from opposite states, since one alone could not tell "kept" from "set".
    const std::vector<Case> cases = {
        {5.0f, true, false},   // exactly 5 hides
        {0.0f, false, true},
        {-2.0f, true, true},   // rolling back keeps the button as it was
        {-2.0f, false, false},
        {4.9f, false, true},
        {12.0f, true, false},
    };
    for (const Case& c : cases) {
        // Set by hand for each case, so the result does not depend on the case before it.
        exitButton.SetActive(c.shownBefore);
        bike->SetSpeed(c.speed);
        world.Step();
        EXPECT_EQ(exitButton.activeSelf(), c.shown) << "at " << c.speed << " km/h, reading " << bike->speed();
    }
}

TEST_F(BikeTest, ANewGoalWhileRidingGoesToTheBikeArrowAndBackToHerOnLeaving) {
    Mount();
    GameObject& home = world.Create("Home");
    Utility::CharacterUtil::SetPlayerArrowToLook(&home.transform(), true);  // a story trigger's new goal
    // A single frame is enough for the new goal to reach the bike's arrow, and isUpdated must be
    // false again by then.
    world.Step();
    EXPECT_EQ(vehicleArrow->point, &home.transform());
    EXPECT_TRUE(vehicleArrow->gameObject().activeSelf());
    EXPECT_FALSE(playerArrow.gameObject().activeSelf());
    EXPECT_FALSE(playerArrow.isUpdated);

    take->LeaveVehicle();
    EXPECT_TRUE(playerArrow.gameObject().activeSelf());
    // She gets back the goal set during the ride, home, not the school that her arrow had when she
    // mounted. Unlike the car, the bike also hides its own arrow on leaving.
    EXPECT_EQ(playerArrow.point, &home.transform());
    EXPECT_FALSE(vehicleArrow->gameObject().activeSelf());
}

// Nobody calls DriveVehicle here, yet the goal still moves to the bike's arrow within a frame. Her
// own arrow is hidden and ends up pointing at the vehicle, so the hand-over does not depend on
// isDriving.
TEST_F(BikeTest, TheArrowHandOverRunsOnAVehicleNobodyRides) {
    GameObject& home = world.Create("Home");
    Utility::CharacterUtil::SetPlayerArrowToLook(&home.transform(), true);
    world.Step();
    EXPECT_EQ(vehicleArrow->point, &home.transform());
    EXPECT_TRUE(vehicleArrow->gameObject().activeSelf());
    EXPECT_FALSE(playerArrow.gameObject().activeSelf());
    EXPECT_EQ(playerArrow.point, &vehicle.transform());
    EXPECT_FALSE(playerArrow.isUpdated);
    EXPECT_TRUE(world.LogHas(LogLevel::Debug, "Updating Vehicle Arrow"));
}

TEST_F(BikeTest, LeavingPutsHerBelowTheMountPointAndGivesBackHerControls) {
    Mount();
    bike->SetSpeed(0.0f);
    world.Step(3);
    // glm builds a quaternion from Euler angles in radians, hence the conversion of the 75
    // degrees.
    const glm::quat turned = glm::quat(glm::radians(glm::vec3(0, 75, 0)));
    vehicle.transform().SetRotation(turned);  // she rode on; her rotation is the bike's now
    // Read after the turn, so it includes what she inherits from the bike through the frame.
    // Leaving must keep this world rotation although it removes the parent.
    const glm::quat riding = player.transform().rotation();

    take->LeaveVehicle();
    EXPECT_EQ(player.transform().parent(), nullptr);
    EXPECT_FALSE(rider.ikActive);
    EXPECT_FALSE(rider.enabled());
    EXPECT_FALSE(anim.GetBool("grounded"));
    EXPECT_FALSE(anim.GetBool("bike"));
    // The mount point did not turn with the bike, so she lands at (1.5, 0.275, 10): 0.9 less
    // 0.625.
    ExpectNear(player.transform().position(), mount->transform().position() - glm::vec3(0, 0.625f, 0),
               "put down");
    // A quaternion and its negative stand for the same rotation, so the size of the dot product is
    // compared with 1.
    EXPECT_NEAR(glm::abs(glm::dot(player.transform().rotation(), riding)), 1.0f, 1e-4f);
    EXPECT_TRUE(runButton.activeSelf());
    EXPECT_TRUE(vehicle.GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(exitButton.activeSelf());
    EXPECT_TRUE(followCamera.enabled());
    EXPECT_FALSE(bikeCamera.enabled());
    EXPECT_TRUE(capsule.enabled());
    EXPECT_TRUE(mover.enabled());
    EXPECT_TRUE(locomotion.enabled());
    EXPECT_TRUE(stick.enabled());
    EXPECT_TRUE(ik->enabled());
    EXPECT_FALSE(bikeCanvas.activeSelf());
    EXPECT_TRUE(phoneButton.activeSelf());
    EXPECT_FALSE(take->isDriving());
    // Left as mounting set them.
    EXPECT_TRUE(bike->enabled());
    EXPECT_TRUE(bike->activeControl);
    EXPECT_FALSE(marker->isActive);
    EXPECT_FALSE(particles.activeSelf());

    // The bike is still enabled and its speed was set to 0, which would show the button during a
    // ride. It must stay hidden because nobody is driving.
    world.Step();
    EXPECT_FALSE(exitButton.activeSelf()) << "a bike nobody drives keeps the button hidden";
}

TEST_F(BikeTest, APassengerClimbsOnHoldsTheBikeAndStaysWhenTheRiderGetsOff) {
    GameObject& tina = world.Create("Tina");
    tina.AddComponent<NavMeshAgent>();
    auto& tinaCapsule = tina.AddComponent<CapsuleCollider>();
    auto& tinaMover = tina.AddComponent<CharacterController>();
    auto& tinaAnim = tina.AddComponent<Animator>();
    tinaAnim.SetController("character");
    auto& tinaIk = tina.AddComponent<UseIK>();
    std::vector<GameObject*> grips;
    // The grips are children of the frame, so they move along with the bike.
    for (int i = 0; i < 4; ++i) grips.push_back(&world.Create("Grip" + std::to_string(i), frame));
    // Two pairs: the first entry of the first pair must end up in m_LeftHPosition and the second
    // entry of the second pair in m_RightFPosition, as checked once she is seated.
    tinaIk.bodyTransform = {{&grips[0]->transform(), &grips[1]->transform()},
                            {&grips[2]->transform(), &grips[3]->transform()}};
    tina.transform().SetPosition({-2, 0.1f, 6});

    Mount();
    take->SitOnbike(&tina);
    EXPECT_FALSE(tina.GetComponent<NavMeshAgent>()->enabled());
    EXPECT_FALSE(tinaCapsule.enabled());
    EXPECT_FALSE(tinaMover.enabled());
    // As with the rider, x and z come from the target, here the seat, while she keeps her own
    // height of 0.1 until she is attached.
    ExpectNear(tina.transform().position(), {0.0f, 0.1f, 9.4f}, "beside the seat");
    EXPECT_NEAR(tina.transform().eulerAngles().y, 30.0f, 0.01f);  // the mount point's heading
    EXPECT_TRUE(tinaAnim.GetBool("bike"));

    world.Advance(0.85);
    EXPECT_EQ(tina.transform().parent(), &frame->transform());
    ExpectNear(tina.transform().position(), seat->transform().position(), "seated");
    // Her heading changes in two stages: 30 degrees from the mount point while she climbs on, then
    // 10 from the seat.
    EXPECT_NEAR(tina.transform().eulerAngles().y, 10.0f, 0.01f);
    EXPECT_TRUE(tinaIk.useHandNFoot);
    EXPECT_EQ(tinaIk.m_LeftHPosition, &grips[0]->transform());
    EXPECT_EQ(tinaIk.m_RightFPosition, &grips[3]->transform());

    take->LeaveVehicle();
    // Leaving detaches the rider only; the passenger keeps her place under the frame.
    EXPECT_EQ(tina.transform().parent(), &frame->transform());
}

TEST_F(BikeTest, WithoutASeatThePassengerIsLeftAloneAndTheErrorNamesTheBike) {
    GameObject& mom = world.Create("Mom");
    mom.AddComponent<NavMeshAgent>();
    mom.transform().SetPosition({-4, 0, 0});
    take->m_PassengerSeat = nullptr;
    take->SitOnbike(&mom);
    // Longer than the 0.8 s wait, so a delayed attachment would have moved her by now. The agent
    // still being enabled shows that the missing seat is noticed before anything on her is
    // switched off.
    world.Advance(1.0);
    EXPECT_TRUE(world.ErrorLogged("Passenger Seat Object was not assigned to Vehicle"));
    EXPECT_TRUE(mom.GetComponent<NavMeshAgent>()->enabled());
    ExpectNear(mom.transform().position(), {-4, 0, 0}, "untouched");
}

TEST_F(BikeTest, AnEntryShorterThanTheLeadAttachesAtTheNextFrame) {
    // A rig whose entry is shorter than the 1.6 s lead: the wait comes out below zero.
    auto parsed = AnimatorController::Parse(R"({
        "name": "shortRig",
        "parameters": [{"name": "bike", "type": "bool", "default": false},
                       {"name": "grounded", "type": "bool", "default": true}],
        "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle", "states": [
            {"name": "Idle", "length": 1.0, "loop": true},
            {"name": "bikeEnter", "length": 1.0, "loop": false}]}]
    })", "shortRig");
    // Stops the test here if parsing fails, as the later steps need the controller; the first
    // parse error is printed.
    ASSERT_TRUE(parsed.controller) << (parsed.errors.empty() ? "" : parsed.errors.front());
    anim.SetController(parsed.controller);
    world.Step();

    take->DriveBike();
    // The wait works out as 1.0 - 1.6 = -0.6 s, yet she is not attached inside the call itself.
    // The attachment comes with the next frame, so code after DriveBike must not expect her to be
    // parented already.
    EXPECT_EQ(player.transform().parent(), nullptr);
    world.Step();
    EXPECT_EQ(player.transform().parent(), &frame->transform());
    EXPECT_TRUE(take->isDriving());
}

TEST_F(BikeTest, MountingPutsThePhoneAwayEndingSelfieModeFirst) {
    struct Case {
        bool phoneOut, selfieMode;
    };
    // Both cases share one fixture, so the state is set afresh at the top of the loop and she gets
    // off at the end.
    for (const Case c : std::vector<Case>{{true, true}, {true, false}}) {
        SCOPED_TRACE(c.selfieMode ? "in selfie mode" : "phone out only");
        phone.isUsing = c.phoneOut;
        phone.isSelfieMode = c.selfieMode;
        cameraFrame.SetActive(true);  // the selfie view; only leaving selfie mode hides it
        galleryButton.SetActive(false);
        phoneButton.SetActive(true);

        take->DriveBike();
        EXPECT_FALSE(phone.isUsing);
        EXPECT_FALSE(phone.isSelfieMode);
        // Expected hidden in the first case and still visible in the second, where selfie mode was
        // already off and nothing should touch the frame.
        EXPECT_EQ(cameraFrame.activeSelf(), !c.selfieMode) << "selfie mode switched off only when it was on";
        // Leaving selfie mode shows the gallery button and putting the phone down hides it: that order.
        EXPECT_FALSE(galleryButton.activeSelf());
        EXPECT_FALSE(phoneButton.activeSelf());
        // Lets the attachment happen before she gets off, so the second case starts with no entry
        // still waiting.
        world.Advance(0.85);
        take->LeaveBike();
    }
}
