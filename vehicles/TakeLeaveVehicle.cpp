/*
 * Moves the player between walking and driving by switching components, buttons, canvases and
 * camera. DriveVehicle and LeaveVehicle choose the car or bike path by vehicleType. The car path
 * hides the player and is done in one call; the bike path lines her up, then a sequence plays the
 * climb and attaches her to the bike's frame. Both end by setting `driving`, which lets Update
 * show or hide the get-out button by speed. Update also hands a new goal of the player's arrow to
 * the vehicle's arrow, and SitOnbike seats a passenger with the same climb but without touching
 * the player's state.
 */
#include "vehicles/TakeLeaveVehicle.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "characters/JoystickEvent.h"
#include "characters/UseIK.h"
#include "effects/Pointer.h"
#include "engine/Log.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/kits/BikeCamera.h"
#include "engine/kits/BikeController.h"
#include "engine/kits/BikeRiderAnimation.h"
#include "engine/kits/CarController.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/LevelManager.h"
#include "selfies/TakeSelfie.h"
#include "vehicles/VehicleCamera.h"

using engine::Animator;
using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Transform;
using Managers::LevelManager;
using Utility::CharacterUtil;

namespace {
// The kits count a state shorter than this as already played through when the rider is attached.
constexpr double kMountLead = 1.6;
// The bike's mount point sits at seat height; the ground is this far below it.
constexpr float kDismountDrop = 0.625f;
constexpr float kGetOutSpeed = 5.0f;  // km/h: from here on the get-out button is hidden

// The state a Play just asked for becomes current only at the frame's animation step, so the entry's
// length is taken from the controller; without an entry state, the current state's length.
double EntryLength(const Animator& anim) {
    if (const engine::AnimatorController* controller = anim.controller()) {
        // A negative index means layer 0 has no such state. The sign has to be tested before the
        // cast, since a negative number turned into size_t would index far outside the states.
        const int state = controller->FindState(0, "bikeEnter");
        if (state >= 0) return controller->layers()[0].states[static_cast<size_t>(state)].length;
    }
    return anim.GetCurrentAnimatorStateInfo(0).length;
}
}  // namespace

// A missing arrow is logged and leaves its reference empty, so code that uses m_Arrow or
// playerPointer later has to allow for that.
void TakeLeaveVehicle::Start() {
    m_Camera = LevelManager::instance->m_PlayerCamera;
    Player = CharacterUtil::player();

    Ref<Transform> playerArrow = Player->transform().Find("Arrow");
    if (playerArrow) playerPointer = playerArrow->gameObject().GetComponent<Pointer>();
    if (!playerPointer) Log::Error(fmt::format("Player arrow pointer is missing on {}", Player->Path()));
    m_Arrow = transform().Find("Arrow");
    if (!m_Arrow) Log::Error(fmt::format("Vehicle arrow is missing on {}", gameObject().Path()));
}

// Entry 0 alone decides who may board; further tags have no effect here. With an empty list nobody
// may.
bool TakeLeaveVehicle::IsBoardingVisitor(const engine::Collider& other) const {
    if (Tags.empty()) {
        // Logged once per vehicle and not at every trigger event. The flag is mutable so that this
        // const test can set it.
        if (!tagsMissingLogged_) {
            Log::Error(fmt::format("Tags of TakeLeaveVehicle on {} are empty", gameObject().Path()));
            tagsMissingLogged_ = true;
        }
        return false;
    }
    return other.gameObject().CompareTag(Tags[0]);
}

void TakeLeaveVehicle::OnTriggerEnter(engine::Collider& other) {
    if (IsBoardingVisitor(other)) EnterCarButton->SetActive(true);
}

void TakeLeaveVehicle::OnTriggerExit(engine::Collider& other) {
    if (IsBoardingVisitor(other)) EnterCarButton->SetActive(false);
}

