#include "engine/render/Renderer.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/FigurePose.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/RenderContext.h"

namespace engine {

namespace {

// ---- shaders ----

// Attribute slots shared by the shape programs: the mesh, then the per-instance data.
constexpr GLuint kPosition = 0, kNormal = 1, kModel = 2, kNormalMatrix = 6, kColor = 9;
// How far above the lowest top in the scene a shape may top out and still count as ground that
// shades nothing (roads and pavements lie a centimetre or two above the ground box).
constexpr float kGroundSlack = 0.05f;
// How far below that top a taller shape may reach and still count as standing on the ground (sunk
// in a little, as posts and walls are); what reaches deeper could be shaded by a low slab beside it.
constexpr float kGroundSink = 0.5f;

// Lighting is worked out at the corners (the shapes are smooth or flat, so it looks the same)
// and only the shadow is looked up per pixel: a software rasteriser pays for every pixel.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in mat3 iNormal;
layout(location = 9) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uShadowViewProj;
uniform float uShadowOffset;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
out vec4 vBase;   // ambient light and the part of the sun that shadows do not take away; alpha
out vec3 vSun;    // the rest of the sun, where nothing shadows it
out vec3 vShadow;
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vec3 n = iNormal * aNormal;
    float len = length(n);
    n = len > 1e-8 ? n / len : vec3(0.0, 1.0, 0.0);
    if (uLit == 1) {
        vec3 sun = uLightColor * max(dot(n, -uLightDir), 0.0);
        vBase = vec4(iColor.rgb * (uAmbient + sun * (1.0 - uShadowStrength)), iColor.a);
        vSun = iColor.rgb * sun * uShadowStrength;
    } else {
        vBase = iColor;
        vSun = vec3(0.0);
    }
    // Looked up a little off the surface so that it does not shadow itself.
    vShadow = (uShadowViewProj * vec4(world.xyz + n * uShadowOffset, 1.0)).xyz * 0.5 + 0.5;
    gl_Position = uViewProj * world;
}
)";

// Built twice, with SHADOWS 1 and 0: a software rasteriser runs both sides of a branch for every
// pixel, so a pass without a shadow map must not carry the lookup.
const char* const kLitFragment = R"(
in vec4 vBase;
in vec3 vSun;
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
out vec4 oColor;
void main() {
    float light = 1.0;
#if SHADOWS
    // One filtered lookup compares four texels; outside the map it is all sun.
    vec2 inside = step(vec2(0.0), vShadow.xy) * step(vShadow.xy, vec2(1.0));
    float lit = texture(uShadowMap, vec3(vShadow.xy, min(vShadow.z - 0.0015, 1.0)));
    light = mix(1.0, lit, inside.x * inside.y);
#endif
    oColor = vec4(vBase.rgb + vSun * light, vBase.a);
}
)";

const char* const kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 iModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (iModel * vec4(aPosition, 1.0)); }
)";

const char* const kShadowFragment = R"(#version 330 core
void main() {}
)";

const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

const char* const kPointVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aSize;
uniform mat4 uViewProj;
uniform float uPixelsPerUnit;
uniform float uMaxSize;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
    gl_PointSize = clamp(aSize * uPixelsPerUnit / max(gl_Position.w, 1e-3), 1.0, uMaxSize);
}
)";

const char* const kPointFragment = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() {
    vec2 d = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(d, d);
    if (r2 > 1.0) discard;
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - r2 * r2));
}
)";

const char* const kOverlayVertex = R"(#version 330 core
void main() {
    // One triangle covering the screen.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kOverlayFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = uColor; }
)";

// `prefix` goes before the source: the version line and defines of a source that has none.
GLuint CompileShader(GLenum kind, const char* source, const char* name, const char* prefix) {
    const char* const parts[2] = {prefix, source};
    GLuint shader = gl::CreateShader(kind);
    gl::ShaderSource(shader, 2, parts, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        Log::Errorf("Shader '{}' ({}) did not compile: {}", name, kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                    log);
        gl::DeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(const char* name, const char* vertex, const char* fragment, const char* fragmentPrefix = "") {
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, name, "");
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, name, fragmentPrefix);
    if (!vs || !fs) {
        if (vs) gl::DeleteShader(vs);
        if (fs) gl::DeleteShader(fs);
        return 0;
    }
    GLuint program = gl::CreateProgram();
    gl::AttachShader(program, vs);
    gl::AttachShader(program, fs);
    gl::LinkProgram(program);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        Log::Errorf("Shader program '{}' did not link: {}", name, log);
        gl::DeleteProgram(program);
        return 0;
    }
    return program;
}

// The screen's depth buffer carries stencil bits (nothing draws with them). Clearing both at once
// is one plain store per pixel; depth alone makes the rasteriser keep every stencil byte.
constexpr GLbitfield kDepthClear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

void* Offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }

std::uint32_t Slot(ShapeMesh mesh, int detail) {
    return static_cast<std::uint32_t>(mesh) * kShapeDetailLevels + static_cast<std::uint32_t>(detail);
}

// Conservative bounding sphere radius of the unit cube -0.5..0.5 under a matrix.
float BoundingRadius(const glm::mat4& m) {
    return 0.5f * (glm::length(glm::vec3(m[0])) + glm::length(glm::vec3(m[1])) + glm::length(glm::vec3(m[2])));
}

struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) {
        const glm::mat4 t = glm::transpose(m);
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (glm::vec4& p : planes) {
            const float len = glm::length(glm::vec3(p));
            if (len > 0.0f) p /= len;
        }
    }
    bool Sees(const glm::vec3& centre, float radius) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
    // Whether a sphere moved any distance along `dir` can enter: not when it starts outside a
    // plane and the move only takes it further out. (Planes one at a time: it may say yes for a
    // few spheres that miss, never no for one that enters.)
    bool SeesSwept(const glm::vec3& centre, float radius, const glm::vec3& dir) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius && glm::dot(glm::vec3(p), dir) <= 0.0f) return false;
        return true;
    }
};

// Half the size, along each world axis, of the box the unit cube -0.5..0.5 fills under a matrix.
glm::vec3 BoundingExtent(const glm::mat4& m) {
    return 0.5f * (glm::abs(glm::vec3(m[0])) + glm::abs(glm::vec3(m[1])) + glm::abs(glm::vec3(m[2])));
}

// The corners of a frustum's part between two distances: bit 0 right, bit 1 top, bit 2 far.
struct ViewSlice {
    std::array<glm::vec3, 8> corners;
};

