#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Engine.h"
#include "engine/render/Gl.h"
#include "engine/render/Shapes.h"

namespace engine {

class Animator;
class Camera;
class Light;
class MeshRenderer;
class Transform;
class RenderContext;
class RenderTexture;

// A framebuffer being drawn: the screen's (window or headless) or a render texture's.
struct RenderTargetInfo {
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
};

// Counters of the last finished frame, for the debug overlay (F3) and the benchmarks.
struct RenderStats {
    int drawCalls = 0;     // glDraw* calls, shadow and overlay passes included
    int cameras = 0;       // camera passes drawn
    int meshes = 0;        // shape parts drawn in camera passes (a capsule counts three)
    int shadowCasters = 0; // shape parts drawn into shadow maps
    int lineSegments = 0;
    int particles = 0;
    int figures = 0;       // characters posed from their animators in camera passes
    float frameTimeMs = 0.0f;         // real time between the last two frames
    float averageFrameTimeMs = 0.0f;  // smoothed over about a second
};

// Draws the scenes with OpenGL 3.3 core: every enabled camera into its target, shapes lit by the
// scene's directional light with a shadow map, lines, point-sprite particles, then the overlay
// passes (the UI) and the fade, and presents the frame. Built on a render context (window or
// headless); with none it draws nothing, says so once, and everything else goes on.
class Renderer : public EngineSystem {
public:
    // `whyNoContext` is said (once) when `context` is none.
    Renderer(Engine& engine, std::shared_ptr<RenderContext> context, std::string whyNoContext = "no OpenGL context");
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // True when it draws (it has a working GL context).
    bool drawing() const { return ready_; }
    RenderContext* context() const { return context_.get(); }

    // The screen's size in pixels: the window's drawable, the headless framebuffer, or (with no
    // drawing) the size it was told.
    glm::ivec2 screenSize() const;
    void SetScreenSize(glm::ivec2 size);  // only for runs without drawing; a context knows its own size

    // The frame: off-screen cameras, the screen's cameras, overlays, the fade; then presents.
    void Render() override;
    // One camera into its target texture (or the screen) now.
    void RenderCamera(Camera& camera);
    // The screen's picture (its cameras, overlays and fade) drawn into a render texture instead:
    // screenshots at any size. False when nothing can be drawn.
    bool RenderScreenTo(RenderTexture& target);

    // Extra drawing after the screen's cameras and before the fade, in rising `order` (the UI
    // uses this). The pass gets the target being drawn; depth testing is off and alpha
    // blending on when it is called. Returns an id for RemoveOverlayPass.
    using OverlayPass = std::function<void(const RenderTargetInfo& target)>;
    int AddOverlayPass(int order, OverlayPass pass);
    void RemoveOverlayPass(int id);

    // A colour laid over the whole picture, last: alpha 0 shows the game, 1 a plain colour
    // (black screens and fades).
    Color fadeColor{0.0f, 0.0f, 0.0f, 0.0f};
    // The debug overlay (toggled with F3): frame time and draw counters.
    bool debugOverlay = false;
    // Shadow map size in texels (256..4096), read when the first shadow is drawn.
    int shadowResolution = 1024;
    // Round shapes smaller than this on screen (radius in pixels) are drawn with coarse meshes.
    float fineDetailPixels = 20.0f;

    const RenderStats& stats() const { return stats_; }

    // For RenderTexture: RGBA8 rows from the top down. False when nothing can be read.
    bool ReadFramebuffer(GLuint framebuffer, int width, int height, std::uint8_t* out);
    void ReleaseTexture(RenderTexture& texture);

private:
    struct Instance {  // one shape part as the vertex shader reads it
        float model[16];
        float normal[9];
        float color[4];
    };
    struct Part {  // one shape part of this camera pass
        Instance instance;
        glm::vec3 centre;
        float radius;
        glm::vec3 extent;  // half the size of its box along the world's axes
        ShapeMesh mesh;
        bool transparent;
        bool casts;
    };
    struct DrawItem {
        float distance;
        std::uint32_t part;
        std::uint32_t slot;  // which GPU mesh: kind and level of detail
    };
    struct MeshGpu {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
    };
    struct LitProgram {
        GLuint id = 0;
        GLint viewProj = -1, shadowViewProj = -1, shadowOffset = -1, lit = -1, lightDir = -1, lightColor = -1,
              ambient = -1, shadowStrength = -1, shadowMap = -1;
    };
    struct SimpleProgram {
        GLuint id = 0;
        GLint viewProj = -1, color = -1, pixelsPerUnit = -1, maxSize = -1;
    };
    struct Overlay {
        int id;
        int order;
        OverlayPass pass;
        bool removed = false;  // taken out while the passes were running; erased after them
    };