void TakeLeaveVehicle::Update() {
    // The kits are only asked while driving: an idle vehicle's button is not ours to touch.
    if (driving) {
        if (vehicleType == VehicleType::CAR) {
            auto car = GetComponent<engine::CarController>();
            // At 5.0 the button is hidden and at 4.9 it is shown, provided the controller is
            // enabled. Below the limit with a disabled controller the button keeps its state.
            if (car->speed() >= kGetOutSpeed)
                ExitCarButton->SetActive(false);
            else if (car->enabled())
                ExitCarButton->SetActive(true);
        } else {
            const float speed = GetComponent<engine::BikeController>()->speed();
            // A negative speed matches neither branch, so at -1 the button stays as it was.
            if (speed >= kGetOutSpeed)
                ExitCarButton->SetActive(false);
            else if (speed >= 0.0f)
                ExitCarButton->SetActive(true);
        }
    }
    // Runs whether or not anyone is driving. The flag is used up by the call, so each change of
    // goal is handed over once.
    if (playerPointer && playerPointer->isUpdated) UpdateVehicleArrow();
}

// Needs playerPointer to be set, which Update checks before calling.
void TakeLeaveVehicle::UpdateVehicleArrow() {
    Log::Debug("Updating Vehicle Arrow");
    try {
        CharacterUtil::ArrowToLook(&gameObject(), playerPointer->point, true);
    } catch (const std::exception& e) {
        Log::Error(std::string("Arrow Object is missing.") + e.what());
    }
    CharacterUtil::PlayerArrowToLook(&transform(), false);
    // Cleared even after a caught failure; otherwise a missing arrow would be tried and logged
    // again every frame.
    playerPointer->isUpdated = false;
}

void TakeLeaveVehicle::DriveVehicle() {
    if (vehicleType == VehicleType::CAR)
        DriveCar();
    else
        DriveBike();
}

void TakeLeaveVehicle::LeaveVehicle() {
    if (vehicleType == VehicleType::CAR)
        LeaveCar();
    else
        LeaveBike();
}

void TakeLeaveVehicle::DriveCar() {
    // Read again at each boarding, so the object hidden below is the current player and not
    // necessarily the one found in Start.
    Player = CharacterUtil::player();
    EnterCarButton->SetActive(false);
    GetComponent<engine::BoxCollider>()->SetEnabled(false);
    GetComponent<engine::Rigidbody>()->drag = 0.05f;
    GetComponent<engine::CarController>()->SetEnabled(true);
    ExitCarButton->SetActive(true);
    CharacterUtil::JoyStick()->SetEnabled(false);
    CharacterUtil::PlayerArrowToLook(&transform(), false);
    // A failure here is logged and boarding carries on. Let through, it would leave the player
    // visible, the camera on her and `driving` false.
    try {
        CharacterUtil::ArrowToLook(&gameObject(), &transform(), true);
    } catch (const std::exception& e) {
        Log::Error(std::string("Arrow Object is missing.") + e.what());
    }
    // She is not attached to the car, so nothing here carries her along; LeaveCar has to work out
    // her place from the car's position.
    Player->SetActive(false);
    m_CarCanvas->SetActive(true);
    auto camera = m_Camera->GetComponent<CameraRelated::VehicleCamera>();
    camera->distance = 7.0f;
    camera->height = 1.0f;
    camera->Angle = 15.0f;
    // A changed target makes VehicleCamera start directly behind the car instead of turning there
    // smoothly, unless one of its fixed viewpoints is in use.
    camera->target = &transform();
    if (m_Particles) m_Particles->SetActive(false);
    CharacterUtil::RunButton(false);
    driving = true;
}