// The corners of the part of `slice` inside the box lo..hi (none when they do not meet): each face
// of the slice cut down to the box, and the box's corners inside the slice.
void ClipSliceToBox(const ViewSlice& slice, glm::vec3 lo, glm::vec3 hi, std::vector<glm::vec3>& out) {
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                         {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    // A little room, so that rounding never drops a corner lying on a face.
    const glm::vec3 room = glm::vec3(0.01f) + (glm::abs(lo) + glm::abs(hi)) * 1e-5f;
    lo -= room;
    hi += room;
    std::vector<glm::vec3> polygon, clipped;
    for (const auto& face : kFaces) {
        polygon.clear();
        for (int i : face) polygon.push_back(slice.corners[static_cast<std::size_t>(i)]);
        for (int axis = 0; axis < 3 && !polygon.empty(); ++axis)
            for (float side : {1.0f, -1.0f}) {
                // Inside where (p[axis] - bound) * side >= 0.
                const float bound = side > 0.0f ? lo[axis] : hi[axis];
                clipped.clear();
                for (std::size_t i = 0; i < polygon.size(); ++i) {
                    const glm::vec3& a = polygon[i];
                    const glm::vec3& b = polygon[(i + 1) % polygon.size()];
                    const float da = (a[axis] - bound) * side, db = (b[axis] - bound) * side;
                    if (da >= 0.0f) clipped.push_back(a);
                    if ((da >= 0.0f) != (db >= 0.0f)) clipped.push_back(a + (b - a) * (da / (da - db)));
                }
                polygon.swap(clipped);
            }
        out.insert(out.end(), polygon.begin(), polygon.end());
    }
    glm::vec3 middle(0.0f);
    for (const glm::vec3& c : slice.corners) middle += c * 0.125f;
    std::array<glm::vec4, 6> planes;  // outward normals: inside where dot(n, p) + w <= 0
    for (std::size_t f = 0; f < 6; ++f) {
        const glm::vec3 a = slice.corners[static_cast<std::size_t>(kFaces[f][0])];
        // The diagonals: a face whose near edge shrinks to a point still has a normal.
        glm::vec3 n = glm::cross(slice.corners[static_cast<std::size_t>(kFaces[f][2])] - a,
                                 slice.corners[static_cast<std::size_t>(kFaces[f][3])] -
                                     slice.corners[static_cast<std::size_t>(kFaces[f][1])]);
        const float len = glm::length(n);
        n = len > 0.0f ? n / len : glm::vec3(0.0f);
        if (glm::dot(n, middle - a) > 0.0f) n = -n;
        planes[f] = glm::vec4(n, -glm::dot(n, a));
    }
    const float slack = 1e-4f * glm::length(slice.corners[7] - slice.corners[0]);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        bool inside = true;
        for (const glm::vec4& pl : planes) inside = inside && glm::dot(glm::vec3(pl), c) + pl.w <= slack;
        if (inside) out.push_back(c);
    }
}

bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

glm::vec4 SafeColor(const Color& color) {
    const glm::vec4 c = color.ToVec4();
    glm::vec4 out;
    for (int i = 0; i < 4; ++i) out[i] = std::isfinite(c[i]) ? std::clamp(c[i], 0.0f, 1.0f) : 0.0f;
    return out;
}

// Light colours may be brighter than 1 but never negative or broken.
glm::vec3 SafeLight(const Color& color, float scale) {
    const glm::vec3 c(color.r, color.g, color.b);
    const float k = std::isfinite(scale) ? std::max(scale, 0.0f) : 0.0f;
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = std::isfinite(c[i]) ? std::max(c[i], 0.0f) * k : 0.0f;
    return out;
}

}  // namespace

// ---- life ----

Renderer::Renderer(Engine& engine, std::shared_ptr<RenderContext> context, std::string whyNoContext)
    : engine_(engine), context_(std::move(context)), whyNoContext_(std::move(whyNoContext)) {
    life_ = std::make_shared<const int>(0);
    if (context_) {
        ready_ = Initialise();
        if (!ready_) {
            ReleaseGpu();
            whyNoContext_ = "the OpenGL context could not be set up for drawing";
        }
    }
    if (!ready_) SayNoDrawing();
}

Renderer::~Renderer() {
    if (ready_ && context_ && context_->MakeCurrent()) ReleaseGpu();
    life_.reset();  // render textures left alive now know their GPU names are gone
}

void Renderer::SayNoDrawing() {
    if (saidNoDrawing_) return;
    saidNoDrawing_ = true;
    Log::Warningf("Drawing is off ({}); the game runs without drawing", whyNoContext_);
}

bool Renderer::Initialise() {
    if (!context_->MakeCurrent() || !gl::Load(context_->procLoader())) return false;
    lit_.id = LinkProgram("lit shapes", kLitVertex, kLitFragment, "#version 330 core\n#define SHADOWS 0\n");
    litShadowed_.id = LinkProgram("lit shapes with shadows", kLitVertex, kLitFragment,
                                  "#version 330 core\n#define SHADOWS 1\n");
    shadowDepth_.id = LinkProgram("shadow depth", kShadowVertex, kShadowFragment);
    lines_.id = LinkProgram("lines", kLineVertex, kLineFragment);
    points_.id = LinkProgram("particles", kPointVertex, kPointFragment);
    overlay_.id = LinkProgram("overlay", kOverlayVertex, kOverlayFragment);
    if (!lit_.id || !litShadowed_.id || !shadowDepth_.id || !lines_.id || !points_.id || !overlay_.id) return false;

    auto at = [](GLuint program, const char* name) { return gl::GetUniformLocation(program, name); };
    for (LitProgram* lit : {&lit_, &litShadowed_}) {
        lit->viewProj = at(lit->id, "uViewProj");
        lit->shadowViewProj = at(lit->id, "uShadowViewProj");
        lit->shadowOffset = at(lit->id, "uShadowOffset");
        lit->lit = at(lit->id, "uLit");
        lit->lightDir = at(lit->id, "uLightDir");
        lit->lightColor = at(lit->id, "uLightColor");
        lit->ambient = at(lit->id, "uAmbient");
        lit->shadowStrength = at(lit->id, "uShadowStrength");
        lit->shadowMap = at(lit->id, "uShadowMap");
    }
    shadowDepth_.viewProj = at(shadowDepth_.id, "uViewProj");
    lines_.viewProj = at(lines_.id, "uViewProj");
    points_.viewProj = at(points_.id, "uViewProj");
    points_.pixelsPerUnit = at(points_.id, "uPixelsPerUnit");
    points_.maxSize = at(points_.id, "uMaxSize");
    overlay_.color = at(overlay_.id, "uColor");

    gl::GenBuffers(1, &instanceBuffer_);
    gl::GenBuffers(1, &shadowInstanceBuffer_);
    for (std::size_t m = 0; m < meshes_.size(); ++m) {
        const ShapeMeshData data = BuildShapeMesh(static_cast<ShapeMesh>(m / kShapeDetailLevels),
                                                  static_cast<int>(m % kShapeDetailLevels));
        MeshGpu& g = meshes_[m];
        gl::GenVertexArrays(1, &g.vao);
        gl::GenBuffers(1, &g.vertices);
        gl::GenBuffers(1, &g.indices);
        gl::BindVertexArray(g.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, g.vertices);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(ShapeVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
        gl::EnableVertexAttribArray(kPosition);
        gl::VertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex),
                                Offset(offsetof(ShapeVertex, position)));
        gl::EnableVertexAttribArray(kNormal);
        gl::VertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex),
                                Offset(offsetof(ShapeVertex, normal)));
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                       data.indices.data(), GL_STATIC_DRAW);
        g.indexCount = static_cast<GLsizei>(data.indices.size());
        for (GLuint a = kModel; a <= kColor; ++a) {
            gl::EnableVertexAttribArray(a);
            gl::VertexAttribDivisor(a, 1);
        }
    }
    gl::BindVertexArray(0);

    gl::GenVertexArrays(1, &lineVao_);
    gl::GenBuffers(1, &lineBuffer_);
    gl::BindVertexArray(lineVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), Offset(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), Offset(3 * sizeof(float)));

    gl::GenVertexArrays(1, &pointVao_);
    gl::GenBuffers(1, &pointBuffer_);
    gl::BindVertexArray(pointVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, pointBuffer_);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), Offset(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), Offset(3 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, 8 * sizeof(float), Offset(7 * sizeof(float)));

    gl::GenVertexArrays(1, &emptyVao_);
    gl::BindVertexArray(0);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);

    GLint range[2] = {1, 64};
    gl::GetIntegerv(GL_POINT_SIZE_RANGE, range);
    maxPointSize_ = static_cast<float>(std::max(range[1], 1));
    gl::Enable(GL_PROGRAM_POINT_SIZE);
    return gl::CheckErrors("setting up the renderer");
}

