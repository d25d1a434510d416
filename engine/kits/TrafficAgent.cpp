#include "engine/kits/TrafficAgent.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/kits/TrafficPath.h"

namespace engine {

void TrafficAgent::describe(Fields& f) {
    f.field("path", &TrafficAgent::path);
    f.field("startPoint", &TrafficAgent::startPoint);
    f.field("speed", &TrafficAgent::speed);
    f.field("turnSpeed", &TrafficAgent::turnSpeed);
    f.field("sensorDistance", &TrafficAgent::sensorDistance);
    f.field("sensorWidth", &TrafficAgent::sensorWidth);
    f.field("sensorHeight", &TrafficAgent::sensorHeight);
    f.field("sensorTags", &TrafficAgent::sensorTags);
    f.field("animator", &TrafficAgent::animator);
    f.field("speedParameter", &TrafficAgent::speedParameter);
    f.readOnly("isStopped", &TrafficAgent::isStopped);
    f.readOnly("targetPoint", &TrafficAgent::targetPoint);
}

bool TrafficAgent::UsablePath() {
    const TrafficPath* p = path.TryGet();
    const int count = p ? p->pointCount() : 0;
    if (count >= 2) return true;
    if (!reported_) {
        reported_ = true;
        if (!p)
            Log::Errorf("TrafficAgent on '{}' has no path to follow", gameObject().Path());
        else
            Log::Errorf("TrafficAgent on '{}': path '{}' has {} waypoints, needs at least 2", gameObject().Path(),
                        p->gameObject().Path(), count);
    }
    return false;
}

void TrafficAgent::Start() {
    if (!UsablePath()) return;
    const int count = path->pointCount();
    if (startPoint < 0 || startPoint >= count) {
        Log::Errorf("TrafficAgent on '{}': start point {} is not a waypoint of its path (0..{}); 0 is used",
                    gameObject().Path(), startPoint, count - 1);
        target_ = 0;
    } else {
        target_ = startPoint;
    }
}

namespace {

struct TaggedObjects {
    std::string tag;
    std::vector<Ref<GameObject>> objects;
};

// Every agent of a crowd asks for the same tags each frame; one scene walk per tag and frame serves
// them all. Entries are re-checked on use, so an object gone or switched off since is passed over.
// A crowd senses one or two tags, so a short list is looked through (a deque: a list handed out stays
// where it is when another tag is added).
const std::vector<Ref<GameObject>>& TaggedThisFrame(const std::string& tag) {
    static std::int64_t frame = -1;
    static std::uint64_t resets = 0;
    static std::deque<TaggedObjects> found;
    if (frame != Time::frameCount || resets != Time::resets) {
        found.clear();
        frame = Time::frameCount;
        resets = Time::resets;
    }
    for (const TaggedObjects& entry : found)
        if (entry.tag == tag) return entry.objects;
    found.push_back({tag, GameObject::FindGameObjectsWithTag(tag)});
    return found.back().objects;
}

}  // namespace

bool TrafficAgent::SensesBlocker() const {
    const Transform& self = transform();
    const glm::vec3 at = self.position();
    // Nothing farther off than the box's far corner can be in it (turning keeps lengths, to rounding,
    // for which the sixteenth to spare is plenty): most of the crowd is far from the player, and for
    // them the turn into the agent's frame is skipped.
    const float reach2 = 1.0625f * (sensorDistance * sensorDistance + 0.25f * sensorWidth * sensorWidth +
                                    sensorHeight * sensorHeight);
    std::optional<glm::quat> toLocal;  // as Transform::InverseTransformDirection turns, taken once
    for (const std::string& tag : sensorTags) {
        for (const Ref<GameObject>& other : TaggedThisFrame(tag)) {
            const GameObject* o = other.TryGet();
            if (!o || o == &gameObject() || !o->activeInHierarchy()) continue;
            const glm::vec3 offset = o->transform().position() - at;
            if (glm::dot(offset, offset) > reach2) continue;
            if (!toLocal) toLocal = glm::inverse(self.rotation());
            const glm::vec3 local = *toLocal * offset;
            // Unscaled local offsets: the sensor is measured in world units whatever the model's scale.
            if (local.z > 0.0f && local.z <= sensorDistance && std::abs(local.x) <= 0.5f * sensorWidth &&
                std::abs(local.y) <= sensorHeight)
                return true;
        }
    }
    return false;
}

void TrafficAgent::SetAnimatorSpeed(float value) {
    if (speedParameter.empty()) return;
    if (Animator* a = animator.TryGet()) a->SetFloat(speedParameter, value);
}

void TrafficAgent::Advance() {
    const int count = path->pointCount();
    if (path->loop) {
        target_ = (target_ + 1) % count;
        return;
    }
    if (target_ + direction_ < 0 || target_ + direction_ >= count) direction_ = -direction_;
    target_ += direction_;
}

void TrafficAgent::Update() {
    if (!UsablePath()) return;
    const float dt = Time::deltaTime;
    stopped_ = SensesBlocker();
    if (stopped_ || dt <= 0.0f) {
        SetAnimatorSpeed(0.0f);
        return;
    }
    Transform& t = transform();
    if (target_ >= path->pointCount()) target_ = 0;  // the path lost points since
    float budget = std::max(0.0f, speed) * dt;
    glm::vec3 pos = t.position();
    // Several waypoints can be passed in one long frame.
    for (int guard = 0; guard < path->pointCount() && budget > 0.0f; ++guard) {
        glm::vec3 to = path->Point(target_) - pos;
        to.y = 0.0f;
        const float dist = glm::length(to);
        if (dist <= 1e-4f) {  // on the point: head for the next
            Advance();
            continue;
        }
        const glm::vec3 dir = to / dist;
        const glm::quat wanted = glm::quatLookAt(-dir, glm::vec3(0, 1, 0));
        const glm::quat now = t.rotation();
        const float angle = glm::degrees(std::acos(std::clamp(std::abs(glm::dot(now, wanted)), 0.0f, 1.0f)) * 2.0f);
        const float maxTurn = std::max(0.0f, turnSpeed) * dt;
        t.SetRotation(angle <= maxTurn || angle < 1e-3f ? wanted : glm::slerp(now, wanted, maxTurn / angle));
        const float step = std::min(budget, dist);
        pos += dir * step;
        budget -= step;
        if (step >= dist) Advance();
    }
    t.SetPosition(pos);
    SetAnimatorSpeed(speed);
}

}  // namespace engine
