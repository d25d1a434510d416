#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Fields;
class GameObject;
class Joystick;
class Transform;

// The motorbike kit's bike: kinematic motion along its heading. While enabled, with
// `activeControl` set and a rider seated on it (an enabled, IK-active BikeRiderAnimation
// anywhere below the bike), the drive input (see ReadDriveInput) opens the throttle and
// steers; otherwise the bike rolls to rest. A kinematic Rigidbody on the bike, if any,
// follows the transform and pushes what it meets.
//
// `speed` is the signed speed along the heading in km/h (negative when rolling back).
// The four grip targets are where the rider's hands and feet go (BikeRiderAnimation).
class BikeController : public Behaviour {
public:
    // The bike that was last ridden, none once it is gone (the bike camera follows it).
    static inline Ref<BikeController> ridden;

    bool activeControl = false;
    Ref<GameObject> controlsCanvas;  // the bike's driving-controls canvas; the game shows and hides it
    Ref<Joystick> joystick;          // optional on-screen stick read as drive input
    bool useKeyboard = true;
    bool useGamepad = true;

    float maxSpeed = 40.0f;            // km/h forward
    float maxReverseSpeed = 5.0f;      // km/h backward
    float acceleration = 4.0f;         // m/s²
    float brakeDeceleration = 8.0f;    // m/s² when the throttle opposes motion
    float rollingDeceleration = 2.0f;  // m/s² with no throttle or nobody in control
    float steerRate = 70.0f;           // degrees a second at full lock once moving fast enough
    float fullSteerSpeed = 8.0f;       // km/h from which the full steer rate applies

    Ref<Transform> leftHandTarget;
    Ref<Transform> rightHandTarget;
    Ref<Transform> leftFootTarget;
    Ref<Transform> rightFootTarget;

    float speed() const { return speed_; }
    void SetSpeed(float kmh);
    void SetInput(glm::vec2 steerThrottle);
    void ClearInput() { override_.reset(); }
    // Someone rides it: an enabled, IK-active rider animation sits below the bike.
    bool HasRider() const;
    // Takes drive input this frame: enabled, active control and a rider.
    bool InControl() const;

    void OnDisable() override;
    void Update() override;
    // activeControl, controlsCanvas, joystick, useKeyboard, useGamepad, tuning values,
    // the grip targets, speed (km/h, read and set)
    static void describe(Fields& f);

private:
    float speed_ = 0.0f;  // km/h
    std::optional<glm::vec2> override_;
};

}  // namespace engine