void Renderer::ReleaseGpu() {
    if (!gl::Loaded()) return;
    for (MeshGpu& g : meshes_) {
        if (g.vao) gl::DeleteVertexArrays(1, &g.vao);
        if (g.vertices) gl::DeleteBuffers(1, &g.vertices);
        if (g.indices) gl::DeleteBuffers(1, &g.indices);
        g = MeshGpu{};
    }
    for (GLuint* vao : {&lineVao_, &pointVao_, &emptyVao_}) {
        if (*vao) gl::DeleteVertexArrays(1, vao);
        *vao = 0;
    }
    for (GLuint* buffer : {&instanceBuffer_, &shadowInstanceBuffer_, &lineBuffer_, &pointBuffer_}) {
        if (*buffer) gl::DeleteBuffers(1, buffer);
        *buffer = 0;
    }
    for (GLuint* program : {&lit_.id, &litShadowed_.id, &shadowDepth_.id, &lines_.id, &points_.id, &overlay_.id}) {
        if (*program) gl::DeleteProgram(*program);
        *program = 0;
    }
    if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) gl::DeleteTextures(1, &shadowTexture_);
    shadowFbo_ = shadowTexture_ = 0;
}

// ---- screen ----

glm::ivec2 Renderer::screenSize() const { return ready_ ? context_->drawableSize() : nominalScreen_; }

void Renderer::SetScreenSize(glm::ivec2 size) {
    if (size.x < 1 || size.y < 1) {
        Log::Errorf("Screen size {}x{} refused: both sides must be at least 1", size.x, size.y);
        return;
    }
    nominalScreen_ = size;
}

bool Renderer::OwnedHere(const Component& c) const { return &c.gameObject().scene().engine() == &engine_; }

void Renderer::CountFrameTime() {
    const auto now = std::chrono::steady_clock::now();
    if (haveLastFrame_) {
        const float ms = std::chrono::duration<float, std::milli>(now - lastFrame_).count();
        counting_.frameTimeMs = ms;
        // About a second's worth at 60 frames per second.
        counting_.averageFrameTimeMs =
            stats_.averageFrameTimeMs > 0.0f ? stats_.averageFrameTimeMs + (ms - stats_.averageFrameTimeMs) / 60.0f : ms;
    }
    lastFrame_ = now;
    haveLastFrame_ = true;
}

void Renderer::Render() {
    if (Input::GetKeyDown(Key::F3)) debugOverlay = !debugOverlay;
    if (auto* ui = engine_.GetSystem<UiSystem>()) {
        const glm::ivec2 size = screenSize();
        if (ui->screenSize() != size) ui->SetScreenSize(size.x, size.y);
    }
    counting_ = RenderStats{};
    CountFrameTime();
    if (!ready_) {
        SayNoDrawing();
        stats_ = counting_;
        return;
    }
    if (!context_->MakeCurrent()) {
        stats_ = counting_;
        return;
    }

    // Off-screen targets first, so that a screen drawn this frame can show them.
    cameras_.clear();
    for (Camera* c : Camera::All())
        if (OwnedHere(*c) && c->targetTexture) cameras_.push_back(c);
    SortCameras();
    for (Camera* c : cameras_) {
        if (!PrepareTarget(*c->targetTexture)) continue;
        std::shared_ptr<RenderTexture> keep = c->targetTexture;
        DrawCamera(*c, {keep->fbo_, keep->width(), keep->height()});
        keep->drawn_ = true;
    }

    const glm::ivec2 size = context_->drawableSize();
    DrawScreen({context_->defaultFramebuffer(), size.x, size.y});
    gl::CheckErrors("drawing the frame");
    context_->Present();
    stats_ = counting_;
}

void Renderer::DrawScreen(const RenderTargetInfo& target) {
    cameras_.clear();
    for (Camera* c : Camera::All())
        if (OwnedHere(*c) && !c->targetTexture) cameras_.push_back(c);
    SortCameras();

    // Whatever no camera covers is black, as on a console or phone.
    bool covered = false;
    for (Camera* c : cameras_) {
        const glm::ivec4 r = c->PixelRectFor({target.width, target.height});
        if (c->clearFlags == CameraClearFlags::SolidColor && r.x == 0 && r.y == 0 && r.z == target.width &&
            r.w == target.height)
            covered = true;
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl::Viewport(0, 0, target.width, target.height);
    if (!covered) {
        gl::Disable(GL_SCISSOR_TEST);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::DepthMask(GL_TRUE);
        gl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl::ClearDepth(1.0);
        gl::Clear(GL_COLOR_BUFFER_BIT | kDepthClear);
    }
    for (Camera* c : cameras_) DrawCamera(*c, target);
    DrawOverlays(target);
}

void Renderer::DrawOverlays(const RenderTargetInfo& target) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl::Viewport(0, 0, target.width, target.height);
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Passes added or removed by a pass take effect after this round, so none is destroyed while it runs.
    runningOverlays_ = true;
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        if (overlays_[i].removed || !overlays_[i].pass) continue;
        try {
            overlays_[i].pass(target);
        } catch (const std::exception& e) {
            Log::Errorf("Overlay pass failed: {}", e.what());
        }
        gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl::Viewport(0, 0, target.width, target.height);
        gl::Disable(GL_DEPTH_TEST);
        gl::Enable(GL_BLEND);
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    runningOverlays_ = false;
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](const Overlay& o) { return o.removed; }),
                    overlays_.end());
    for (Overlay& o : addedOverlays_) InsertOverlay(std::move(o));
    addedOverlays_.clear();
    const glm::vec4 fade = SafeColor(fadeColor);
    if (fade.a > 0.0f) {
        gl::UseProgram(overlay_.id);
        gl::Uniform4f(overlay_.color, fade.r, fade.g, fade.b, fade.a);
        gl::BindVertexArray(emptyVao_);
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        ++counting_.drawCalls;
    }
    gl::BindVertexArray(0);
    gl::Disable(GL_BLEND);
    gl::Enable(GL_DEPTH_TEST);
}

