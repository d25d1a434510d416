/*
 * Drives a car by rewriting its rigid body's velocity in each physics step. Input comes from code,
 * joystick, gamepad or keyboard; FixedUpdate splits the velocity into a part along the flat
 * heading and a part sideways, changes each, and writes them back with the vertical part
 * untouched. The speed along the heading is remembered between steps in along_, which SetSpeed and
 * OnEnable also set. Switching the component off starts a sequence that brakes the car, and
 * switching it on stops that sequence.
 */
#include "engine/kits/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/kits/Joystick.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
constexpr float kKmhPerMs = 3.6f;

// Limits each axis by itself, so full throttle with full steer stays (1, 1) and is not shortened
// to the unit circle.
glm::vec2 Clamped(glm::vec2 v) {
    return {std::clamp(v.x, -1.0f, 1.0f), std::clamp(v.y, -1.0f, 1.0f)};
}

// Heading with the slope taken out, at unit length. A car pointing straight up or down has no flat
// heading and gets +Z, which avoids dividing by zero.
glm::vec3 FlatForward(const Transform& t) {
    glm::vec3 f = t.forward();
    f.y = 0.0f;
    const float len = glm::length(f);
    return len > 1e-6f ? f / len : glm::vec3(0, 0, 1);
}
}  // namespace

glm::vec2 ReadDriveInput(const DriveInputSources& sources) {
    if (const Joystick* stick = sources.joystick) {
        // A hold wins even at (0, 0) and even on a disabled joystick, whereas a stick that is
        // merely at rest lets the later devices have their turn.
        if (auto held = stick->heldValue()) return Clamped(*held);
        if (stick->isActiveAndEnabled() && stick->axis() != glm::vec2(0.0f)) return Clamped(stick->axis());
    }
    if (sources.useGamepad) {
        const glm::vec2 pad = Input::LeftStick();
        if (glm::length(pad) > 0.15f) return Clamped(pad);
    }
    if (sources.useKeyboard) {
        // Opposite keys cancel out: W with S gives no throttle.
        glm::vec2 keys(0.0f);
        if (Input::GetKey(Key::W) || Input::GetKey(Key::UpArrow)) keys.y += 1.0f;
        if (Input::GetKey(Key::S) || Input::GetKey(Key::DownArrow)) keys.y -= 1.0f;
        if (Input::GetKey(Key::D) || Input::GetKey(Key::RightArrow)) keys.x += 1.0f;
        if (Input::GetKey(Key::A) || Input::GetKey(Key::LeftArrow)) keys.x -= 1.0f;
        return keys;
    }
    return glm::vec2(0.0f);
}

void CarController::describe(Fields& f) {
    f.field("rigidbody", &CarController::rigidbody);
    f.field("controlsCanvas", &CarController::controlsCanvas);
    f.field("joystick", &CarController::joystick);
    f.field("useKeyboard", &CarController::useKeyboard);
    f.field("useGamepad", &CarController::useGamepad);
    f.field("maxSpeed", &CarController::maxSpeed);
    f.field("maxReverseSpeed", &CarController::maxReverseSpeed);
    f.field("acceleration", &CarController::acceleration);
    f.field("brakeDeceleration", &CarController::brakeDeceleration);
    f.field("rollingDeceleration", &CarController::rollingDeceleration);
    f.field("steerRate", &CarController::steerRate);
    f.field("fullSteerSpeed", &CarController::fullSteerSpeed);
    f.field("grip", &CarController::grip);
    f.field("speed", &CarController::speed, &CarController::SetSpeed);
}

void CarController::Awake() {
    if (!rigidbody) rigidbody = GetComponent<Rigidbody>();
}

// Looks the body up again if Awake found none, so one added later is picked up. The flag limits
// the error to one log line per controller, since FixedUpdate asks in every step.
Rigidbody* CarController::Body() {
    if (!rigidbody) rigidbody = GetComponent<Rigidbody>();
    Rigidbody* body = rigidbody.TryGet();
    if (!body && !reportedMissingBody_) {
        reportedMissingBody_ = true;
        Log::Errorf("CarController on '{}' has no rigid body to drive", gameObject().Path());
    }
    return body;
}

float CarController::speed() const {
    const Rigidbody* body = rigidbody.TryGet();
    if (!body) return 0.0f;
    return glm::dot(body->velocity(), FlatForward(transform())) * kKmhPerMs;
}

void CarController::SetSpeed(float kmh) {
    Rigidbody* body = Body();
    if (!body) return;
    if (!std::isfinite(kmh)) {
        Log::Errorf("CarController on '{}': speed {} is not a number; ignored", gameObject().Path(), kmh);
        return;
    }
    // along_ must change together with the body, or the next FixedUpdate could see the difference
    // as a knock. The vertical speed is kept so that a falling car goes on falling.
    along_ = kmh / kKmhPerMs;
    glm::vec3 v = FlatForward(transform()) * along_;
    v.y = body->velocity().y;
    body->SetVelocity(v);
}

