/*
 * Keeps the enabled cameras in a shared list, picks the main one, and turns a camera's fields into
 * a pixel rectangle, matrices and point conversions. The rectangle's aspect feeds the projection,
 * which the conversions combine with the view matrix. Viewport y grows upwards and screen y
 * downwards, so going to or from the screen flips y against the target's full height. Unusable
 * lens settings are replaced as they are read, leaving the fields as they were set.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace engine {

// Covers a camera freed without OnDisable, whose pointer would otherwise dangle in the list that
// All() returns.
Camera::~Camera() { RenderList<Camera>::Remove(*this); }
void Camera::OnEnable() { RenderList<Camera>::Add(*this); }
void Camera::OnDisable() { RenderList<Camera>::Remove(*this); }
const std::vector<Camera*>& Camera::All() { return RenderList<Camera>::Items(); }

// A tagged camera in the active scene wins at once; failing that, the first tagged one in another
// scene of the current engine. Without a current engine the first tagged camera in the list is
// taken, and with no match the Ref is empty.
Ref<Camera> Camera::main() {
    Engine* engine = Engine::Current();
    Camera* best = nullptr;
    for (Camera* c : All()) {
        if (!c->CompareTag("MainCamera")) continue;
        if (engine && &c->gameObject().scene().engine() != engine) continue;
        const bool active = engine && &c->gameObject().scene() == &engine->activeScene();
        if (active) return Ref<Camera>(c);
        if (!best) best = c;
    }
    return Ref<Camera>(best);
}

void Camera::Render() {
    Renderer* renderer = gameObject().scene().engine().GetSystem<Renderer>();
    if (!renderer) {
        // Only a run that chose to draw nothing (headless play, tests) has no renderer: the picture stays
        // blank by that choice, which is worth a note but is no failure.
        static bool said = false;
        if (!said) Log::Warningf("Camera '{}' can't render: the engine has no renderer", gameObject().Path());
        said = true;
        return;
    }
    renderer->RenderCamera(*this);
}

glm::ivec2 Camera::TargetSize() const {
    if (targetTexture) return {targetTexture->width(), targetTexture->height()};
    if (Renderer* r = gameObject().scene().engine().GetSystem<Renderer>()) return r->screenSize();
    return {1280, 720};
}

glm::ivec4 Camera::PixelRectFor(glm::ivec2 targetSize) const {
    const glm::vec2 size(glm::max(targetSize, glm::ivec2(0)));
    glm::vec4 r = rect;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(r[i])) r[i] = i < 2 ? 0.0f : 1.0f;
    // Parts of the rectangle outside the target are cut off, as viewports are.
    const float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    // Clamps the far edge, not the size: x = -0.5 with width 1 covers 0 to 0.5 of the target.
    const float x1 = std::clamp(r.x + r.z, 0.0f, 1.0f), y1 = std::clamp(r.y + r.w, 0.0f, 1.0f);
    const int px = static_cast<int>(std::lround(x0 * size.x)), py = static_cast<int>(std::lround(y0 * size.y));
    // Rounding edges and subtracting keeps neighbours flush: on a target 5 wide, two halves share
    // the edge 2.5, rounded to 3, and get 3 and 2 pixels; rounding each width would give 3 and 3.
    const int pw = static_cast<int>(std::lround(x1 * size.x)) - px;
    const int ph = static_cast<int>(std::lround(y1 * size.y)) - py;
    return {px, py, std::max(pw, 0), std::max(ph, 0)};
}

float Camera::aspect() const {
    const glm::ivec4 r = PixelRect();
    return r.w > 0 && r.z > 0 ? static_cast<float>(r.z) / static_cast<float>(r.w) : 1.0f;
}

float Camera::SafeNear() const {
    return std::isfinite(nearClipPlane) && nearClipPlane > 1e-3f ? nearClipPlane : 1e-3f;
}
float Camera::SafeFar() const {
    const float n = SafeNear();
    return std::isfinite(farClipPlane) && farClipPlane > n * 1.001f ? farClipPlane : n * 1000.0f;
}
float Camera::SafeFieldOfView() const {
    return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    // The camera's own frame without scale: a scaled camera object must not squash the picture.
    const Transform& t = transform();
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix(float aspectRatio) const {
    if (!std::isfinite(aspectRatio) || aspectRatio <= 0.0f) aspectRatio = 1.0f;
    // This variant looks along +z and maps depth to -1..1, the range ScreenPointToRay unprojects
    // from.
    return glm::perspectiveLH_NO(glm::radians(SafeFieldOfView()), aspectRatio, SafeNear(), SafeFar());
}

glm::mat4 Camera::projectionMatrix() const { return ProjectionMatrix(aspect()); }

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix() * view;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // z is the distance along the viewing axis, not a depth value. It is negative behind the
    // camera, where dividing by a negative w mirrors x and y, so check z before using them.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    const glm::ivec4 r = PixelRect();
    const float screenHeight = static_cast<float>(TargetSize().y);
    const float x = static_cast<float>(r.x) + v.x * static_cast<float>(r.z);
    const float yUp = static_cast<float>(r.y) + v.y * static_cast<float>(r.w);
    // With a full rectangle on a target 720 high, viewport y 0.25 is 180 from the bottom and
    // becomes screen y 540.
    return {x, screenHeight - yUp, v.z};
}

CameraRay Camera::ScreenPointToRay(const glm::vec2& screen) const {
    const glm::ivec4 r = PixelRect();
    const float screenHeight = static_cast<float>(TargetSize().y);
    const float vx = r.z > 0 ? (screen.x - static_cast<float>(r.x)) / static_cast<float>(r.z) : 0.5f;
    const float vy = r.w > 0 ? (screenHeight - screen.y - static_cast<float>(r.y)) / static_cast<float>(r.w) : 0.5f;
    const glm::mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
    // Unprojects the same point on the near and far planes; the inverse leaves w other than 1,
    // hence the divisions below. The ray therefore starts on the near plane, not at the camera's
    // position.
    glm::vec4 nearPoint = inv * glm::vec4(vx * 2.0f - 1.0f, vy * 2.0f - 1.0f, -1.0f, 1.0f);
    glm::vec4 farPoint = inv * glm::vec4(vx * 2.0f - 1.0f, vy * 2.0f - 1.0f, 1.0f, 1.0f);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    CameraRay ray;
    ray.origin = glm::vec3(nearPoint);
    const glm::vec3 d = glm::vec3(farPoint) - ray.origin;
    const float len = glm::length(d);
    ray.direction = len > 1e-12f ? d / len : transform().forward();
    return ray;
}

void Camera::describe(Fields& f) {
    f.field("fieldOfView", &Camera::fieldOfView);
    f.field("nearClipPlane", &Camera::nearClipPlane);
    f.field("farClipPlane", &Camera::farClipPlane);
    f.field("rect", &Camera::rect);
    f.field("clearFlags", &Camera::clearFlags);
    f.field("backgroundColor", &Camera::backgroundColor);
    f.field("depth", &Camera::depth);
    f.field("cullingMask", &Camera::cullingMask);
    f.op("Render", &Camera::Render);
}

}  // namespace engine