int Renderer::AddOverlayPass(int order, OverlayPass pass) {
    Overlay overlay{nextOverlayId_++, order, std::move(pass)};
    const int id = overlay.id;
    if (runningOverlays_)
        addedOverlays_.push_back(std::move(overlay));
    else
        InsertOverlay(std::move(overlay));
    return id;
}

void Renderer::InsertOverlay(Overlay overlay) {
    auto at = std::upper_bound(overlays_.begin(), overlays_.end(), overlay.order,
                               [](int o, const Overlay& other) { return o < other.order; });
    overlays_.insert(at, std::move(overlay));
}

void Renderer::RemoveOverlayPass(int id) {
    addedOverlays_.erase(std::remove_if(addedOverlays_.begin(), addedOverlays_.end(),
                                        [&](const Overlay& o) { return o.id == id; }),
                         addedOverlays_.end());
    for (Overlay& o : overlays_)
        if (o.id == id) o.removed = true;
    if (!runningOverlays_)
        overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](const Overlay& o) { return o.removed; }),
                        overlays_.end());
}

void Renderer::SortCameras() {
    // By depth, ties in the order they were enabled; a handful of cameras, sorted in place.
    for (std::size_t i = 1; i < cameras_.size(); ++i)
        for (std::size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j)
            std::swap(cameras_[j], cameras_[j - 1]);
}

void Renderer::RenderCamera(Camera& camera) {
    if (!ready_) {
        SayNoDrawing();
        return;
    }
    if (!context_->MakeCurrent()) return;
    if (camera.targetTexture) {
        std::shared_ptr<RenderTexture> keep = camera.targetTexture;
        if (!PrepareTarget(*keep)) return;
        DrawCamera(camera, {keep->fbo_, keep->width(), keep->height()});
        keep->drawn_ = true;
    } else {
        const glm::ivec2 size = context_->drawableSize();
        DrawCamera(camera, {context_->defaultFramebuffer(), size.x, size.y});
    }
    gl::CheckErrors("rendering a camera");
}

bool Renderer::RenderScreenTo(RenderTexture& target) {
    if (!ready_) {
        SayNoDrawing();
        return false;
    }
    if (!context_->MakeCurrent() || !PrepareTarget(target)) return false;
    DrawScreen({target.fbo_, target.width(), target.height()});
    target.drawn_ = true;
    return gl::CheckErrors("drawing the screen into a texture");
}

// ---- render textures ----

bool Renderer::PrepareTarget(RenderTexture& t) {
    if (!t.owner_.expired() && t.renderer_ == this && t.fbo_) return true;
    t.fbo_ = t.color_ = t.depth_ = 0;  // names of a renderer that is gone mean nothing here
    gl::GenTextures(1, &t.color_);
    gl::BindTexture(GL_TEXTURE_2D, t.color_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::GenFramebuffers(1, &t.fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color_, 0);
    if (t.depthBits() > 0) {
        gl::GenRenderbuffers(1, &t.depth_);
        gl::BindRenderbuffer(GL_RENDERBUFFER, t.depth_);
        gl::RenderbufferStorage(GL_RENDERBUFFER, t.depthBits() == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                                t.width(), t.height());
        gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth_);
    }
    const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    t.renderer_ = this;
    t.owner_ = life_;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Errorf("Render texture {}x{} could not be made (framebuffer status 0x{:x})", t.width(), t.height(),
                    status);
        ReleaseTexture(t);
        return false;
    }
    // A new target starts black, not with whatever the driver left in it.
    gl::Disable(GL_SCISSOR_TEST);
    gl::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | (t.depth_ ? GL_DEPTH_BUFFER_BIT : 0));
    return true;
}

void Renderer::ReleaseTexture(RenderTexture& t) {
    if (ready_ && gl::Loaded() && context_->MakeCurrent()) {
        if (t.fbo_) gl::DeleteFramebuffers(1, &t.fbo_);
        if (t.color_) gl::DeleteTextures(1, &t.color_);
        if (t.depth_) gl::DeleteRenderbuffers(1, &t.depth_);
    }
    t.fbo_ = t.color_ = t.depth_ = 0;
    t.owner_.reset();
    t.renderer_ = nullptr;
    t.drawn_ = false;
}

bool Renderer::ReadFramebuffer(GLuint framebuffer, int width, int height, std::uint8_t* out) {
    if (!ready_ || !out || width < 1 || height < 1 || !context_->MakeCurrent()) return false;
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (framebuffer != 0) gl::ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run from the bottom up; pictures are kept from the top down.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rowScratch_.resize(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = out + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(rowScratch_.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, rowScratch_.data(), row);
    }
    return gl::CheckErrors("reading pixels back");
}

// ---- one camera ----

const Light* Renderer::SceneLight() const {
    for (const Light* l : Light::All())
        if (OwnedHere(*l) && l->type == LightType::Directional) return l;
    return nullptr;
}

void Renderer::CollectParts(const Camera& camera) {
    parts_.clear();
    PoseFigures(camera);
    for (const MeshRenderer* r : MeshRenderer::All()) {
        if (!OwnedHere(*r)) continue;
        const int layer = r->gameObject().layer();
        if (!(camera.cullingMask & (1u << static_cast<unsigned>(layer & 31)))) continue;
        const glm::vec4 color = SafeColor(r->color);
        if (color.a <= 0.0f) continue;
        const glm::mat4 world = r->posedPass_ == posePass_ ? r->posedWorld_ : r->transform().localToWorldMatrix();
        AddShapeParts(r->shape, world, r->size, color, r->castShadows);
    }
}