void TakeLeaveVehicle::LeaveCar() {
    Player = CharacterUtil::player();
    GetComponent<engine::BoxCollider>()->SetEnabled(true);
    GetComponent<engine::CarController>()->SetEnabled(false);
    ExitCarButton->SetActive(false);
    // Along world x whatever the car's heading: the scenes keep the driver's side clear that way.
    Player->transform().SetPosition(transform().position() + glm::vec3(3.0f, 0.0f, 0.0f));
    // Switched on after the move, so she does not show up for a moment where she boarded. A car at
    // (10, 0, 5) puts her at (13, 0, 5).
    Player->SetActive(true);
    CharacterUtil::JoyStick()->SetEnabled(true);
    m_CarCanvas->SetActive(false);
    auto camera = m_Camera->GetComponent<CameraRelated::VehicleCamera>();
    // Back to the closer walking view: distance 2 instead of 7 and 20 degrees instead of 15. The
    // new target again makes the camera start right behind her.
    camera->target = &Player->transform();
    camera->distance = 2.0f;
    camera->height = 1.2f;
    camera->Angle = 20.0f;
    CharacterUtil::RunButton(true);
    driving = false;
}

// First half of boarding a bike: ends any phone use, switches off walking and stands her beside
// the mount. waitForEnterance does the rest, so `driving` stays false during the climb.
void TakeLeaveVehicle::DriveBike() {
    EnterCarButton->SetActive(false);
    Player = CharacterUtil::player();
    auto selfie = Player->GetComponent<TakeSelfie>();
    // A phone in use without selfie mode is just put down; in selfie mode that mode is ended
    // first.
    if (selfie->isUsing || selfie->isSelfieMode) {
        if (selfie->isSelfieMode) selfie->SelfieModeOff();
        selfie->PutDownMobile();
    }
    GetComponent<engine::BoxCollider>()->SetEnabled(false);
    // These three stay off for the whole ride, and LeaveBike turns each on again. Anything added
    // here needs its counterpart there.
    Player->GetComponent<engine::CapsuleCollider>()->SetEnabled(false);
    Player->GetComponent<engine::CharacterController>()->SetEnabled(false);
    Player->GetComponent<JoystickEvent>()->SetEnabled(false);
    selfie->useMobileBtn->SetActive(false);

    Transform& body = Player->transform();
    body.SetRotation(m_Enterance->rotation());
    const glm::vec3 mount = m_Enterance->position();
    // Keeps her own height, because the climb starts from the ground. With the mount at (4, 0.9,
    // 2) and her y at 0.1 she stands at (4, 0.1, 2).
    body.SetPosition({mount.x, body.position().y, mount.z});
    // The marker and UseIK are optional and therefore tested; the components fetched above must be
    // present.
    if (auto marker = GetComponent<engine::MiniMapMarker>()) marker->isActive = false;
    if (auto ik = Player->GetComponent<UseIK>()) ik->SetEnabled(false);
    StartSequence(waitForEnterance());
}

engine::Sequence TakeLeaveVehicle::waitForEnterance() {
    auto anim = Player->GetComponent<Animator>();
    anim->SetBool("bike", true);
    anim->Play("bikeEnter");
    // A state shorter than the lead gives a wait of zero or less: the sequence goes on next frame.
    co_await engine::Wait(EntryLength(*anim) - kMountLead);

    Transform& body = Player->transform();
    // This time the mount's height is taken too. Attached to the frame she moves with the bike;
    // without a frame she is still placed here but not attached.
    body.SetPositionAndRotation(m_Enterance->position(), m_Enterance->rotation());
    if (Transform* frame = Frame()) body.SetParent(frame);

    auto rider = Player->GetComponent<engine::BikeRiderAnimation>();
    rider->ikActive = true;
    rider->SetEnabled(true);
    auto bike = GetComponent<engine::BikeController>();
    // Control starts after the wait, so the bike cannot be ridden off before she is attached to
    // it.
    bike->SetEnabled(true);
    bike->activeControl = true;

    ExitCarButton->SetActive(true);
    CharacterUtil::JoyStick()->SetEnabled(false);
    if (m_Particles) m_Particles->SetActive(false);
    CharacterUtil::RunButton(false);

    m_Camera = LevelManager::instance->m_PlayerCamera;
    // Both cameras sit on the same object and take turns: BikeCamera during the ride,
    // VehicleCamera otherwise. Leaving both on would have two components placing one camera.
    m_Camera->GetComponent<engine::BikeCamera>()->SetEnabled(true);
    m_Camera->GetComponent<CameraRelated::VehicleCamera>()->SetEnabled(false);

    // The bike's arrow takes over the goal of the player's arrow, or null when she has no pointer.
    // An exception is logged so that the mounting still completes.
    try {
        CharacterUtil::ArrowToLook(&gameObject(), playerPointer ? playerPointer->point : nullptr, true);
    } catch (const std::exception& e) {
        Log::Error(std::string("Arrow Object is missing.") + e.what());
    }
    CharacterUtil::PlayerArrowToLook(&transform(), false);

    m_BikeCanvas->SetActive(true);
    LevelManager::instance->lbehaviours.PlayerSitOnVehicle();
    // From here on Update manages the get-out button by speed.
    driving = true;
}