    bool Initialise();
    void ReleaseGpu();
    bool PrepareTarget(RenderTexture& texture);
    void DrawScreen(const RenderTargetInfo& target);
    void DrawCamera(Camera& camera, const RenderTargetInfo& target);
    void CollectParts(const Camera& camera);
    void AddShapeParts(Shape shape, const glm::mat4& world, const glm::vec3& size, const glm::vec4& color,
                       bool castShadows);
    void PoseFigures(const Camera& camera);
    void PoseFigure(Transform& root, const Animator& animator, const MeshRenderer& body);
    void PlacePosed(Transform& part, const glm::mat4& delta);
    void AddLimb(const glm::mat4& rootWorld, const glm::vec3& from, const glm::vec3& to, float thickness,
                 const glm::vec4& color);
    bool EnsureShadowMap();
    bool ComputeShadow(const Camera& camera, const Light& light, float aspect, const glm::mat4& viewProj);
    void DrawShadowMap();
    void DrawBatches(const std::vector<DrawItem>& items, std::size_t uploadOffset, GLuint buffer);
    void UploadInstances(GLuint buffer, std::size_t& capacity, const std::vector<Instance>& data);
    void DrawLines(const Camera& camera, const glm::mat4& viewProj);
    void DrawParticles(const Camera& camera, const glm::mat4& viewProj, const glm::mat4& projection, int viewportHeight);
    void DrawOverlays(const RenderTargetInfo& target);
    void PointInstances(GLuint buffer, std::size_t first);
    void InsertOverlay(Overlay overlay);
    void SortCameras();
    const Light* SceneLight() const;
    bool OwnedHere(const Component& c) const;
    void SayNoDrawing();
    void CountFrameTime();

    Engine& engine_;
    std::shared_ptr<RenderContext> context_;
    std::string whyNoContext_;
    bool ready_ = false;
    bool saidNoDrawing_ = false;
    glm::ivec2 nominalScreen_{1280, 720};
    std::shared_ptr<const int> life_;  // render textures watch it to know their GPU names are valid

    std::array<MeshGpu, static_cast<std::size_t>(ShapeMesh::Count) * kShapeDetailLevels> meshes_{};
    LitProgram lit_, litShadowed_;  // the shapes without and with the shadow lookup
    SimpleProgram shadowDepth_, lines_, points_, overlay_;
    GLuint instanceBuffer_ = 0, shadowInstanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0, shadowInstanceCapacity_ = 0;
    GLuint lineVao_ = 0, lineBuffer_ = 0, pointVao_ = 0, pointBuffer_ = 0, emptyVao_ = 0;
    std::size_t lineCapacity_ = 0, pointCapacity_ = 0;
    GLuint shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowSize_ = 0;
    float maxPointSize_ = 64.0f;

    // Per pass scratch, kept to avoid allocating every frame.
    std::vector<Camera*> cameras_;
    std::vector<Part> parts_;
    std::vector<DrawItem> opaque_, transparent_, casters_;
    std::vector<Instance> upload_, shadowUpload_;
    std::vector<float> lineVertices_, pointVertices_;
    std::vector<std::uint8_t> rowScratch_;
    std::vector<Overlay> overlays_, addedOverlays_;
    int nextOverlayId_ = 1;
    bool runningOverlays_ = false;

    std::uint64_t posePass_ = 0;  // numbers the camera passes, for MeshRenderer::posedPass_

    // Shadow of the current camera pass.
    bool shadowOn_ = false;
    glm::mat4 shadowViewProj_{1.0f};      // for lookups: the whole map
    glm::mat4 shadowDrawViewProj_{1.0f};  // for drawing: the part in use, its lower left
    glm::ivec2 shadowViewport_{0};        // texels of that part
    std::vector<glm::vec3> shadowRegion_;
    float shadowTexelWorld_ = 0.0f;

    RenderStats stats_, counting_;
    std::chrono::steady_clock::time_point lastFrame_{};
    bool haveLastFrame_ = false;
};

}  // namespace engine