void Renderer::AddShapeParts(Shape shape, const glm::mat4& world, const glm::vec3& size, const glm::vec4& color,
                             bool castShadows) {
    if (!Finite(world)) return;
    std::array<ShapePart, 3> shapeParts;
    const int n = ShapeParts(shape, size, shapeParts);
    for (int i = 0; i < n; ++i) {
        const ShapePart& sp = shapeParts[static_cast<std::size_t>(i)];
        if (!std::isfinite(sp.scale.x) || !std::isfinite(sp.scale.y) || !std::isfinite(sp.scale.z)) continue;
        glm::mat4 model = glm::translate(world, sp.offset);
        if (sp.flipped) model = glm::rotate(model, glm::radians(180.0f), glm::vec3(1, 0, 0));
        model = glm::scale(model, sp.scale);
        const glm::mat3 linear(model);
        const float det = glm::determinant(linear);
        // A flattened shape has no inverse; its own axes still give usable normals.
        const glm::mat3 normal = std::abs(det) > 1e-12f ? glm::inverseTranspose(linear) : linear;
        Part p;
        std::memcpy(p.instance.model, glm::value_ptr(model), sizeof p.instance.model);
        std::memcpy(p.instance.normal, glm::value_ptr(normal), sizeof p.instance.normal);
        std::memcpy(p.instance.color, glm::value_ptr(color), sizeof p.instance.color);
        p.centre = glm::vec3(model[3]);
        p.radius = BoundingRadius(model);
        p.extent = BoundingExtent(model);
        p.mesh = sp.mesh;
        p.transparent = color.a < 1.0f;
        p.casts = castShadows && !p.transparent && sp.mesh != ShapeMesh::Plane;
        parts_.push_back(p);
    }
}

// ---- characters ----

// A character is an object with a humanoid animator and a shape child named "Body"; its "Head",
// "LeftHand" and "RightHand" children (and whatever the hands hold) are posed with it, and the
// renderer adds the arms and legs.
void Renderer::PoseFigures(const Camera& camera) {
    ++posePass_;
    for (const MeshRenderer* r : MeshRenderer::All()) {
        if (!OwnedHere(*r) || r->gameObject().name != "Body") continue;
        Transform* root = r->transform().parent();
        if (!root) continue;
        const int layer = r->gameObject().layer();
        if (!(camera.cullingMask & (1u << static_cast<unsigned>(layer & 31)))) continue;
        const Ref<Animator> animator = root->gameObject().GetComponent<Animator>();
        if (!animator || !animator->isHuman()) continue;
        PoseFigure(*root, *animator, *r);
    }
}

namespace {

glm::mat4 LocalMatrix(const Transform& t) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), t.localPosition());
    m *= glm::mat4_cast(t.localRotation());
    return glm::scale(m, t.localScale());
}

FigureLayerState LayerState(const Animator& animator, int layer) {
    const AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(layer);
    FigureLayerState s;
    if (!animator.controller()) return s;
    const AnimatorLayerDef& def = animator.controller()->layers()[static_cast<std::size_t>(layer)];
    for (const AnimatorStateDef& state : def.states)
        if (state.name == info.name) {
            s.pose = state.pose;  // the controller's own string: it lives as long as the animator's controller
            break;
        }
    s.normalizedTime = info.normalizedTime;
    s.length = info.length;
    s.loop = info.loop;
    s.weight = layer == 0 ? 1.0f : animator.GetLayerWeight(layer);
    return s;
}

}  // namespace

void Renderer::PoseFigure(Transform& root, const Animator& animator, const MeshRenderer& body) {
    const glm::mat4 rootWorld = root.localToWorldMatrix();
    if (!Finite(rootWorld) || std::abs(glm::determinant(glm::mat3(rootWorld))) < 1e-12f) return;
    const glm::mat4 toRoot = glm::inverse(rootWorld);

    Transform *head = nullptr, *hands[2] = {nullptr, nullptr};
    for (Transform* child : root.children()) {
        const std::string& name = child->gameObject().name;
        if (name == "Head") head = child;
        else if (name == "LeftHand") hands[0] = child;
        else if (name == "RightHand") hands[1] = child;
    }
    Transform& bodyT = body.transform();
    FigureBuild build;
    if (head && std::isfinite(head->localPosition().y) && head->localPosition().y > 0.1f)
        build.size = head->localPosition().y / 1.6f;
    const float k = build.size;
    build.leftHandRest = hands[0] ? hands[0]->localPosition() : glm::vec3(-0.36f, 0.9f, 0.05f) * k;
    build.rightHandRest = hands[1] ? hands[1]->localPosition() : glm::vec3(0.36f, 0.9f, 0.05f) * k;
    if (bodyT.parent() == &root) {
        const float half = std::abs(body.size.y * bodyT.localScale().y) * 0.5f;
        build.hasBody = true;
        build.bodyTop = bodyT.localPosition().y + half;
        build.bodyBottom = bodyT.localPosition().y - half;
    }

    FigurePoseInput input;
    const int layers = animator.controller() ? static_cast<int>(animator.controller()->layers().size()) : 0;
    if (layers > 0) input.base = LayerState(animator, 0);
    for (int l = 1; l < layers && l <= static_cast<int>(input.overlays.size()); ++l)
        input.overlays[static_cast<std::size_t>(l - 1)] = LayerState(animator, l);
    for (int g = 0; g < 4; ++g) {
        const AnimatorIKGoalState& goal = animator.ikGoal(static_cast<AvatarIKGoal>(g));
        input.goals[static_cast<std::size_t>(g)] = {glm::vec3(toRoot * glm::vec4(goal.position, 1.0f)),
                                                    goal.positionWeight};
    }
    const FigurePose pose = engine::PoseFigure(build, input);

    // Each part's subtree moves from its rest place to its posed one.
    auto place = [&](Transform* part, const glm::mat4& posedLocal) {
        if (!part || part->parent() != &root) return;
        const glm::mat4 rest = LocalMatrix(*part);
        if (std::abs(glm::determinant(glm::mat3(rest))) < 1e-12f) return;
        PlacePosed(*part, rootWorld * posedLocal * glm::inverse(rest) * toRoot);
    };
    place(&bodyT, pose.body * LocalMatrix(bodyT));
    place(head, pose.upper * (head ? LocalMatrix(*head) : glm::mat4(1.0f)));
    for (int i = 0; i < 2; ++i) {
        if (!hands[i]) continue;
        glm::mat4 posed = pose.hands * LocalMatrix(*hands[i]);
        posed[3] = glm::vec4(i == 0 ? pose.leftHand : pose.rightHand, 1.0f);
        place(hands[i], posed);
    }

    const glm::vec4 sleeve = SafeColor(body.color);
    const glm::vec4 trousers(sleeve.r * 0.55f, sleeve.g * 0.55f, sleeve.b * 0.55f, sleeve.a);
    for (std::size_t i = 0; i < 2; ++i) {
        AddLimb(rootWorld, pose.shoulder[i], i == 0 ? pose.leftHand : pose.rightHand, pose.limbThickness * 0.75f,
                sleeve);
        AddLimb(rootWorld, pose.hip[i], pose.knee[i], pose.limbThickness, trousers);
        AddLimb(rootWorld, pose.knee[i], pose.foot[i], pose.limbThickness, trousers);
    }
    ++counting_.figures;
}

void Renderer::PlacePosed(Transform& part, const glm::mat4& delta) {
    if (!Finite(delta)) return;
    if (Ref<MeshRenderer> r = part.gameObject().GetComponent<MeshRenderer>()) {
        r->posedWorld_ = delta * part.localToWorldMatrix();
        r->posedPass_ = posePass_;
    }
    for (Transform* child : part.children())
        if (child->gameObject().activeInHierarchy()) PlacePosed(*child, delta);
}