void TakeLeaveVehicle::LeaveBike() {
    Player = CharacterUtil::player();
    Transform& body = Player->transform();
    // Detached before she is moved; left attached, she would go on travelling with the bike.
    body.SetParent(nullptr);

    auto rider = Player->GetComponent<engine::BikeRiderAnimation>();
    rider->ikActive = false;
    rider->SetEnabled(false);
    auto anim = Player->GetComponent<Animator>();
    anim->SetBool("grounded", false);
    anim->SetBool("bike", false);

    // A mount at y 1.0 sets her down at y 0.375, with x and z unchanged.
    body.SetPosition(m_Enterance->position() - glm::vec3(0.0f, kDismountDrop, 0.0f));

    CharacterUtil::RunButton(true);
    GetComponent<engine::BoxCollider>()->SetEnabled(true);
    ExitCarButton->SetActive(false);

    m_Camera->GetComponent<CameraRelated::VehicleCamera>()->SetEnabled(true);
    m_Camera->GetComponent<engine::BikeCamera>()->SetEnabled(false);

    // Her colliders and walking control come back once she is off the bike and down at ground
    // height, not while she is still at the seat.
    Player->GetComponent<engine::CapsuleCollider>()->SetEnabled(true);
    Player->GetComponent<engine::CharacterController>()->SetEnabled(true);
    Player->GetComponent<JoystickEvent>()->SetEnabled(true);
    CharacterUtil::JoyStick()->SetEnabled(true);

    // The goal travels the other way now, from the bike's arrow to hers. If the bike has no arrow,
    // or the arrow no Pointer, the goal stays empty and is passed on like that.
    Ref<Transform> goal;
    if (m_Arrow) {
        if (auto pointer = m_Arrow->gameObject().GetComponent<Pointer>()) goal = pointer->point;
    }
    CharacterUtil::PlayerArrowToLook(goal, true);
    try {
        CharacterUtil::ArrowToLook(&gameObject(), &transform(), false);
    } catch (const std::exception& e) {
        Log::Error(std::string("Arrow Object is missing.") + e.what());
    }

    if (auto ik = Player->GetComponent<UseIK>()) ik->SetEnabled(true);
    m_BikeCanvas->SetActive(false);
    Player->GetComponent<TakeSelfie>()->useMobileBtn->SetActive(true);
    // Without this, Update would show the get-out button again at a standstill, since its bike
    // branch does not ask whether the controller is enabled.
    driving = false;
}

// Both checks come before the first change, so a refused call leaves the passenger as she was.
void TakeLeaveVehicle::SitOnbike(Ref<GameObject> AI) {
    if (!m_PassengerSeat) {
        Log::Error("Passenger Seat Object was not assigned to " + gameObject().name);
        return;
    }
    if (!AI) {
        Log::Error(fmt::format("No passenger given to SitOnbike on {}", gameObject().Path()));
        return;
    }
    // The agent goes off before she is moved, so that path finding does not steer her away from
    // the seat.
    AI->GetComponent<engine::NavMeshAgent>()->SetEnabled(false);
    AI->GetComponent<engine::CapsuleCollider>()->SetEnabled(false);
    AI->GetComponent<engine::CharacterController>()->SetEnabled(false);

    Transform& body = AI->transform();
    // During the climb she faces the way the rider's mount does, at the seat's x and z but at her
    // own height. The seat's own height and rotation follow in waitForPassenger.
    body.SetRotation(m_Enterance->rotation());
    const glm::vec3 seat = m_PassengerSeat->position();
    body.SetPosition({seat.x, body.position().y, seat.z});
    StartSequence(waitForPassenger(AI));
}

