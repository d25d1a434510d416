#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/Transform.h"

class Pointer;

// On the root of every bike and car the player can ride: the get-in and get-out buttons, handing
// control and camera to the driving kit and back, the arrow hand-over, and seating a passenger on a bike.
class TakeLeaveVehicle : public engine::Behaviour {
public:
    enum class VehicleType { CAR = 0, BIKE = 1 };

    VehicleType vehicleType = VehicleType::CAR;
    engine::Ref<engine::GameObject> EnterCarButton;
    engine::Ref<engine::GameObject> ExitCarButton;
    engine::Ref<engine::Transform> m_Enterance;  // where a rider mounts a bike and is put down again
    std::vector<std::string> Tags;               // entry 0: the tag of who may board
    engine::Ref<engine::GameObject> m_CarCanvas;
    engine::Ref<engine::GameObject> m_Particles;  // optional
    engine::Ref<engine::GameObject> m_BikeCanvas;
    engine::Ref<engine::Transform> m_PassengerSeat;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void DriveVehicle();
    void LeaveVehicle();
    void DriveCar();
    void LeaveCar();
    void DriveBike();
    void LeaveBike();
    // Seats a non-player passenger behind the rider of this bike.
    void SitOnbike(engine::Ref<engine::GameObject> AI);
    // Moves the player's new arrow goal onto this vehicle's arrow.
    void UpdateVehicleArrow();

    bool isDriving() const { return driving; }

    static void describe(engine::Fields& f);

private:
    engine::Sequence waitForEnterance();
    engine::Sequence waitForPassenger(engine::Ref<engine::GameObject> AI);
    bool IsBoardingVisitor(const engine::Collider& other) const;
    // Child 0 of the vehicle, the frame riders sit on; none (logged) when the bike has no child.
    engine::Transform* Frame() const;

    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::GameObject> m_Camera;
    engine::Ref<engine::Transform> m_Arrow;
    engine::Ref<Pointer> playerPointer;
    bool driving = false;
    mutable bool tagsMissingLogged_ = false;
};

template <>
struct engine::EnumNames<TakeLeaveVehicle::VehicleType> {
    static constexpr std::pair<TakeLeaveVehicle::VehicleType, const char*> values[] = {
        {TakeLeaveVehicle::VehicleType::CAR, "CAR"},
        {TakeLeaveVehicle::VehicleType::BIKE, "BIKE"},
    };
};