void Renderer::AddLimb(const glm::mat4& rootWorld, const glm::vec3& from, const glm::vec3& to, float thickness,
                       const glm::vec4& color) {
    if (color.a <= 0.0f) return;
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    if (!std::isfinite(len)) return;
    // A capsule standing along Y, turned onto the limb; its round ends sit on the joints.
    glm::mat4 m = glm::translate(rootWorld, (from + to) * 0.5f);
    if (len > 1e-5f) {
        const glm::vec3 dir = d / len, up(0.0f, 1.0f, 0.0f);
        const glm::vec3 axis = glm::cross(up, dir);
        const float s = glm::length(axis), c = glm::dot(up, dir);
        if (s > 1e-6f)
            m = glm::rotate(m, std::atan2(s, c), axis / s);
        else if (c < 0.0f)
            m = glm::rotate(m, glm::radians(180.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    }
    AddShapeParts(Shape::Capsule, m, glm::vec3(thickness, len + thickness, thickness), color, true);
}

bool Renderer::EnsureShadowMap() {
    if (shadowSize_ < 0) return false;  // it failed once; shadows stay off
    if (shadowTexture_) return true;
    GLint maxTexture = 2048;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    shadowSize_ = std::clamp(shadowResolution, 256, std::min(4096, static_cast<int>(maxTexture)));
    gl::GenTextures(1, &shadowTexture_);
    gl::BindTexture(GL_TEXTURE_2D, shadowTexture_);
    // 16 bits are plenty for a map whose lookups allow a bias of 0.0015, and half the bytes to
    // clear, test and fetch.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                   nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::GenFramebuffers(1, &shadowFbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    gl::DrawBuffer(GL_NONE);
    gl::ReadBuffer(GL_NONE);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    Log::Error("The shadow map could not be made; shadows are off");
    gl::DeleteFramebuffers(1, &shadowFbo_);
    gl::DeleteTextures(1, &shadowTexture_);
    shadowFbo_ = shadowTexture_ = 0;
    shadowSize_ = -1;
    return false;
}

bool Renderer::ComputeShadow(const Camera& camera, const Light& light, float aspect, const glm::mat4& viewProj) {
    const float nearD = camera.SafeNear();
    const float farD = std::min(camera.SafeFar(), std::isfinite(light.shadowDistance) ? light.shadowDistance : 0.0f);
    if (!light.shadows || farD <= nearD || !EnsureShadowMap()) return false;

    // The part of the view that gets shadows: the camera's frustum from the near plane to the
    // shadow distance.
    const Transform& ct = camera.transform();
    const glm::vec3 eye = ct.position(), fwd = ct.forward(), up = ct.up(), right = ct.right();
    const float tanHalf = std::tan(glm::radians(camera.SafeFieldOfView()) * 0.5f);
    ViewSlice slice;
    for (int i = 0; i < 8; ++i) {
        const float d = (i & 4) ? farD : nearD, h = d * tanHalf, w = h * aspect;
        slice.corners[static_cast<std::size_t>(i)] =
            eye + fwd * d + right * (w * ((i & 1) ? 1.0f : -1.0f)) + up * (h * ((i & 2) ? 1.0f : -1.0f));
    }
    // Nothing outside the box around every shape can receive a shadow.
    glm::vec3 sceneLo(std::numeric_limits<float>::max()), sceneHi(-std::numeric_limits<float>::max());
    float lowestTop = std::numeric_limits<float>::max();
    for (const Part& p : parts_) {
        sceneLo = glm::min(sceneLo, p.centre - p.extent);
        sceneHi = glm::max(sceneHi, p.centre + p.extent);
        lowestTop = std::min(lowestTop, p.centre.y + p.extent.y);
    }
    if (!(sceneLo.x <= sceneHi.x)) return false;
    // How low whatever rises above that lowest top reaches: the ground-level slabs may go out of
    // the shadow pass only when everything else stands on them, not beside or below them.
    float lowestRaisedBottom = std::numeric_limits<float>::max();
    for (const Part& p : parts_)
        if (p.centre.y + p.extent.y > lowestTop + kGroundSlack)
            lowestRaisedBottom = std::min(lowestRaisedBottom, p.centre.y - p.extent.y);

    // Seen from the sun (whose forward axis is light space's +Z): the whole slice sets the texel
    // size, so shadows look the same whatever the scene; only the part of it inside the scene's
    // box is mapped, which needs fewer texels to draw, clear and look up.
    const glm::mat4 toLight = glm::transpose(glm::mat4_cast(light.transform().rotation()));
    glm::vec3 wholeLo(std::numeric_limits<float>::max()), wholeHi(-std::numeric_limits<float>::max());
    for (const glm::vec3& c : slice.corners) {
        const glm::vec3 ls = glm::vec3(toLight * glm::vec4(c, 1.0f));
        wholeLo = glm::min(wholeLo, ls);
        wholeHi = glm::max(wholeHi, ls);
    }
    shadowRegion_.clear();
    ClipSliceToBox(slice, sceneLo, sceneHi, shadowRegion_);
    if (shadowRegion_.empty()) return false;  // nothing the camera sees within the distance
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& c : shadowRegion_) {
        const glm::vec3 ls = glm::vec3(toLight * glm::vec4(c, 1.0f));
        lo = glm::min(lo, ls);
        hi = glm::max(hi, ls);
    }
    if (!std::isfinite(lo.x + lo.y + hi.x + hi.y + wholeLo.x + wholeLo.y + wholeLo.z + wholeHi.x + wholeHi.y + wholeHi.z))
        return false;
    // The slice's size in whole steps of 2 m and the mapped part's corner on whole texels: as the
    // camera moves and turns, the map's texels stay put on the ground, so shadow edges do not crawl.
    const float step = 2.0f;
    const float res = static_cast<float>(shadowSize_);
    const glm::vec2 whole(std::ceil((wholeHi.x - wholeLo.x) / step + 1.0f) * step,
                          std::ceil((wholeHi.y - wholeLo.y) / step + 1.0f) * step);
    const glm::vec2 texel = whole / res;
    const glm::vec2 corner = glm::floor(glm::vec2(lo) / texel) - 1.0f;  // in texels, one spare on each side
    const glm::vec2 texels =
        glm::clamp(glm::ceil(glm::vec2(hi) / texel) + 1.0f - corner, glm::vec2(1.0f), glm::vec2(res));
    shadowViewport_ = glm::ivec2(texels);
    const glm::vec2 origin = corner * texel, size = texels * texel;
    const float behind = 60.0f;  // room for casters between the view and the sun
    // Depths over the whole slice too: the lookups' bias is a share of that range.
    const float zNear = wholeLo.z - behind, zFar = wholeHi.z + 1.0f;
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-(origin + size * 0.5f), 0.0f)) * toLight;
    const glm::mat4 proj = glm::orthoLH_NO(-size.x * 0.5f, size.x * 0.5f, -size.y * 0.5f, size.y * 0.5f, zNear, zFar);
    shadowDrawViewProj_ = proj * view;
    // Lookups address the whole map, of which the drawn part is the lower left.
    const glm::vec2 full = texel * res;
    const glm::mat4 lookupProj = glm::orthoLH_NO(-size.x * 0.5f, full.x - size.x * 0.5f, -size.y * 0.5f,
                                                 full.y - size.y * 0.5f, zNear, zFar);
    shadowViewProj_ = lookupProj * view;
    shadowTexelWorld_ = std::max(texel.x, texel.y);

    // Only casters whose shadow can fall into the shadowed part of the view: the camera's
    // frustum cut off at the shadow distance, which a caster's shadow enters when the caster,
    // moved along the light, would.
    Frustum shadowed(viewProj);
    shadowed.planes[5] = glm::vec4(-fwd, glm::dot(fwd, eye) + farD);
    const glm::vec3 lightDir = light.transform().forward();
    // With the sun above, a shape shades only what lies lower than its top. Whatever tops out at
    // (within a few cm of) the lowest top in the scene — the ground, roads, pavements — could
    // shade only the ground it lies in and the bottom centimetres of what stands on it, which
    // the lookups' offsets keep lit anyway. Left out, the map's clear stands for "lit" there,
    // and the map need not be filled wall to wall. Not so when something taller reaches well
    // below that top (a scene without ground, where the lowest top may be a box's beside it).
    const bool groundBelowAll = lightDir.y < 0.0f && lowestRaisedBottom >= lowestTop - kGroundSink;
    const float flatTop = groundBelowAll ? lowestTop + kGroundSlack : -std::numeric_limits<float>::max();
    casters_.clear();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part& p = parts_[i];
        if (!p.casts || p.centre.y + p.extent.y <= flatTop || !shadowed.SeesSwept(p.centre, p.radius, lightDir))
            continue;
        const glm::vec3 ls = glm::vec3(view * glm::vec4(p.centre, 1.0f));
        if (std::abs(ls.x) > size.x * 0.5f + p.radius || std::abs(ls.y) > size.y * 0.5f + p.radius ||
            ls.z > zFar + p.radius || ls.z < zNear - p.radius)
            continue;
        // Shadows are soft and small: the coarse meshes do.
        casters_.push_back({0.0f, static_cast<std::uint32_t>(i), Slot(p.mesh, kShapeDetailLevels - 1)});
    }
    return !casters_.empty();
}

