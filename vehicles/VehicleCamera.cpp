#include "vehicles/VehicleCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

namespace CameraRelated {

namespace {

// Shortest signed turn from `from` to `to`, in degrees (-180..180].
float DeltaAngle(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// Critically damped approach of `current` to `target` (the usual game smooth-damp), turned into an
// angle version by aiming at the nearest equivalent of `target`.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    target = current + DeltaAngle(current, target);
    smoothTime = std::max(0.0001f, smoothTime);
    if (dt <= 0.0f) return current;
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float result = target + (change + temp) * exp;
    // Never overshoot the goal.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        velocity = 0.0f;
    }
    return result;
}

}  // namespace

void VehicleCamera::Start() { StartSequence(StartFraming()); }

engine::Sequence VehicleCamera::StartFraming() {
    co_await engine::Wait(2.0);
    // The play framing, whatever was set during the scene's first moments.
    Angle = 10.0f;
    distance = 7.0f;
    height = 2.5f;
}

void VehicleCamera::CamSwitch() {
    ++Switch;
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

float VehicleCamera::AdjustLineOfSight(const glm::vec3& from, const glm::vec3& direction) const {
    engine::RaycastHit hit;
    const float margin = std::max(wallMargin, 0.0f);
    if (distance > 0.0f && engine::Physics::Raycast(from, direction, hit, distance + margin, lineOfSightMask))
        return std::clamp(hit.distance - margin, 0.0f, distance);
    return std::max(distance, 0.0f);
}

void VehicleCamera::LateUpdate() {
    if (engine::Input::GetKeyDown(engine::Key::C)) CamSwitch();

    engine::Transform& own = transform();
    if (Switch > 0) {
        const auto index = static_cast<std::size_t>(Switch - 1);
        // The viewpoints may have been replaced by a shorter list, or one destroyed, since the switch.
        engine::Transform* view = index < cameraSwitchView.size() ? cameraSwitchView[index].TryGet() : nullptr;
        if (view) {
            own.SetPosition(view->position());
            const float t = std::clamp(5.0f * engine::Time::deltaTime, 0.0f, 1.0f);
            own.SetRotation(glm::normalize(glm::slerp(own.rotation(), view->rotation(), t)));
            return;
        }
        engine::Log::Errorf("CameraRelated::VehicleCamera on {}: viewpoint {} of cameraSwitchView is missing; "
                            "back to following",
                            gameObject().Path(), Switch - 1);
        Switch = 0;
    }

    engine::Transform* followed = target.TryGet();
    if (!followed) {
        if (!targetMissingLogged_)
            engine::Log::Errorf("CameraRelated::VehicleCamera on {}: target is not set", gameObject().Path());
        targetMissingLogged_ = true;
        return;
    }
    targetMissingLogged_ = false;

    // Smoothing from wherever the camera happened to face would show the scene's walls for the
    // first moments of a level, or after a switch to another character or car: start behind it.
    float heading = followed->eulerAngles().y;
    if (followed_.TryGet() == followed) {
        heading = SmoothDampAngle(own.eulerAngles().y, heading, yVelocity, smooth, engine::Time::deltaTime);
    } else {
        followed_ = followed;
        yVelocity = 0.0f;
    }
    Place(*followed, heading);
}

void VehicleCamera::Place(engine::Transform& followed, float heading) {
    engine::Transform& own = transform();
    own.SetEulerAngles({Angle, heading, 0.0f});
    const glm::vec3 back = own.rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    const float margin = std::max(wallMargin, 0.0f);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const float headLift = std::min(headHeight, height);
    const glm::vec3 head = followed.position() + up * headLift;
    // Under a low ceiling (below the stairs, say) the look-over point comes down to stay under it.
    float lift = height;
    engine::RaycastHit above;
    if (height > headLift && engine::Physics::Raycast(head, up, above, height - headLift + margin, lineOfSightMask))
        lift = std::max(headLift, headLift + above.distance - margin);
    const glm::vec3 lookOver = followed.position() + up * lift;
    float reach = AdjustLineOfSight(lookOver, back);
    // The look-over point sees over a wall or under a ceiling that still hides her: pull in until the
    // line from her head to the camera is clear too. Each pass lands nearer; a few are enough.
    for (int pass = 0; pass < 8 && reach > 0.0f; ++pass) {
        const glm::vec3 toCamera = lookOver + back * reach - head;
        const float length = glm::length(toCamera);
        engine::RaycastHit hit;
        if (length < 1e-4f ||
            !engine::Physics::Raycast(head, toCamera / length, hit, length + margin, lineOfSightMask))
            break;
        reach *= std::max(hit.distance - margin, 0.0f) / length;
    }
    own.SetPosition(lookOver + back * reach);
}

void VehicleCamera::SnapToTarget() {
    engine::Transform* followed = target.TryGet();
    if (!followed) {
        engine::Log::Errorf("CameraRelated::VehicleCamera on {}: SnapToTarget with no target", gameObject().Path());
        return;
    }
    followed_ = followed;
    yVelocity = 0.0f;
    Place(*followed, followed->eulerAngles().y);
}

void VehicleCamera::describe(engine::Fields& f) {
    f.field("target", &VehicleCamera::target);
    f.field("smooth", &VehicleCamera::smooth);
    f.field("distance", &VehicleCamera::distance);
    f.field("height", &VehicleCamera::height);
    f.field("Angle", &VehicleCamera::Angle);
    f.field("cameraSwitchView", &VehicleCamera::cameraSwitchView);
    f.field("lineOfSightMask", &VehicleCamera::lineOfSightMask);
    f.field("headHeight", &VehicleCamera::headHeight);
    f.field("wallMargin", &VehicleCamera::wallMargin);
    f.readOnly("yVelocity", &VehicleCamera::yVelocity);
    f.readOnly("Switch", &VehicleCamera::Switch);
    f.op("SnapToTarget", &VehicleCamera::SnapToTarget);
    f.op("CamSwitch", &VehicleCamera::CamSwitch);
    f.op("AdjustLineOfSight", &VehicleCamera::AdjustLineOfSight);  // answers the distance kept
}

}  // namespace CameraRelated
