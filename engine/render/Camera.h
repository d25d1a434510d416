#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Fields;
class RenderTexture;

// What a camera clears before it draws: everything to its background colour, only the depth (it
// draws over the cameras before it), or nothing.
enum class CameraClearFlags { SolidColor, Depth, Nothing };

template <class E>
struct EnumNames;
template <>
struct EnumNames<CameraClearFlags> {
    static constexpr std::pair<CameraClearFlags, const char*> values[] = {
        {CameraClearFlags::SolidColor, "SolidColor"},
        {CameraClearFlags::Depth, "Depth"},
        {CameraClearFlags::Nothing, "Nothing"},
    };
};

struct CameraRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

// Looks along its object's forward (+Z) axis with +Y up and +X to the right, so a camera that
// LookAt()s a point sees it in the middle. Draws into the screen, or into `targetTexture` when
// one is set. Cameras draw in order of `depth` (off-screen targets before the screen); a higher
// depth draws over a lower one.
class Camera : public Behaviour {
public:
    Camera() { receivesUpdates_ = false; }
    ~Camera() override;

    float fieldOfView = 60.0f;          // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // viewport x, y, width, height in 0..1, from the bottom left
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    std::shared_ptr<RenderTexture> targetTexture;  // none: the screen
    float depth = 0.0f;
    std::uint32_t cullingMask = 0xffffffffu;  // layers drawn: bit n for layer n

    void OnEnable() override;
    void OnDisable() override;

    // Draws this camera now into its target (the selfie capture does this). Does nothing, after
    // saying so once, when the engine has no renderer; draws nothing when drawing is off.
    void Render();

    // Size in pixels of what it draws into: its target texture, else the screen.
    glm::ivec2 TargetSize() const;
    // Its viewport in pixels within that target: x, y from the bottom left, width, height.
    glm::ivec4 PixelRect() const { return PixelRectFor(TargetSize()); }
    // The same within a target of the given size (a screenshot may be larger than the window).
    glm::ivec4 PixelRectFor(glm::ivec2 targetSize) const;
    float aspect() const;

    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 projectionMatrix() const;  // for aspect()
    glm::mat4 ProjectionMatrix(float aspect) const;
    // The clip planes and field of view as drawn: out-of-range values made usable.
    float SafeNear() const;
    float SafeFar() const;
    float SafeFieldOfView() const;

    // A world point in viewport units: x, y in 0..1 from the bottom left of the viewport, z the
    // distance in front of the camera (negative behind it).
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    // A world point in screen pixels as the input reports them (origin top left, y down), z the
    // distance in front of the camera.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The ray from the camera through a screen pixel (top-left origin, y down).
    CameraRay ScreenPointToRay(const glm::vec2& screen) const;

    // The first enabled camera tagged "MainCamera" (in the active scene first); none if there is none.
    static Ref<Camera> main();
    static const std::vector<Camera*>& All();
    static void describe(Fields& f);
};

}  // namespace engine