void Renderer::UploadInstances(GLuint buffer, std::size_t& capacity, const std::vector<Instance>& data) {
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::size_t bytes = data.size() * sizeof(Instance);
    if (bytes > capacity) capacity = std::max(bytes, capacity + capacity / 2);
    // A fresh store each time lets the driver keep drawing from the old one.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
}

void Renderer::PointInstances(GLuint buffer, std::size_t first) {
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::size_t base = first * sizeof(Instance);
    const GLsizei stride = sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        gl::VertexAttribPointer(kModel + c, 4, GL_FLOAT, GL_FALSE, stride,
                                Offset(base + offsetof(Instance, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        gl::VertexAttribPointer(kNormalMatrix + c, 3, GL_FLOAT, GL_FALSE, stride,
                                Offset(base + offsetof(Instance, normal) + c * 3 * sizeof(float)));
    gl::VertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + offsetof(Instance, color)));
}

void Renderer::DrawBatches(const std::vector<DrawItem>& items, std::size_t uploadOffset, GLuint buffer) {
    std::size_t i = 0;
    while (i < items.size()) {
        std::size_t j = i + 1;
        while (j < items.size() && items[j].slot == items[i].slot) ++j;
        const MeshGpu& g = meshes_[items[i].slot];
        gl::BindVertexArray(g.vao);
        PointInstances(buffer, uploadOffset + i);
        gl::DrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                  static_cast<GLsizei>(j - i));
        ++counting_.drawCalls;
        i = j;
    }
}

void Renderer::DrawShadowMap() {
    shadowUpload_.clear();
    std::sort(casters_.begin(), casters_.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.slot != b.slot ? a.slot < b.slot : a.part < b.part;
    });
    for (const DrawItem& d : casters_) shadowUpload_.push_back(parts_[d.part].instance);
    UploadInstances(shadowInstanceBuffer_, shadowInstanceCapacity_, shadowUpload_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::Viewport(0, 0, shadowViewport_.x, shadowViewport_.y);
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
    // The faces turned away from the sun go into the map: half the triangles, and lit faces can
    // never shadow themselves. (Planes face up and so cast nothing; they are the ground.)
    gl::Enable(GL_CULL_FACE);
    gl::FrontFace(GL_CW);
    gl::CullFace(GL_FRONT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_TRUE);
    gl::ClearDepth(1.0);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 3.0f);
    gl::UseProgram(shadowDepth_.id);
    gl::UniformMatrix4fv(shadowDepth_.viewProj, 1, GL_FALSE, glm::value_ptr(shadowDrawViewProj_));
    DrawBatches(casters_, 0, shadowInstanceBuffer_);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::CullFace(GL_BACK);
    counting_.shadowCasters += static_cast<int>(casters_.size());
}