// The reference is taken by value, so the sequence holds its own across the wait and can test
// afterwards whether the passenger still exists.
engine::Sequence TakeLeaveVehicle::waitForPassenger(Ref<GameObject> AI) {
    auto anim = AI->GetComponent<Animator>();
    anim->SetBool("bike", true);
    anim->Play("bikeEnter");
    co_await engine::Wait(EntryLength(*anim) - kMountLead);

    if (!AI) co_return;  // the passenger was removed while she climbed on
    Transform& body = AI->transform();
    body.SetPositionAndRotation(m_PassengerSeat->position(), m_PassengerSeat->rotation());
    if (Transform* frame = Frame()) body.SetParent(frame);

    if (auto ik = AI->GetComponent<UseIK>()) {
        try {
            // If the first call throws, the second is skipped; the passenger stays seated either
            // way.
            ik->SetPair(0);
            ik->SetfootPair(1);
        } catch (const std::exception& e) {
            Log::Error(fmt::format("Passenger {} has no hand and foot pairs for the bike: {}", AI->Path(), e.what()));
        }
        ik->useHandNFoot = true;
    }
}

Transform* TakeLeaveVehicle::Frame() const {
    if (transform().childCount() == 0) {
        Log::Error(fmt::format("Bike {} has no frame (child 0) to seat riders on", gameObject().Path()));
        return nullptr;
    }
    return &transform().GetChild(0);
}

void TakeLeaveVehicle::describe(engine::Fields& f) {
    f.field("vehicleType", &TakeLeaveVehicle::vehicleType);
    f.field("EnterCarButton", &TakeLeaveVehicle::EnterCarButton);
    f.field("ExitCarButton", &TakeLeaveVehicle::ExitCarButton);
    f.field("m_Enterance", &TakeLeaveVehicle::m_Enterance);
    f.field("Tags", &TakeLeaveVehicle::Tags);
    f.field("m_CarCanvas", &TakeLeaveVehicle::m_CarCanvas);
    f.field("m_Particles", &TakeLeaveVehicle::m_Particles);
    f.field("m_BikeCanvas", &TakeLeaveVehicle::m_BikeCanvas);
    f.field("m_PassengerSeat", &TakeLeaveVehicle::m_PassengerSeat);
    // These are filled in at run time by Start and the drive and leave methods, so they can be
    // read but not set from outside.
    f.readOnly("Player", &TakeLeaveVehicle::Player);
    f.readOnly("m_Camera", &TakeLeaveVehicle::m_Camera);
    f.readOnly("m_Arrow", &TakeLeaveVehicle::m_Arrow);
    f.readOnly("playerPointer", &TakeLeaveVehicle::playerPointer);
    f.readOnly("driving", &TakeLeaveVehicle::driving);
    f.op("DriveVehicle", &TakeLeaveVehicle::DriveVehicle);
    f.op("SitOnbike", &TakeLeaveVehicle::SitOnbike);
    f.op("LeaveVehicle", &TakeLeaveVehicle::LeaveVehicle);
    f.op("DriveCar", &TakeLeaveVehicle::DriveCar);
    f.op("LeaveCar", &TakeLeaveVehicle::LeaveCar);
    f.op("DriveBike", &TakeLeaveVehicle::DriveBike);
    f.op("LeaveBike", &TakeLeaveVehicle::LeaveBike);
    f.op("UpdateVehicleArrow", &TakeLeaveVehicle::UpdateVehicleArrow);
}