void CarController::SetInput(glm::vec2 steerThrottle) { override_ = Clamped(steerThrottle); }

void CarController::OnEnable() {
    // Stops BrakeToRest before the player takes over, then starts along_ from the car's real
    // speed, because it went stale while the component was off.
    StopAllSequences();
    const Rigidbody* body = rigidbody.TryGet();
    along_ = body ? glm::dot(body->velocity(), FlatForward(transform())) : 0.0f;
}

void CarController::OnDisable() {
    lastInput_ = glm::vec2(0.0f);
    // Sequences run on while the component is off, so the car rolls to a halt instead of
    // coasting on for ever once the driver has got out.
    if (gameObject().activeInHierarchy() && !gameObject().pendingDestroy && !pendingDestroy)
        StartSequence(BrakeToRest());
}

Sequence CarController::BrakeToRest() {
    // Ends when the car has stopped, the body is gone or the component is enabled again. This runs
    // per frame, so it uses deltaTime and not the fixed step.
    while (!enabled()) {
        Rigidbody* body = rigidbody.TryGet();
        if (!body) co_return;
        glm::vec3 v = body->velocity();
        glm::vec3 flat(v.x, 0.0f, v.z);
        const float len = glm::length(flat);
        const float drop = brakeDeceleration * Time::deltaTime;
        // Less speed is left than one frame of braking removes, so stop dead, spin about the
        // vertical included. Past this test len is above drop, which keeps the division below
        // valid.
        if (len <= drop) {
            body->SetVelocity({0.0f, v.y, 0.0f});
            glm::vec3 w = body->angularVelocity();
            body->SetAngularVelocity({w.x, 0.0f, w.z});
            co_return;
        }
        // Scales both parts alike to keep the direction: 5 m/s with a drop of 0.5 is multiplied by
        // 0.9.
        flat *= (len - drop) / len;
        body->SetVelocity({flat.x, v.y, flat.z});
        co_await NextFrame();
    }
}

void CarController::FixedUpdate() {
    Rigidbody* body = Body();
    if (!body) return;
    const float dt = Time::fixedDeltaTime;
    if (dt <= 0.0f) return;
    const glm::vec2 in =
        override_ ? *override_ : ReadDriveInput({joystick.TryGet(), useKeyboard, useGamepad});
    lastInput_ = in;

    const glm::vec3 forward = FlatForward(transform());
    // Up cross forward: a car facing +Z has +X on its right.
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), forward));
    const glm::vec3 v = body->velocity();
    const float measured = glm::dot(v, forward);  // m/s
    float side = glm::dot(v, right);
    // The body is a box sliding on the road, but a car rolls on wheels: the speed lost to
    // ground friction in one step (at most g·dt) is not taken from it. A bigger loss is a
    // knock (a wall, another car) and is kept.
    const float frictionSlack = glm::length(Physics::gravity()) * dt + 0.01f;
    // With gravity 9.81 and a step of 0.02 s the slack is about 0.21 m/s. If along_ is 10, a
    // measured 9.85 is ignored and 10 is kept, but a measured 9.5 replaces it.
    if (std::abs(measured - along_) > frictionSlack) along_ = measured;
    float along = along_;

    // Engine and brakes change the speed along the heading.
    const float throttle = in.y;
    // From rest either throttle sign accelerates. Throttle against the motion brakes to exactly 0
    // first, and only the next step starts the other way.
    if (throttle != 0.0f && (along == 0.0f || (throttle > 0.0f) == (along > 0.0f))) {
        along += throttle * acceleration * dt;
        along = std::clamp(along, -maxReverseSpeed / kKmhPerMs, maxSpeed / kKmhPerMs);
    } else {
        const float decel = (throttle != 0.0f ? brakeDeceleration : rollingDeceleration) * dt;
        // Stopping at 0 keeps a strong deceleration from pushing the car past rest into reverse.
        along = std::abs(along) <= decel ? 0.0f : along - std::copysign(decel, along);
    }
    along_ = along;
    // Tyres hold the car on its line.
    side *= std::max(0.0f, 1.0f - grip * dt);
    const glm::vec3 newV = forward * along + right * side + glm::vec3(0, v.y, 0);
    body->SetVelocity(newV);

    // A car turns only while it rolls, and backwards the other way round.
    const float speedFactor = std::clamp(std::abs(along * kKmhPerMs) / std::max(0.01f, fullSteerSpeed), 0.0f, 1.0f);
    const float yawRate = glm::radians(steerRate) * in.x * speedFactor * (along < 0.0f ? -1.0f : 1.0f);
    const glm::vec3 w = body->angularVelocity();
    body->SetAngularVelocity({w.x, yawRate, w.z});
    if (in != glm::vec2(0.0f)) body->WakeUp();
}

}  // namespace engine