void Renderer::DrawCamera(Camera& camera, const RenderTargetInfo& target) {
    const glm::ivec4 rect = camera.PixelRectFor({target.width, target.height});
    if (rect.z < 1 || rect.w < 1) return;
    const float aspect = static_cast<float>(rect.z) / static_cast<float>(rect.w);
    const glm::mat4 view = camera.worldToCameraMatrix();
    const glm::mat4 projection = camera.ProjectionMatrix(aspect);
    const glm::mat4 viewProj = projection * view;
    if (!Finite(viewProj)) return;
    ++counting_.cameras;

    CollectParts(camera);
    const Light* light = SceneLight();
    shadowOn_ = light && ComputeShadow(camera, *light, aspect, viewProj);
    if (shadowOn_) DrawShadowMap();

    // What this camera sees: solid shapes by mesh and near to far (the depth test then skips
    // hidden pixels early), see-through ones far to near so they blend in order.
    const Frustum frustum(viewProj);
    const glm::vec3 eye = camera.transform().position();
    const float pixelsPerUnit = static_cast<float>(rect.w) * 0.5f * projection[1][1];
    const float fine = std::isfinite(fineDetailPixels) ? fineDetailPixels : 0.0f;
    opaque_.clear();
    transparent_.clear();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part& p = parts_[i];
        if (!frustum.Sees(p.centre, p.radius)) continue;
        const glm::vec3 d = p.centre - eye;
        const float distance2 = glm::dot(d, d);
        const float onScreen = p.radius * pixelsPerUnit / std::max(std::sqrt(distance2), camera.SafeNear());
        const int detail = onScreen < fine ? kShapeDetailLevels - 1 : 0;
        DrawItem item{distance2, static_cast<std::uint32_t>(i), Slot(p.mesh, detail)};
        (p.transparent ? transparent_ : opaque_).push_back(item);
    }
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.slot != b.slot) return a.slot < b.slot;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.part < b.part;
    });
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.part < b.part;
    });
    upload_.clear();
    for (const DrawItem& d : opaque_) upload_.push_back(parts_[d.part].instance);
    for (const DrawItem& d : transparent_) upload_.push_back(parts_[d.part].instance);
    UploadInstances(instanceBuffer_, instanceCapacity_, upload_);
    counting_.meshes += static_cast<int>(upload_.size());

    gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl::Viewport(rect.x, rect.y, rect.z, rect.w);
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(rect.x, rect.y, rect.z, rect.w);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        const glm::vec4 bg = SafeColor(camera.backgroundColor);
        gl::ClearColor(bg.r, bg.g, bg.b, bg.a);
        gl::ClearDepth(1.0);
        gl::Clear(GL_COLOR_BUFFER_BIT | kDepthClear);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        gl::ClearDepth(1.0);
        gl::Clear(kDepthClear);
    }

    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    // The view is left-handed, so outward faces turn clockwise on screen.
    gl::FrontFace(GL_CW);
    gl::Disable(GL_BLEND);

    const LitProgram& lit = shadowOn_ ? litShadowed_ : lit_;
    gl::UseProgram(lit.id);
    gl::UniformMatrix4fv(lit.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl::Uniform1i(lit.lit, light ? 1 : 0);
    if (light) {
        glm::vec3 dir = light->transform().forward();
        const glm::vec3 color = SafeLight(light->color, light->intensity);
        const glm::vec3 ambient = SafeLight(light->ambientColor, 1.0f);
        gl::Uniform3f(lit.lightDir, dir.x, dir.y, dir.z);
        gl::Uniform3f(lit.lightColor, color.r, color.g, color.b);
        gl::Uniform3f(lit.ambient, ambient.r, ambient.g, ambient.b);
        gl::Uniform1f(lit.shadowStrength,
                      std::isfinite(light->shadowStrength) ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f);
    }
    gl::Uniform1i(lit.shadowMap, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, shadowOn_ ? shadowTexture_ : 0);
    if (shadowOn_) {
        gl::UniformMatrix4fv(lit.shadowViewProj, 1, GL_FALSE, glm::value_ptr(shadowViewProj_));
        gl::Uniform1f(lit.shadowOffset, shadowTexelWorld_ * 1.5f);
    }
    DrawBatches(opaque_, 0, instanceBuffer_);

    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_FALSE);
    DrawBatches(transparent_, opaque_.size(), instanceBuffer_);
    gl::Disable(GL_CULL_FACE);
    DrawLines(camera, viewProj);
    DrawParticles(camera, viewProj, projection, rect.w);

    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_SCISSOR_TEST);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::BindVertexArray(0);
}

void Renderer::DrawLines(const Camera& camera, const glm::mat4& viewProj) {
    lineVertices_.clear();
    const glm::vec3 eye = camera.transform().position();
    int segments = 0;
    for (const LineRenderer* line : LineRenderer::All()) {
        if (!OwnedHere(*line)) continue;
        if (!(camera.cullingMask & (1u << static_cast<unsigned>(line->gameObject().layer() & 31)))) continue;
        const std::size_t n = line->positions.size();
        if (n < 2) continue;
        const glm::vec4 color = SafeColor(line->color);
        const float half = std::isfinite(line->width) ? std::abs(line->width) * 0.5f : 0.0f;
        if (half <= 0.0f || color.a <= 0.0f) continue;
        const glm::mat4 toWorld = line->useWorldSpace ? glm::mat4(1.0f) : line->transform().localToWorldMatrix();
        const std::size_t count = line->loop && n > 2 ? n : n - 1;
        for (std::size_t i = 0; i < count; ++i) {
            const glm::vec3 a = glm::vec3(toWorld * glm::vec4(line->positions[i], 1.0f));
            const glm::vec3 b = glm::vec3(toWorld * glm::vec4(line->positions[(i + 1) % n], 1.0f));
            // Widened across the segment and the line of sight, so the ribbon faces the camera.
            const glm::vec3 across = glm::cross(b - a, (a + b) * 0.5f - eye);
            const float len = glm::length(across);
            if (!(len > 1e-9f) || !std::isfinite(len)) continue;
            const glm::vec3 side = across / len * half;
            const glm::vec3 quad[6] = {a - side, a + side, b + side, a - side, b + side, b - side};
            for (const glm::vec3& v : quad)
                lineVertices_.insert(lineVertices_.end(), {v.x, v.y, v.z, color.r, color.g, color.b, color.a});
            ++segments;
        }
    }
    if (segments == 0) return;
    gl::BindVertexArray(lineVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    const std::size_t bytes = lineVertices_.size() * sizeof(float);
    if (bytes > lineCapacity_) lineCapacity_ = std::max(bytes, lineCapacity_ + lineCapacity_ / 2);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineCapacity_), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lineVertices_.data());
    gl::UseProgram(lines_.id);
    gl::UniformMatrix4fv(lines_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices_.size() / 7));
    ++counting_.drawCalls;
    counting_.lineSegments += segments;
}

void Renderer::DrawParticles(const Camera& camera, const glm::mat4& viewProj, const glm::mat4& projection,
                             int viewportHeight) {
    pointVertices_.clear();
    for (const ParticleSystem* ps : ParticleSystem::All()) {
        if (!OwnedHere(*ps)) continue;
        if (!(camera.cullingMask & (1u << static_cast<unsigned>(ps->gameObject().layer() & 31)))) continue;
        for (const Particle& p : ps->particles()) {
            const glm::vec4 c = SafeColor(ps->ColorOf(p));
            if (c.a <= 0.0f) continue;
            pointVertices_.insert(pointVertices_.end(),
                                  {p.position.x, p.position.y, p.position.z, c.r, c.g, c.b, c.a, ps->SizeOf(p)});
        }
    }
    const std::size_t count = pointVertices_.size() / 8;
    if (count == 0) return;
    gl::BindVertexArray(pointVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, pointBuffer_);
    const std::size_t bytes = pointVertices_.size() * sizeof(float);
    if (bytes > pointCapacity_) pointCapacity_ = std::max(bytes, pointCapacity_ + pointCapacity_ / 2);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pointCapacity_), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), pointVertices_.data());
    gl::UseProgram(points_.id);
    gl::UniformMatrix4fv(points_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    // A sprite of diameter s at distance w covers s * (height / 2) * projection[1][1] / w pixels.
    gl::Uniform1f(points_.pixelsPerUnit, static_cast<float>(viewportHeight) * 0.5f * projection[1][1]);
    gl::Uniform1f(points_.maxSize, maxPointSize_);
    gl::DrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
    ++counting_.drawCalls;
    counting_.particles += static_cast<int>(count);
}

}  // namespace engine
