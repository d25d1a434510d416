#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Fields;
class GameObject;
class Joystick;
class Rigidbody;

// Drive input shared by the vehicle kits: x steers (-1 left .. 1 right), y is throttle
// (-1 reverse .. 1 forward). First that applies: a value set by code (SetInput), the
// joystick's console/test hold, the joystick's own axes while it is enabled, the
// gamepad's left stick, then WASD and the arrow keys.
struct DriveInputSources {
    const Joystick* joystick = nullptr;
    bool useKeyboard = true;
    bool useGamepad = true;
};
glm::vec2 ReadDriveInput(const DriveInputSources& sources);

// The car-physics kit's car: a Bullet rigid body pushed by forces along its heading,
// held on its line by sideways grip and turned about the vertical axis by the steering.
// While enabled the player drives it; when disabled it brakes to rest by itself.
// The body slides on its collider, so speed lost to ground friction within a step is given
// back (the wheels roll); a bigger loss, such as a wall, is kept.
//
// `speed` is the signed speed along the car's heading in km/h (negative when reversing).
// Freeze the rigid body's X and Z rotation in the scene so that it cannot roll over.
class CarController : public Behaviour {
public:
    Ref<Rigidbody> rigidbody;          // the car's body; its own object's when left empty
    Ref<GameObject> controlsCanvas;    // the driving-controls canvas; the game shows and hides it
    Ref<Joystick> joystick;            // optional on-screen stick read as drive input
    bool useKeyboard = true;
    bool useGamepad = true;

    float maxSpeed = 60.0f;            // km/h forward
    float maxReverseSpeed = 15.0f;     // km/h backward
    float acceleration = 6.0f;         // m/s² at full throttle
    float brakeDeceleration = 10.0f;   // m/s² when throttle opposes motion and when disabled
    float rollingDeceleration = 1.5f;  // m/s² with no throttle
    float steerRate = 60.0f;           // degrees a second at full lock once moving fast enough
    float fullSteerSpeed = 10.0f;      // km/h from which the full steer rate applies
    float grip = 8.0f;                 // per second: how fast sideways sliding is taken away

    float speed() const;               // km/h along the heading
    // Sets the velocity along the heading (km/h); tests and scripted scenes.
    void SetSpeed(float kmh);
    // Drive input set by code; overrides every device until ClearInput.
    void SetInput(glm::vec2 steerThrottle);
    void ClearInput() { override_.reset(); }
    glm::vec2 lastInput() const { return lastInput_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    // rigidbody, controlsCanvas, joystick, useKeyboard, useGamepad, the tuning values,
    // speed (km/h, read and set)
    static void describe(Fields& f);

private:
    Rigidbody* Body();
    Sequence BrakeToRest();

    std::optional<glm::vec2> override_;
    glm::vec2 lastInput_{0.0f};
    float along_ = 0.0f;  // m/s along the heading, as the wheels drive it
    bool reportedMissingBody_ = false;
};

}  // namespace engine
