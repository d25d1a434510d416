/*
 * Moves a bike over the ground from throttle and steering input without physics forces. Each
 * Update decides whether a rider is in control, picks the input, changes the speed, turns the bike
 * and then moves it along its new flat heading. Speed is stored in km/h but worked on in m/s, so
 * it is converted on the way in and out.
 */
#include "engine/kits/BikeController.h"

#include <algorithm>
#include <cmath>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/kits/BikeRiderAnimation.h"
#include "engine/kits/CarController.h"
#include "engine/kits/Joystick.h"

namespace engine {

namespace {
// 36 km/h divided by this is 10 m/s.
constexpr float kKmhPerMs = 3.6f;
}

void BikeController::describe(Fields& f) {
    f.field("activeControl", &BikeController::activeControl);
    f.field("controlsCanvas", &BikeController::controlsCanvas);
    f.field("joystick", &BikeController::joystick);
    f.field("useKeyboard", &BikeController::useKeyboard);
    f.field("useGamepad", &BikeController::useGamepad);
    f.field("maxSpeed", &BikeController::maxSpeed);
    f.field("maxReverseSpeed", &BikeController::maxReverseSpeed);
    f.field("acceleration", &BikeController::acceleration);
    f.field("brakeDeceleration", &BikeController::brakeDeceleration);
    f.field("rollingDeceleration", &BikeController::rollingDeceleration);
    f.field("steerRate", &BikeController::steerRate);
    f.field("fullSteerSpeed", &BikeController::fullSteerSpeed);
    f.field("leftHandTarget", &BikeController::leftHandTarget);
    f.field("rightHandTarget", &BikeController::rightHandTarget);
    f.field("leftFootTarget", &BikeController::leftFootTarget);
    f.field("rightFootTarget", &BikeController::rightFootTarget);
    // Goes through SetSpeed, not the raw member, so its finite check applies.
    f.field("speed", &BikeController::speed, &BikeController::SetSpeed);
}

void BikeController::SetSpeed(float kmh) {
    if (!std::isfinite(kmh)) {
        Log::Errorf("BikeController on '{}': speed {} is not a number; ignored", gameObject().Path(), kmh);
        return;
    }
    // Not limited to maxSpeed here; Update clamps it once the throttle pushes the same way, and
    // otherwise it slows gradually.
    speed_ = kmh;
}

void BikeController::SetInput(glm::vec2 steerThrottle) {
    // Replaces the stick, keyboard and gamepad until ClearInput, even when it is zero, but still
    // needs a rider in control to count.
    override_ = glm::vec2(std::clamp(steerThrottle.x, -1.0f, 1.0f), std::clamp(steerThrottle.y, -1.0f, 1.0f));
}

bool BikeController::HasRider() const {
    for (const Ref<BikeRiderAnimation>& rider : gameObject().GetComponentsInChildren<BikeRiderAnimation>())
        if (rider->isActiveAndEnabled() && rider->ikActive) return true;
    return false;
}

bool BikeController::InControl() const { return isActiveAndEnabled() && activeControl && HasRider(); }

// A parked bike does not keep a speed it had when it was switched off.
void BikeController::OnDisable() { speed_ = 0.0f; }

void BikeController::Update() {
    const float dt = Time::deltaTime;
    if (dt <= 0.0f) return;
    // Without a rider the throttle stays shut: a bike left with its control flags on must
    // not ride off when the player walks away with the same keys.
    const bool control = activeControl && HasRider();
    // Not cleared when the rider leaves, so the camera can stay with the last bike.
    if (control) ridden = Ref<BikeController>(this);
    glm::vec2 in(0.0f);
    if (control) in = override_ ? *override_ : ReadDriveInput({joystick.TryGet(), useKeyboard, useGamepad});

    float v = speed_ / kKmhPerMs;  // m/s
    // Throttle accelerates from rest or along the current motion. Against the motion it brakes, so
    // reversing starts only after v reaches zero.
    if (in.y != 0.0f && (v == 0.0f || (in.y > 0.0f) == (v > 0.0f))) {
        v = std::clamp(v + in.y * acceleration * dt, -maxReverseSpeed / kKmhPerMs, maxSpeed / kKmhPerMs);
    } else {
        const float decel = (in.y != 0.0f ? brakeDeceleration : rollingDeceleration) * dt;
        // Stops exactly at zero instead of overshooting into the opposite direction, which would
        // make the bike jitter.
        v = std::abs(v) <= decel ? 0.0f : v - std::copysign(decel, v);
    }
    speed_ = v * kKmhPerMs;

    Transform& t = transform();
    // At 4 km/h with fullSteerSpeed 8 the factor is 0.5, so 70 degrees a second becomes 35. A
    // standing bike does not turn, and the 0.01 floor prevents division by zero.
    const float factor = std::clamp(std::abs(speed_) / std::max(0.01f, fullSteerSpeed), 0.0f, 1.0f);
    // The sign flips in reverse, so the bike's tail swings as a real vehicle's would.
    const float yaw = steerRate * in.x * factor * (v < 0.0f ? -1.0f : 1.0f) * dt;
    if (yaw != 0.0f) t.Rotate(glm::vec3(0.0f, yaw, 0.0f), true);
    if (v == 0.0f) return;
    // Read after the rotation, so this frame's move follows the new heading; dropping y keeps the
    // bike at its height.
    glm::vec3 forward = t.forward();
    forward.y = 0.0f;
    if (glm::length(forward) < 1e-6f) return;
    t.SetPosition(t.position() + glm::normalize(forward) * (v * dt));
}

}  // namespace engine
