/*
 * Turns the UI elements of a frame into one list of triangles and draws it over a render target.
 * Draw walks the elements in the order UiSystem gives them, and the drawing helpers append to
 * vertices_ while Use keeps batches_ in step, so later elements cover earlier ones; the upload and
 * the GL draw calls come at the end. Shapes are worked out in the fragment shader and text comes
 * from glyph atlases, one per pixel size. Helpers read frame_, ui_, targetSize_ and
 * pixelsPerUnit_, which Draw sets first, so they make sense only inside a Draw call. GL objects
 * and the font are made on first use, and a failed attempt is not repeated.
 */
#include "engine/render/UiRenderer.h"

// Debian's libstb carries the implementation; only the declarations are wanted here.
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/kits/AdsService.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapController.h"
#include "engine/render/FontFile.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/RenderContext.h"

namespace engine {

namespace {

// Fragment modes; shapes are signed distance fields in pixels, so edges stay smooth at any size.
constexpr float kFlat = 0.0f;
// The result has to match the mode numbers tested in kFragment, so the order of SpriteShape and
// the shader's branches must change together. There a distance d is negative inside a shape, and
// alpha is scaled by 0.5 - d held to 0..1: half a pixel inside the edge is opaque, the edge itself
// is half covered, half a pixel outside is clear.
float ShapeMode(SpriteShape s) { return 1.0f + static_cast<float>(s); }  // Box 1, RoundedBox 2, ...
constexpr float kGlyph = 20.0f;    // coverage from the font atlas's red channel
constexpr float kTextured = 21.0f; // RGBA texture

// Positions arrive in target pixels with y running down, so y is flipped on the way to clip space:
// with a height of 1080, y = 0 becomes 1, 540 becomes 0 and 1080 becomes -1. The half size and the
// mode are flat because they are the same for the whole shape, while the local position has to
// vary per pixel. There is no version line here, since Compile puts one in front.
const char* const kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aHalf;
layout(location = 4) in vec4 aColor;
layout(location = 5) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vLocal;
flat out vec2 vHalf;
out vec4 vColor;
flat out float vMode;
void main() {
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
    vUv = aUv; vLocal = aLocal; vHalf = aHalf; vColor = aColor; vMode = aMode;
}
)";

// One source, compiled once per kind of quad (UI_KIND, see Kind): a software rasteriser runs every
// branch of a shader for every pixel, so a plain box must not pay for the shapes and textures.
const char* const kFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec2 vLocal;
flat in vec2 vHalf;
in vec4 vColor;
flat in float vMode;
out vec4 oColor;
#if UI_KIND == 1
float RoundBox(vec2 p, vec2 h, float r) {
    vec2 q = abs(p) - h + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Star5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
#endif
void main() {
    vec4 c = vColor;
#if UI_KIND == 2
    c.a *= texture(uTexture, vUv).r;
#elif UI_KIND == 3
    c *= texture(uTexture, vUv);
#elif UI_KIND == 1
    int mode = int(vMode + 0.5);
    if (mode >= 2) {
        vec2 p = vLocal;
        vec2 h = max(vHalf, vec2(0.5));
        float m = min(h.x, h.y);
        float d = 0.0;
        float shade = 1.0;
        if (mode == 2) {                       // rounded box
            d = RoundBox(p, h, min(m * 0.35, 28.0));
        } else if (mode == 3) {                // circle (an ellipse in a long box)
            d = (length(p / h) - 1.0) * m;
        } else if (mode == 4) {                // star
            d = Star5(p, m, 0.45);
        } else if (mode == 5) {                // lock: body and shackle, a dark keyhole
            float body = RoundBox(p - vec2(0.0, -0.45 * m), vec2(0.72 * m, 0.5 * m), 0.12 * m);
            vec2 s = p - vec2(0.0, 0.25 * m);
            float shackle = s.y > 0.0 ? abs(length(s) - 0.42 * m) - 0.1 * m : abs(abs(s.x) - 0.42 * m) - 0.1 * m;
            d = min(body, shackle);
            if (length(p - vec2(0.0, -0.42 * m)) < 0.14 * m) shade = 0.35;
        } else if (mode == 6) {                // coin: a disc with a darker rim line
            float r = length(p);
            d = r - m;
            if (r > 0.68 * m && r < 0.8 * m) shade = 0.78;
        } else if (mode == 7) {                // ring
            d = abs(length(p) - 0.82 * m) - 0.18 * m;
        }
        c.a *= clamp(0.5 - d, 0.0, 1.0);
        c.rgb *= shade;
    }
#endif
    if (c.a <= 0.0) discard;
    oColor = c;
}
)";

// The source is passed as two strings that GL joins, because the version directive has to come
// before the rest and UI_KIND must be defined before the first #if reads it. Returns 0 after
// logging when compilation fails, and leaves no shader object behind.
GLuint Compile(GLenum kind, const char* source, int quadKind) {
    const std::string header = fmt::format("#version 330 core\n#define UI_KIND {}\n", quadKind);
    const char* const parts[2] = {header.c_str(), source};
    GLuint shader = gl::CreateShader(kind);
    gl::ShaderSource(shader, 2, parts, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The buffer starts zeroed and GL is told one byte less than its size, so the message is
        // terminated even when it is cut short.
        char log[2048] = {};
        gl::GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        Log::Errorf("UI shader {} ({}) did not compile: {}", quadKind, kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                    log);
        gl::DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds the program for one UI_KIND. A result of 0 means failure, already logged, with whatever
// was created deleted again.
GLuint Link(int quadKind) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, quadKind);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragment, quadKind);
    if (!vs || !fs) {
        if (vs) gl::DeleteShader(vs);
        if (fs) gl::DeleteShader(fs);
        return 0;
    }
    GLuint program = gl::CreateProgram();
    gl::AttachShader(program, vs);
    gl::AttachShader(program, fs);
    gl::LinkProgram(program);
    // Attached shaders are only marked for deletion here; GL keeps them until the program itself
    // is deleted, so no handle has to be stored for them.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        Log::Errorf("UI shader program {} did not link: {}", quadKind, log);
        gl::DeleteProgram(program);
        return 0;
    }
    return program;
}

// Maps 0..1 to a byte with rounding: 0.5 gives 127.5, which lround takes to 128. Values outside
// the range are clamped, but a NaN would pass through the clamp and has no defined integer result,
// so anything not finite becomes 0.
std::uint8_t Channel(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

bool Finite(const UiBox& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Decodes UTF-8 into `out`; a malformed sequence becomes U+FFFD and decoding goes on after its first byte.
void DecodeUtf8(const std::string& s, std::vector<std::uint32_t>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // The lead byte tells how many continuation bytes follow; a stray continuation byte or a
        // lead of 0xF8 and above gives -1 and is malformed. For the bytes C3 A9, C3 gives one
        // extra byte and the bits 3, then A9 adds its low six bits: (3 << 6) | 0x29 = 0xE9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
        // The last byte of the sequence must still lie inside the string, so a character cut off
        // at the end is never read past it.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = p[i + static_cast<std::size_t>(k)];
            if ((cc >> 6) != 0x2) ok = false;
            else cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Surrogate halves and values above the Unicode range are not characters, even when the
        // bytes are well formed.
        if (ok && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        // Only one byte is skipped, so that a good character right behind a broken lead byte
        // survives: E2 41 yields U+FFFD and then 'A'.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

// LookOf uses the same key both as a whole name and as a substring. A key that contains another
// must therefore stand before it in the table: were "button" above "button_yes", a name such as
// "ui/button_yes_big" would get the general button's colour.
struct SpriteRule {
    const char* key;  // the whole name, or a part of it
    SpriteLook look;
};

// First match wins: exact names above, name parts below. No picture files: a name stands for a
// shape and a colour that reads as what it shows.
const SpriteRule kSpriteRules[] = {
    {"ui/menu_background", {SpriteShape::Box, {0.20f, 0.42f, 0.70f, 1.0f}}},
    {"ui/levels_background", {SpriteShape::Box, {0.22f, 0.52f, 0.42f, 1.0f}}},
    {"ui/loading_background", {SpriteShape::Box, {0.10f, 0.12f, 0.22f, 1.0f}}},
    {"ui/sound_off", {SpriteShape::Circle, {0.55f, 0.55f, 0.58f, 1.0f}}},
    {"ui/sound_on", {SpriteShape::Circle, {0.20f, 0.55f, 0.90f, 1.0f}}},
    {"ui/logo", {SpriteShape::Star, {1.00f, 0.62f, 0.15f, 1.0f}}},
    {"background", {SpriteShape::Box, {0.25f, 0.35f, 0.55f, 1.0f}}},
    {"panel", {SpriteShape::RoundedBox, {0.96f, 0.92f, 0.80f, 1.0f}}},
    {"coin", {SpriteShape::Coin, {1.00f, 0.80f, 0.15f, 1.0f}}},
    {"lock", {SpriteShape::Lock, {0.55f, 0.57f, 0.62f, 1.0f}}},
    {"star", {SpriteShape::Star, {1.00f, 0.85f, 0.20f, 1.0f}}},
    {"ring", {SpriteShape::Ring, {1.00f, 1.00f, 1.00f, 1.0f}}},
    {"bar_back", {SpriteShape::RoundedBox, {0.20f, 0.20f, 0.25f, 1.0f}}},
    {"bar_fill", {SpriteShape::RoundedBox, {0.30f, 0.80f, 0.30f, 1.0f}}},
    {"button_yes", {SpriteShape::RoundedBox, {0.25f, 0.70f, 0.30f, 1.0f}}},
    {"button_play", {SpriteShape::RoundedBox, {0.25f, 0.70f, 0.30f, 1.0f}}},
    {"button_claim", {SpriteShape::RoundedBox, {0.25f, 0.70f, 0.30f, 1.0f}}},
    {"button_buy", {SpriteShape::RoundedBox, {0.25f, 0.70f, 0.30f, 1.0f}}},
    {"button_no", {SpriteShape::RoundedBox, {0.85f, 0.25f, 0.20f, 1.0f}}},
    {"button_close", {SpriteShape::RoundedBox, {0.85f, 0.25f, 0.20f, 1.0f}}},
    {"button_reset", {SpriteShape::RoundedBox, {0.85f, 0.45f, 0.20f, 1.0f}}},
    {"button", {SpriteShape::RoundedBox, {0.20f, 0.50f, 0.90f, 1.0f}}},
    {"arrow", {SpriteShape::RoundedBox, {1.00f, 0.60f, 0.15f, 1.0f}}},
    {"chest", {SpriteShape::RoundedBox, {0.62f, 0.40f, 0.18f, 1.0f}}},
    {"rewards/day", {SpriteShape::RoundedBox, {0.99f, 0.85f, 0.55f, 1.0f}}},
    {"input_field", {SpriteShape::RoundedBox, {1.00f, 1.00f, 1.00f, 1.0f}}},
    {"levels/", {SpriteShape::RoundedBox, {0.95f, 0.70f, 0.30f, 1.0f}}},
    {"joystick", {SpriteShape::Circle, {1.00f, 1.00f, 1.00f, 0.45f}}},
    {"knob", {SpriteShape::Circle, {1.00f, 1.00f, 1.00f, 0.85f}}},
    {"minimap", {SpriteShape::Circle, {1.00f, 0.90f, 0.20f, 1.0f}}},
    {"player", {SpriteShape::Circle, {0.20f, 0.60f, 1.00f, 1.0f}}},
};
constexpr SpriteLook kDefaultLook{SpriteShape::RoundedBox, {0.85f, 0.85f, 0.88f, 1.0f}};

}  // namespace

// One pixel size's glyphs, packed in rows into a single-channel texture as they are first met.
struct UiRenderer::Atlas {
    int pixelSize = 0;
    float scale = 0.0f;
    // In pixels: from the top of a line down to its baseline, and from one line's top to the next.
    float ascent = 0.0f, lineHeight = 0.0f;
    // Side of the square texture in texels; DrawText divides by it to get texture coordinates.
    int size = 0;
    GLuint texture = 0;
    // Next free texel and the tallest glyph in the current row. Packing starts at 1 and leaves a
    // texel between glyphs, so that linear filtering at a glyph's edge meets empty texels and not
    // its neighbour.
    int penX = 1, penY = 1, rowHeight = 0;
    // Set when a glyph finds no room and not cleared again. Characters met after that are cached
    // with their advance but no picture, so the text around them keeps its spacing.
    bool full = false;
    int lastUsed = 0;  // frame
    // Keyed by code point. References into an unordered_map survive rehashing, so a pointer from
    // GlyphFor stays good while further glyphs are added.
    std::unordered_map<std::uint32_t, Glyph> glyphs;
};

// Makes no GL call and reads no font; both wait for the first Draw that needs them.
UiRenderer::UiRenderer(Engine& engine, Renderer& renderer, std::string fontPath, std::vector<std::string> fallbacks)
    : engine_(engine),
      renderer_(renderer),
      context_(renderer.context()),
      fontPath_(std::move(fontPath)),
      fallbackFonts_(std::move(fallbacks)) {}

// Deleting GL objects needs a current context, so ReleaseGpu runs only once one has been made
// current.
UiRenderer::~UiRenderer() {
    // The pass is destroyed with (or before) the renderer, whose context outlives it.
    if (gpuReady_ && context_ && gl::Loaded() && context_->MakeCurrent()) ReleaseGpu();
}

UiRenderer& AddUiRenderer(Engine& engine, Renderer& renderer) {
    auto ui = std::make_shared<UiRenderer>(engine, renderer, UiRenderer::kDefaultFont,
                                           std::vector<std::string>(std::begin(UiRenderer::kFallbackFonts),
                                                                    std::end(UiRenderer::kFallbackFonts)));
    UiRenderer& ref = *ui;
    // The pass's function holds the shared pointer, so the renderer's overlay pass is what keeps
    // the UiRenderer alive. The returned reference is good only as long as that pass exists.
    renderer.AddOverlayPass(0, [ui](const RenderTargetInfo& target) { ui->Draw(target); });
    return ref;
}

// Tries whole names over the entire table before it tries parts of names. For "ui/button_yes_big"
// no key is equal; the second pass then reaches "button_yes" ahead of "button", so the box is
// green. A name that matches nothing gets the pale default box.
SpriteLook UiRenderer::LookOf(const std::string& sprite) {
    for (const SpriteRule& rule : kSpriteRules)
        if (sprite == rule.key) return rule.look;
    for (const SpriteRule& rule : kSpriteRules)
        if (sprite.find(rule.key) != std::string::npos) return rule.look;
    return kDefaultLook;
}

// ---- GPU ----

bool UiRenderer::EnsureGpu() {
    // One attempt for the lifetime of the object: after a failure the UI stays undrawn, instead of
    // compiling and logging again in each frame.
    if (gpuTried_) return gpuReady_;
    gpuTried_ = true;
    for (int k = 0; k < kKinds; ++k) {
        Program& p = programs_[static_cast<std::size_t>(k)];
        // The index is at once the UI_KIND compiled into the program and the integer value of Kind
        // that Draw uses to pick from programs_. By the shader's branches 0 is flat, 1 shapes, 2
        // glyphs and 3 textured, and the enum has to keep those values.
        p.id = Link(k);
        if (!p.id) return false;
        p.screen = gl::GetUniformLocation(p.id, "uScreen");
        p.texture = gl::GetUniformLocation(p.id, "uTexture");
    }
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &buffer_);
    // The vertex array records the buffer that is bound at the moment of each VertexAttribPointer
    // call, so both are bound before the attributes are described. The attribute numbers are the
    // layout locations of kVertex; a field added to Vertex needs a matching location there.
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto at = [](std::size_t bytes) { return reinterpret_cast<void*>(bytes); };
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, lx)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, hx)));
    gl::EnableVertexAttribArray(4);
    // Colours are stored as four bytes to keep vertices small; GL_TRUE makes GL hand them to the
    // shader as 0..1.
    gl::VertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, rgba)));
    gl::EnableVertexAttribArray(5);
    gl::VertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, mode)));
    gl::BindVertexArray(0);
    // Shapes sample a white texel, so that no batch needs "no texture".
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gl::GenTextures(1, &white_);
    gl::BindTexture(GL_TEXTURE_2D, white_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    vertices_.reserve(4096);
    batches_.reserve(64);
    gpuReady_ = gl::CheckErrors("setting up UI drawing");
    return gpuReady_;
}

// Needs the context to be current. Names are zeroed as they go, so a second call would delete
// nothing twice. gpuTried_ stays set, which means EnsureGpu does not build the objects again after
// this.
void UiRenderer::ReleaseGpu() {
    for (auto& [size, atlas] : atlases_)
        if (atlas->texture) gl::DeleteTextures(1, &atlas->texture);
    atlases_.clear();
    for (CachedTexture& t : textures_)
        if (t.name) gl::DeleteTextures(1, &t.name);
    textures_.clear();
    if (white_) gl::DeleteTextures(1, &white_);
    if (buffer_) gl::DeleteBuffers(1, &buffer_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
    for (Program& p : programs_) {
        if (p.id) gl::DeleteProgram(p.id);
        p = Program{};
    }
    white_ = buffer_ = vao_ = 0;
    gpuReady_ = false;
}

// Like EnsureGpu, this tries once and then repeats its answer. The configured font comes first,
// then the fallbacks in order until one loads; when none does, the method returns false and
// DrawText gives up before touching font_.
bool UiRenderer::LoadFont() {
    if (triedFont_) return fontLoaded_;
    triedFont_ = true;
    // A damaged font is refused before the rasteriser sees it; the default font stands in for another one.
    std::string error;
    fontFile_ = FontFile::Load(fontPath_, error);
    if (!fontFile_) Log::Warningf("Font '{}' could not be read ({})", fontPath_, error);
    for (std::size_t i = 0; !fontFile_ && i < fallbackFonts_.size(); ++i) {
        fontFile_ = FontFile::Load(fallbackFonts_[i], error);
        if (fontFile_)
            Log::Warningf("UI texts are drawn with '{}' instead", fallbackFonts_[i]);
        else
            Log::Warningf("Font '{}' could not be read either ({})", fallbackFonts_[i], error);
    }
    if (!fontFile_) {
        Log::Warning("No font could be read; UI texts are not drawn");
        return false;
    }
    // stb_truetype works on the font's bytes in place, so fontFile_ has to stay loaded as long as
    // font_ is used.
    font_ = fontFile_->info();
    fontLoaded_ = true;
    return true;
}

// ---- the frame ----

void UiRenderer::Draw(const RenderTargetInfo& target) {
    ++frame_;
    counting_ = 0;
    ui_ = engine_.GetSystem<UiSystem>();
    // With nothing to draw on, the method leaves before the counters at its end are written, so
    // quads_ and lastDrawCalls_ keep their earlier values.
    if (!ui_ || target.width < 1 || target.height < 1 || !EnsureGpu()) return;
    vertices_.clear();
    batches_.clear();
    targetSize_ = {static_cast<float>(target.width), static_cast<float>(target.height)};
    // The UI is laid out for its screen; a target of another size (a screenshot) gets it scaled.
    const glm::vec2 uiScreen(ui_->screenSize());
    // Pixels per canvas unit, for each axis on its own. With a 1920×1080 UI screen, a 960×540
    // target and a scale factor of 1 this is 0.5 by 0.5, so a box 200 units wide covers 100
    // pixels.
    pixelsPerUnit_ = targetSize_ / uiScreen * ui_->scaleFactor();

    const std::vector<UiElement> elements = ui_->Elements();
    // Has to run before the loop, because the tint of a button's image depends on the result.
    FindPressedButtons(elements);
    for (const UiElement& e : elements) {
        GameObject* object = e.object.TryGet();
        // The object may be gone although its element is still listed, and a box holding a NaN or
        // infinity would spread into the pixel coordinates computed from it.
        if (!object || e.box.Empty() || !Finite(e.box)) continue;
        const Rect r = ToPixels(e.box);
        for (const auto& component : object->components()) {
            Component* c = component.get();
            auto* behaviour = dynamic_cast<Behaviour*>(c);
            if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
            if (auto* image = dynamic_cast<Image*>(c)) {
                Color tint = Color::White();
                // The button is looked up on the image's own object. One that names no image tints
                // each image there; one that names an image tints just that one. Not being
                // interactable wins over being pressed.
                if (auto button = object->GetComponent<Button>(); button && button->isActiveAndEnabled() &&
                                                                  (!button->image || button->image == image)) {
                    if (!button->interactable) tint = kDisabledTint;
                    else if (IsPressed(button.TryGet())) tint = kPressedTint;
                }
                DrawImage(*image, r, tint, image->sprite.empty() && IsJoystickPart(*object));
            } else if (auto* raw = dynamic_cast<RawImage*>(c)) {
                DrawRawImage(*raw, r);
            } else if (auto* text = dynamic_cast<Text*>(c)) {
                DrawText(text->text, text->fontSize, static_cast<int>(text->alignment), text->color, r,
                         IsFocusedFieldText(*text));
            } else if (auto* stick = dynamic_cast<Joystick*>(c)) {
                // The kit's look when the scene gives it no pictures: a pale base and a knob at the stick.
                if (!object->GetComponent<Graphic>()) DrawShape(r, {SpriteShape::Circle, {1, 1, 1, 0.35f}}, Color::White());
                const UiRect* thumb = stick->thumb.TryGet();
                if (!thumb || !thumb->gameObject().GetComponent<Graphic>()) {
                    // A knob is drawn here only when the thumb has no graphic of its own. Its
                    // place is the thumb's box if the UI system knows one, otherwise it follows
                    // the axis: for a 200×200 base centred at (300, 300) with axis (1, 0), the
                    // radius is 100 and the knob reaches from (355, 255) to (445, 345).
                    std::optional<UiBox> knob = thumb ? ui_->BoxOf(thumb->gameObject()) : std::nullopt;
                    if (!knob) {
                        const float radius = 0.5f * std::min(e.box.size().x, e.box.size().y);
                        const glm::vec2 at = e.box.center() + stick->axis() * radius;
                        knob = UiBox{at - glm::vec2(radius * 0.45f), at + glm::vec2(radius * 0.45f)};
                    }
                    DrawShape(ToPixels(*knob), {SpriteShape::Circle, {1, 1, 1, 0.8f}}, Color::White());
                }
            } else if (auto* map = dynamic_cast<MiniMapController*>(c)) {
                const glm::vec2 half = e.box.size() * 0.5f;
                const float blip = 0.07f * std::min(e.box.size().x, e.box.size().y);
                for (const MiniMapBlip& b : map->Blips()) {
                    // Positions run from -1 to 1 across the map and are clamped, so far things sit
                    // at its rim. Subtracting half a blip keeps the mark inside: in a 200 unit map
                    // a blip is 14 wide, and position 1 puts its centre 93 from the middle and its
                    // edge exactly at 100.
                    const glm::vec2 at = e.box.center() + glm::clamp(b.position, -1.0f, 1.0f) * (half - blip * 0.5f);
                    DrawShape(ToPixels({at - glm::vec2(blip * 0.5f), at + glm::vec2(blip * 0.5f)}), LookOf(b.sprite),
                              Color::White());
                }
            }
        }
    }
    // Appended after the elements so that adverts cover the UI, with the debug overlay on top of
    // both.
    DrawAdverts();
    if (renderer_.debugOverlay) DrawDebugOverlay();

    if (!vertices_.empty()) {
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindVertexArray(vao_);
        gl::BindBuffer(GL_ARRAY_BUFFER, buffer_);
        // Capacity counts vertices, not bytes. Growing to at least double keeps reallocation rare
        // while the UI slowly gets bigger: with room for 600 and 700 needed, it becomes 1200.
        // Below that the old storage is reused and just the used front part is overwritten.
        if (vertices_.size() > bufferCapacity_) {
            bufferCapacity_ = std::max(vertices_.size(), bufferCapacity_ * 2);
            gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity_ * sizeof(Vertex)), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                          vertices_.data());
        // These remember the GL state so that a batch changes only what differs from the one
        // before. Starting from -1 and 0 forces the first drawn batch to set its program and
        // texture, whatever TextureFor or the atlas code bound while the vertices were collected.
        int kind = -1;
        GLuint texture = 0;
        bool blending = true;  // as the renderer hands the pass over
        for (const Batch& b : batches_) {
            if (b.count == 0) continue;
            if (b.kind != kind) {
                kind = b.kind;
                const Program& p = programs_[static_cast<std::size_t>(kind)];
                gl::UseProgram(p.id);
                // Uniforms belong to a program, so they are set again after each switch.
                gl::Uniform2f(p.screen, targetSize_.x, targetSize_.y);
                gl::Uniform1i(p.texture, 0);
            }
            if (b.texture != texture) {
                texture = b.texture;
                gl::BindTexture(GL_TEXTURE_2D, texture);
            }
            if (b.blend != blending) {
                blending = b.blend;
                if (blending) gl::Enable(GL_BLEND);
                else gl::Disable(GL_BLEND);
            }
            gl::DrawArrays(GL_TRIANGLES, b.first, b.count);
            ++counting_;
        }
        // Handed back with blending on, as the pass received it.
        if (!blending) gl::Enable(GL_BLEND);
        gl::BindTexture(GL_TEXTURE_2D, 0);
        gl::BindVertexArray(0);
        gl::CheckErrors("drawing the UI");
    }
    // Counted in sixes of vertices; the single triangles of a radial fill count as half a quad
    // each.
    quads_ = static_cast<int>(vertices_.size() / 6);
    lastDrawCalls_ = counting_;

    // A window resized many times leaves atlases of sizes no longer used: those beyond a few go.
    if (atlases_.size() > 16)
        for (auto it = atlases_.begin(); it != atlases_.end();) {
            // Runs only above 16 sizes, and then keeps just those used in this very frame; a size
            // that comes back later is rasterised again by AtlasFor. Deleting here is in time
            // because the batches that refer to these textures have already been drawn.
            if (it->second->lastUsed == frame_) {
                ++it;
                continue;
            }
            if (it->second->texture) gl::DeleteTextures(1, &it->second->texture);
            it = atlases_.erase(it);
        }
    // Textures of raw images not seen for a while are let go.
    textures_.erase(std::remove_if(textures_.begin(), textures_.end(),
                                   [&](CachedTexture& t) {
                                       // An entry goes once its source has been destroyed, or
                                       // after 120 frames without being drawn, about two seconds
                                       // at 60 frames a second.
                                       if (!t.source.expired() && frame_ - t.lastUsed < 120) return false;
                                       if (t.name) gl::DeleteTextures(1, &t.name);
                                       return true;
                                   }),
                    textures_.end());
}

// Canvas y runs up and pixel y runs down, so the box's upper edge becomes y0. With a target 1080
// high and one pixel per unit, a box from y = 100 to 300 becomes y0 = 780 and y1 = 980.
UiRenderer::Rect UiRenderer::ToPixels(const UiBox& box) const {
    const float h = targetSize_.y;
    return {box.min.x * pixelsPerUnit_.x, h - box.max.y * pixelsPerUnit_.y, box.max.x * pixelsPerUnit_.x,
            h - box.min.y * pixelsPerUnit_.y};
}

// Rebuilds the list for this frame from the mouse and the live touches, so several buttons can
// look pressed at once. The raw pointers in pressed_ are meant for the frame in which they were
// collected.
void UiRenderer::FindPressedButtons(const std::vector<UiElement>& elements) {
    pressed_.clear();
    auto at = [&](glm::vec2 screen) {
        const glm::vec2 p = ui_->ScreenToCanvas(screen);
        // Searched backwards because the last element is drawn on top. The first raycast target
        // under the pointer ends the search even if no button handles it, so a panel in front
        // keeps the buttons behind it from looking pressed.
        for (auto it = elements.rbegin(); it != elements.rend(); ++it)
            if (it->raycastTarget && !it->box.Empty() && it->box.Contains(p)) {
                Ref<Component> handler = UiSystem::HandlerFor(it->object);
                if (auto* b = dynamic_cast<const Button*>(handler.TryGet())) pressed_.push_back(b);
                return;
            }
    };
    if (Input::GetMouseButton(0)) at(Input::mousePosition());
    for (const Touch& t : Input::touches())
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) at(t.position);
}

// Compares addresses and does not follow the stored pointers; a button held by two fingers may be
// listed twice without any effect.
bool UiRenderer::IsPressed(const Button* button) const {
    return std::find(pressed_.begin(), pressed_.end(), button) != pressed_.end();
}

// ---- geometry ----

UiRenderer::Vertex UiRenderer::MakeVertex(glm::vec2 p, glm::vec2 uv, const Rect& shape, Color c, float mode) const {
    // Local coordinates are measured from the centre of `shape`, not of the piece being drawn, so
    // a partly filled bar shows a cut of the whole shape and not a squeezed one. Their y points
    // up, as the star and lock in the shader expect. For a shape from (100, 50) to (200, 100), the
    // corner at (200, 50) gets local (50, 25) and half size (50, 25).
    const glm::vec2 centre{(shape.x0 + shape.x1) * 0.5f, (shape.y0 + shape.y1) * 0.5f};
    return {p.x, p.y, uv.x, uv.y, p.x - centre.x, centre.y - p.y, (shape.x1 - shape.x0) * 0.5f,
            (shape.y1 - shape.y0) * 0.5f, {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}, mode};
}

// Comparing floats for equality works because callers pass these very constants through unchanged.
// Any other mode counts as a shape.
UiRenderer::Kind UiRenderer::KindOf(float mode) {
    return mode == kGlyph ? Kind::Glyph : mode == kTextured ? Kind::Textured : mode == kFlat ? Kind::Flat : Kind::Shape;
}

// Makes the last batch fit what is about to be drawn, or opens a new one. Only neighbours are
// merged, since reordering would change what covers what. It must be called before the vertices
// are appended, because a new batch takes its start from the current size of vertices_; the caller
// then adds its vertex count.
void UiRenderer::Use(Kind kind, GLuint texture, bool blend) {
    const int k = static_cast<int>(kind);
    // Flat quads and shapes read no texture, so whatever is bound does for them.
    const bool samples = kind == Kind::Glyph || kind == Kind::Textured;
    if (!batches_.empty()) {
        Batch& last = batches_.back();
        if (last.kind == k && last.blend == blend && (!samples || last.texture == texture)) return;
        if (last.count == 0) {
            last = {samples ? texture : last.texture, k, blend, last.first, 0};
            return;
        }
        // Carrying the previous texture along avoids a rebind: glyphs, a flat box and more glyphs
        // from the same atlas make three batches but bind the texture once.
        if (!samples) texture = last.texture;
    } else if (!samples) {
        texture = white_;
    }
    batches_.push_back({texture, k, blend, static_cast<GLint>(vertices_.size()), 0});
}

// A flat quad of full alpha covers what is under it exactly, so it needs no blending, which a
// software rasteriser pays for per pixel.
bool UiRenderer::NeedsBlend(Kind kind, Color c) { return kind != Kind::Flat || Channel(c.a) < 255; }

// `r` is the area to cover and `shape` the full outline it is cut from; they differ only for
// partial fills. A texture of 0 stands for the white texel. The four corners become two triangles
// sharing the diagonal b–d, so Draw needs no index buffer.
void UiRenderer::Quad(const Rect& r, const Rect& shape, glm::vec2 uv0, glm::vec2 uv1, Color c, float mode,
                      GLuint texture) {
    // Written so that a rectangle or alpha that is not a number draws nothing.
    if (!(r.x1 > r.x0) || !(r.y1 > r.y0) || !(c.a > 0.0f) || !std::isfinite(r.x1 - r.x0) || !std::isfinite(r.y1 - r.y0))
        return;
    const Kind kind = KindOf(mode);
    Use(kind, texture ? texture : white_, NeedsBlend(kind, c));
    const Vertex a = MakeVertex({r.x0, r.y0}, uv0, shape, c, mode);
    const Vertex b = MakeVertex({r.x1, r.y0}, {uv1.x, uv0.y}, shape, c, mode);
    const Vertex d = MakeVertex({r.x0, r.y1}, {uv0.x, uv1.y}, shape, c, mode);
    const Vertex e = MakeVertex({r.x1, r.y1}, uv1, shape, c, mode);
    for (const Vertex& v : {a, b, d, b, e, d}) vertices_.push_back(v);
    batches_.back().count += 6;
}

void UiRenderer::Triangle(const glm::vec2 (&p)[3], const Rect& shape, Color c, float mode) {
    // All three points are checked before anything is appended, so a bad one cannot leave half a
    // triangle in the list.
    for (const glm::vec2& q : p)
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    const Kind kind = KindOf(mode);
    Use(kind, white_, NeedsBlend(kind, c));
    for (const glm::vec2& q : p) vertices_.push_back(MakeVertex(q, {0, 0}, shape, c, mode));
    batches_.back().count += 3;
}

void UiRenderer::DrawShape(const Rect& r, SpriteLook look, Color tint) {
    // A plain box goes to the flat program and not to the shape one, which spares the distance
    // arithmetic and, at full alpha, the blending too.
    const float mode = look.shape == SpriteShape::Box ? kFlat : ShapeMode(look.shape);
    Quad(r, r, {0, 0}, {0, 0}, Multiply(look.color, tint), mode, 0);
}

// The nearest input field at or above the text decides, and the search stops there even if that
// field is not focused. Other texts inside the same field get no caret, because only its
// textComponent matches.
bool UiRenderer::IsFocusedFieldText(const Text& text) {
    for (const GameObject* o = &text.gameObject(); o; o = o->ParentObject())
        if (Ref<InputField> field = o->GetComponent<InputField>())
            return field->isFocused() && field->textComponent == &text;
    return false;
}

// True for the object carrying the joystick, or for a direct child that is its thumb. DrawImage
// then uses a disc where an image without a sprite would otherwise be a box.
bool UiRenderer::IsJoystickPart(const GameObject& object) {
    if (object.GetComponent<Joystick>()) return true;
    const GameObject* parent = object.ParentObject();
    const Ref<Joystick> stick = parent ? parent->GetComponent<Joystick>() : Ref<Joystick>();
    const UiRect* thumb = stick ? stick->thumb.TryGet() : nullptr;
    return thumb && &thumb->gameObject() == &object;
}

void UiRenderer::DrawImage(const Image& image, const Rect& r, Color tint, bool round) {
    // No sprite: a plain box in the image's colour, which is how the scenes draw panels and shades
    // (and a disc for the joystick's base and knob).
    const SpriteLook look = !image.sprite.empty() ? LookOf(image.sprite)
                            : round               ? SpriteLook{SpriteShape::Circle, Color::White()}
                                                  : SpriteLook{SpriteShape::Box, Color::White()};
    const Color c = Multiply(Multiply(look.color, image.color), tint);
    const float mode = look.shape == SpriteShape::Box ? kFlat : ShapeMode(look.shape);
    const float fill = image.fillAmount();
    if (image.fillMethod == FillMethod::None || fill >= 1.0f) {
        Quad(r, r, {0, 0}, {0, 0}, c, mode, 0);
        return;
    }
    if (fill <= 0.0f) return;
    Rect part = r;
    switch (image.fillMethod) {
        // For a box from x = 100 to 300 and a fill of 0.25, origin 1 keeps 250 to 300 and any
        // other origin keeps 100 to 150. The full box is still passed as the shape, so the bar's
        // rounded end stays where it was and the cut edge is straight.
        case FillMethod::Horizontal:
            if (image.fillOrigin == 1) part.x0 = r.x1 - (r.x1 - r.x0) * fill;
            else part.x1 = r.x0 + (r.x1 - r.x0) * fill;
            Quad(part, r, {0, 0}, {0, 0}, c, mode, 0);
            return;
        case FillMethod::Vertical:  // origin 0 is the bottom, which is the larger pixel y
            // Origin 1 grows down from the top. For y from 0 to 200 and a fill of 0.25 it keeps 0
            // to 50, while the other origin keeps 150 to 200.
            if (image.fillOrigin == 1) part.y1 = r.y0 + (r.y1 - r.y0) * fill;
            else part.y0 = r.y1 - (r.y1 - r.y0) * fill;
            Quad(part, r, {0, 0}, {0, 0}, c, mode, 0);
            return;
        case FillMethod::Radial360: break;
        case FillMethod::None: return;
    }
    // A fan about the centre through the box's corners inside the sweep: every pair of neighbouring
    // rim points lies on one edge, so the triangles cover exactly the swept part of the box.
    if (c.a <= 0.0f) return;
    const glm::vec2 h{(r.x1 - r.x0) * 0.5f, (r.y1 - r.y0) * 0.5f};
    const glm::vec2 centre{r.x0 + h.x, r.y0 + h.y};
    static constexpr glm::vec2 kStarts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // y up: bottom, right, top, left
    // An origin outside 0..3 is clamped so that it cannot index past the table.
    const glm::vec2 s = kStarts[std::clamp(image.fillOrigin, 0, 3)];
    const float dir = image.fillClockwise ? -1.0f : 1.0f;  // clockwise turns negatively with y up
    constexpr float kTwoPi = 6.28318530718f;
    auto rim = [&](float phi) {  // the point of the box's edge at sweep angle phi, in pixels
        const float cs = std::cos(phi), sn = std::sin(phi) * dir;
        const glm::vec2 d{s.x * cs - s.y * sn, s.x * sn + s.y * cs};
        // The distance along the unit direction d to the nearer pair of box sides. With half sizes
        // (100, 50) and d = (0.6, 0.8) the candidates are 166.7 and 62.5; the smaller lands on
        // (37.5, 50), on the upper edge. A component near zero never reaches its side, so it gets
        // a huge distance and the other one decides.
        const float t = std::min(std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e30f,
                                 std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e30f);
        return glm::vec2{centre.x + d.x * t, centre.y - d.y * t};
    };
    float corners[4];
    int count = 0;
    // Finds the angle at which the sweep passes each corner, measured from the start in the
    // turning direction and wrapped to 0..2π. For a square filled clockwise from the bottom, the
    // corners lie at 45°, 135°, 225° and 315°; a fill of 0.5 sweeps 180° and keeps the first two,
    // which gives three triangles.
    for (glm::vec2 k : {glm::vec2{h.x, h.y}, glm::vec2{-h.x, h.y}, glm::vec2{-h.x, -h.y}, glm::vec2{h.x, -h.y}}) {
        const float cross = s.x * k.y - s.y * k.x, dot = s.x * k.x + s.y * k.y;
        float phi = std::atan2(cross * dir, dot);
        if (phi < 0.0f) phi += kTwoPi;
        // Strictly less, so a corner exactly at the end of the sweep is not added twice; the last
        // rim point below already stands there.
        if (phi < fill * kTwoPi) corners[count++] = phi;
    }
    // The corners are visited in a fixed order, but the sweep may start at any side and turn
    // either way.
    std::sort(corners, corners + count);
    glm::vec2 last = rim(0.0f);
    // One step more than there are corners: the last one closes the fan at the end of the sweep.
    for (int i = 0; i <= count; ++i) {
        const glm::vec2 next = rim(i < count ? corners[i] : fill * kTwoPi);
        const glm::vec2 tri[3] = {centre, last, next};
        Triangle(tri, r, c, mode);
        last = next;
    }
}

// Returns the GL texture for a picture, uploading it when it is new or its revision has changed.
// Code that alters the pixels must therefore change the revision as well, or the old picture stays
// on screen. The cache refers to its sources weakly and does not keep them alive.
GLuint UiRenderer::TextureFor(const std::shared_ptr<UiTexture>& texture) {
    CachedTexture* entry = nullptr;
    for (CachedTexture& t : textures_)
        if (!t.source.expired() && t.source.lock() == texture) entry = &t;
    if (!entry) {
        textures_.push_back({texture, 0, 0, frame_});
        entry = &textures_.back();
        gl::GenTextures(1, &entry->name);
        gl::BindTexture(GL_TEXTURE_2D, entry->name);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Any value other than the current revision would do; the difference makes the check below
        // upload the pixels.
        entry->revision = texture->revision + 1;  // not uploaded yet
    }
    entry->lastUsed = frame_;
    if (entry->revision != texture->revision) {
        gl::BindTexture(GL_TEXTURE_2D, entry->name);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       texture->rgba.data());
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        entry->revision = texture->revision;
    }
    return entry->name;
}

void UiRenderer::DrawRawImage(const RawImage& raw, const Rect& r) {
    if (raw.texture && raw.texture->Valid()) {
        // Rows are stored top first, so the first row sits at v = 0 at the top of the quad.
        Quad(r, r, {0, 0}, {1, 1}, raw.color, kTextured, TextureFor(raw.texture));
        return;
    }
    // A named picture: there are no picture files, so it is drawn as the sprite of that name.
    if (!raw.textureName.empty()) DrawShape(r, LookOf(raw.textureName), raw.color);
}

// ---- text ----

UiRenderer::Atlas* UiRenderer::AtlasFor(int pixelSize) {
    // Also marks the atlas as used in this frame, which is what saves it from the clean-up at the
    // end of Draw.
    if (auto it = atlases_.find(pixelSize); it != atlases_.end()) {
        it->second->lastUsed = frame_;
        return it->second.get();
    }
    auto atlas = std::make_unique<Atlas>();
    atlas->lastUsed = frame_;
    atlas->pixelSize = pixelSize;
    // The font size is the height of the em square in pixels, not the height of a capital or of
    // the whole line.
    atlas->scale = stbtt_ScaleForMappingEmToPixels(font_, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(font_, &ascent, &descent, &gap);
    atlas->ascent = static_cast<float>(ascent) * atlas->scale;
    // Descent is normally negative in font units, so subtracting it adds the part below the
    // baseline: 1900 and -500 with no gap make 2400 units, or 24 pixels at a scale of 0.01.
    atlas->lineHeight = static_cast<float>(ascent - descent + gap) * atlas->scale;
    atlas->size = pixelSize <= 24 ? 512 : pixelSize <= 64 ? 1024 : 2048;
    gl::GenTextures(1, &atlas->texture);
    gl::BindTexture(GL_TEXTURE_2D, atlas->texture);
    // The texture is uploaded full of zeros because glyphs fill only part of it, and filtering
    // reads the empty texels around them.
    glyphScratch_.assign(static_cast<std::size_t>(atlas->size) * static_cast<std::size_t>(atlas->size), 0);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->size, atlas->size, 0, GL_RED, GL_UNSIGNED_BYTE, glyphScratch_.data());
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The map owns the Atlas through a pointer, so its address stays the same after the move and
    // when other sizes are added.
    Atlas* raw = atlas.get();
    atlases_.emplace(pixelSize, std::move(atlas));
    // The printable ASCII range at once; anything else as it is first met.
    for (std::uint32_t cp = 32; cp < 127; ++cp) GlyphFor(*raw, cp);
    return raw;
}

// Returns the cached glyph, or measures, rasterises and packs it first. The result is not null: a
// glyph without a picture still comes back with its advance.
const UiRenderer::Glyph* UiRenderer::GlyphFor(Atlas& atlas, std::uint32_t codepoint) {
    if (auto it = atlas.glyphs.find(codepoint); it != atlas.glyphs.end()) return &it->second;
    const int cp = static_cast<int>(codepoint);
    // U+FFFD is let through even when the font lacks it, otherwise the call would recurse without
    // end; the font's own glyph for missing characters is used then.
    if (!stbtt_FindGlyphIndex(font_, cp) && codepoint != 0xFFFD && codepoint != ' ')
        return GlyphFor(atlas, 0xFFFD);  // the font's replacement character stands in for what it lacks
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(font_, cp, &advance, &bearing);
    g.advance = static_cast<float>(advance) * atlas.scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(font_, cp, atlas.scale, atlas.scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    // Offset from the pen on the baseline to the bitmap's top left corner, with y down, so it is
    // negative for the part above the baseline.
    g.offsetX = x0;
    g.offsetY = y0;
    if (w > 0 && h > 0 && !atlas.full) {
        // Starts a new row when the glyph and its gap would pass the right edge. With a 512
        // texture, penX at 500 and a glyph 20 wide, 521 is too far; the pen returns to 1 and drops
        // below the tallest glyph of the finished row.
        if (atlas.penX + w + 1 > atlas.size) {
            atlas.penX = 1;
            atlas.penY += atlas.rowHeight + 1;
            atlas.rowHeight = 0;
        }
        if (atlas.penY + h + 1 > atlas.size || w + 2 > atlas.size) {
            atlas.full = true;
            Log::Warningf("The glyph atlas for {} pixel text is full; further characters are not drawn",
                          atlas.pixelSize);
        } else {
            glyphScratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            stbtt_MakeCodepointBitmap(font_, glyphScratch_.data(), w, h, w, atlas.scale, atlas.scale, cp);
            gl::BindTexture(GL_TEXTURE_2D, atlas.texture);
            // Rows are w bytes long without padding. GL's default alignment of 4 would skip bytes
            // after each row whose width is not a multiple of four and slant the glyph.
            gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl::TexSubImage2D(GL_TEXTURE_2D, 0, atlas.penX, atlas.penY, w, h, GL_RED, GL_UNSIGNED_BYTE,
                              glyphScratch_.data());
            gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            g.x0 = atlas.penX;
            g.y0 = atlas.penY;
            g.x1 = atlas.penX + w;
            g.y1 = atlas.penY + h;
            atlas.penX += w + 1;
            atlas.rowHeight = std::max(atlas.rowHeight, h);
        }
    }
    return &atlas.glyphs.emplace(codepoint, g).first->second;
}

void UiRenderer::DrawText(const std::string& text, int fontSize, int alignment, Color color, const Rect& r,
                          bool caret) {
    // LoadFont is last in the test, so the font is not read until there is visible text to draw.
    // An empty text is let through when a caret is wanted, so a focused empty field still shows
    // its typing point.
    if ((text.empty() && !caret) || fontSize <= 0 || !(color.a > 0.0f) || !(r.x1 > r.x0) || !(r.y1 > r.y0) || !LoadFont()) return;
    // Text is rasterised at its final size instead of being scaled: size 36 at 0.5 pixels per unit
    // uses the 18 pixel atlas. The upper limit bounds how large a glyph has to fit into an atlas,
    // and text under 2 pixels is left out.
    const int pixelSize = std::clamp(static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelsPerUnit_.y)), 0, 256);
    if (pixelSize < 2) return;
    Atlas* atlas = AtlasFor(pixelSize);
    DecodeUtf8(text, codepoints_);

    // Lines: broken at '\n' and, where a line would leave the box, at the last space (or, for a
    // word longer than the box, before the character that does not fit).
    const float boxWidth = r.x1 - r.x0;
    lines_.clear();
    std::size_t lineStart = 0, lastSpace = SIZE_MAX;
    float width = 0.0f, widthAtSpace = 0.0f;
    for (std::size_t i = 0; i < codepoints_.size(); ++i) {
        const std::uint32_t cp = codepoints_[i];
        if (cp == '\n') {
            lines_.push_back({lineStart, i, width});
            lineStart = i + 1;
            lastSpace = SIZE_MAX;
            width = 0.0f;
            continue;
        }
        const float advance = GlyphFor(*atlas, cp)->advance;
        if (cp == ' ') {
            lastSpace = i;
            // The width before the space, so a line broken here does not count it.
            widthAtSpace = width;
        }
        // A space never forces a break, and a line always takes at least one character, so a box
        // narrower than one letter still moves forward. With letters and spaces 10 wide and a box
        // of 55, "aaa bbb" overflows at the second b: the first line ends at the space with width
        // 30 and the next starts at the first b.
        if (width + advance > boxWidth && i > lineStart && cp != ' ') {
            if (lastSpace != SIZE_MAX) {
                lines_.push_back({lineStart, lastSpace, widthAtSpace});
                lineStart = lastSpace + 1;
                width = 0.0f;
                // The letters between the space and this one move to the new line, so their width
                // is summed afresh.
                for (std::size_t k = lineStart; k < i; ++k) width += GlyphFor(*atlas, codepoints_[k])->advance;
            } else {
                lines_.push_back({lineStart, i, width});
                lineStart = i;
                width = 0.0f;
            }
            lastSpace = SIZE_MAX;
        }
        width += advance;
    }
    // Added even for an empty text, so there is at least one line to carry the caret.
    lines_.push_back({lineStart, codepoints_.size(), width});
    // Trailing spaces do not count for alignment.
    for (Line& line : lines_)
        while (line.end > line.begin && codepoints_[line.end - 1] == ' ') {
            line.width -= GlyphFor(*atlas, ' ')->advance;
            --line.end;
        }

    // Lines that do not fit the box's height are dropped (the first one always shows, clipped).
    const float boxHeight = r.y1 - r.y0;
    // The lower bound of 1 keeps the first line. The upper one keeps the conversion to an integer
    // in range if the line height is tiny or zero. A box of 100 with lines of 30 gives 3.33, so
    // three lines stay.
    const float rows = std::clamp(boxHeight / atlas->lineHeight, 1.0f, 1.0e6f);
    const auto fit = static_cast<std::size_t>(rows);
    if (lines_.size() > fit) lines_.resize(fit);
    const float blockHeight = atlas->lineHeight * static_cast<float>(lines_.size());
    // The value counts across the columns first: 5 gives column 2 and row 1, which is right and
    // middle.
    const int column = alignment % 3, row = alignment / 3;  // TextAnchor: upper/middle/lower × left/centre/right
    float top = row == 0 ? r.y0 : row == 1 ? r.y0 + (boxHeight - blockHeight) * 0.5f : r.y1 - blockHeight;
    const float inv = 1.0f / static_cast<float>(atlas->size);

    for (std::size_t n = 0; n < lines_.size(); ++n) {
        const Line& line = lines_[n];
        float pen = column == 0 ? r.x0 : column == 1 ? r.x0 + (boxWidth - line.width) * 0.5f : r.x1 - line.width;
        // The baseline and the glyph positions are rounded to whole pixels so that atlas texels
        // fall one to one on the target and text stays sharp. The pen itself keeps its fraction,
        // so rounding errors do not add up along the line.
        const float baseline = std::round(top + atlas->ascent);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = GlyphFor(*atlas, codepoints_[i]);
            if (g->x1 > g->x0) {
                const float gx = std::round(pen) + static_cast<float>(g->offsetX);
                const float gy = baseline + static_cast<float>(g->offsetY);
                Rect q{gx, gy, gx + static_cast<float>(g->x1 - g->x0), gy + static_cast<float>(g->y1 - g->y0)};
                // Clipped to the box, texture coordinates with it, so nothing is drawn outside.
                const Rect c{std::max(q.x0, r.x0), std::max(q.y0, r.y0), std::min(q.x1, r.x1), std::min(q.y1, r.y1)};
                // Each pixel cut off the quad takes one texel off the glyph: with the glyph at
                // texel 100 and 3 pixels clipped on the left, sampling starts at 103. A glyph
                // wholly outside ends up with no positive width or height, and Quad drops it.
                const glm::vec2 uv0{(static_cast<float>(g->x0) + (c.x0 - q.x0)) * inv,
                                    (static_cast<float>(g->y0) + (c.y0 - q.y0)) * inv};
                const glm::vec2 uv1{(static_cast<float>(g->x1) - (q.x1 - c.x1)) * inv,
                                    (static_cast<float>(g->y1) - (q.y1 - c.y1)) * inv};
                Quad(c, c, uv0, uv1, color, kGlyph, atlas->texture);
            }
            pen += g->advance;
            // Kerning is looked up only between characters of the same line, in font units that
            // need the atlas scale.
            if (i + 1 < line.end)
                pen += static_cast<float>(stbtt_GetCodepointKernAdvance(font_, static_cast<int>(codepoints_[i]),
                                                                        static_cast<int>(codepoints_[i + 1]))) *
                       atlas->scale;
        }
        if (caret && n + 1 == lines_.size()) {  // the typing point after the last character
            // The bar is 1 pixel wide for small text and 2 for 28 pixel text. It is pushed back
            // from the right edge so that it still shows when the line fills the box.
            const float w = std::max(1.0f, std::round(static_cast<float>(pixelSize) / 14.0f));
            const float x = std::min(std::round(pen), r.x1 - w);
            const Rect bar{x, std::max(top, r.y0), x + w, std::min(top + atlas->lineHeight, r.y1)};
            Quad(bar, bar, {0, 0}, {0, 0}, color, kFlat, 0);
        }
        top += atlas->lineHeight;
    }
}

// ---- adverts and the debug overlay ----

void UiRenderer::DrawAdverts() {
    AdsService* ads = engine_.GetSystem<AdsService>();
    if (!ads) return;
    const glm::vec2 canvas = ui_->canvasSize();
    const Color frame{0.12f, 0.12f, 0.14f, 0.92f};
    const Color label{1.0f, 1.0f, 1.0f, 1.0f};
    for (const AdsService::Banner& b : ads->banners()) {
        // Sizes in canvas units: a phone banner's points doubled for the 1920×1080 reference.
        const glm::vec2 size = b.size == BannerSize::MediumRectangle ? glm::vec2(600, 500)
                               : b.size == BannerSize::Standard  ? glm::vec2(640, 100)
                                                                 : glm::vec2(canvas.x, 110);
        // Canvas y starts at the bottom, so on a canvas 1080 high a banner of height 100 at the
        // top starts at y = 980.
        const float y = b.position == BannerPosition::Top      ? canvas.y - size.y
                        : b.position == BannerPosition::Bottom ? 0.0f
                                                               : (canvas.y - size.y) * 0.5f;
        const UiBox box{{(canvas.x - size.x) * 0.5f, y}, {(canvas.x + size.x) * 0.5f, y + size.y}};
        const Rect r = ToPixels(box);
        DrawShape(r, {SpriteShape::Box, frame}, Color::White());
        debugText_.clear();
        fmt::format_to(std::back_inserter(debugText_), "Advert (banner, {})", BannerSizeName(b.size));
        DrawText(debugText_, 36, static_cast<int>(TextAnchor::MiddleCenter),
                 label, r);
    }
    const Rect whole = ToPixels({{0, 0}, canvas});
    if (auto code = ads->interstitial()) {
        DrawShape(whole, {SpriteShape::Box, frame}, Color::White());
        debugText_.clear();
        fmt::format_to(std::back_inserter(debugText_), "Advert {}\ncloses by itself", *code);
        DrawText(debugText_, 64, static_cast<int>(TextAnchor::MiddleCenter),
                 label, whole);
    }
    if (ads->rewardedPlaying()) {
        DrawShape(whole, {SpriteShape::Box, frame}, Color::White());
        debugText_.clear();
        fmt::format_to(std::back_inserter(debugText_), "Rewarded video\n{:.0f} / {:.0f} s",
                       std::floor(ads->rewardedElapsed()), ads->rewardedLength);
        DrawText(debugText_, 64, static_cast<int>(TextAnchor::MiddleCenter), label, whole);
    }
    if (ads->debug && !ads->debugLines().empty()) {
        debugText_.clear();
        // debugText_ is one buffer shared by the texts here and in the debug overlay. DrawText has
        // turned it into vertices by the time it returns, so it can be cleared and filled again at
        // once.
        for (const std::string& line : ads->debugLines()) (debugText_ += line) += '\n';
        DrawText(debugText_, 28, static_cast<int>(TextAnchor::LowerLeft), {1, 1, 0.6f, 1},
                 ToPixels({{20, 20}, {canvas.x * 0.6f, canvas.y * 0.5f}}));
    }
}

// The UI's own draw call figure is from the previous completed frame, since this frame's batches
// are issued only after the overlay has been added to them. A frame time of 20 ms reads as 50 fps,
// and a time of 0, before anything is measured, as 0 and not as a division by zero.
void UiRenderer::DrawDebugOverlay() {
    const RenderStats& s = renderer_.stats();
    debugText_.clear();
    fmt::format_to(std::back_inserter(debugText_),
                   "{:.2f} ms ({:.0f} fps)\ndraw calls {} (UI {})\ncameras {}  meshes {}  shadow casters {}\n"
                   "lines {}  particles {}",
                   s.averageFrameTimeMs, s.averageFrameTimeMs > 0.0f ? 1000.0f / s.averageFrameTimeMs : 0.0f,
                   s.drawCalls, lastDrawCalls_, s.cameras, s.meshes, s.shadowCasters, s.lineSegments, s.particles);
    const glm::vec2 canvas = ui_->canvasSize();
    const UiBox box{{16, canvas.y - 200}, {760, canvas.y - 16}};
    const Rect r = ToPixels(box);
    DrawShape(r, {SpriteShape::Box, {0, 0, 0, 0.6f}}, Color::White());
    // The text is inset from the panel by pixels, not canvas units, so this margin does not grow
    // with the UI scale.
    DrawText(debugText_, 30, static_cast<int>(TextAnchor::UpperLeft), {0.6f, 1.0f, 0.6f, 1.0f},
             {r.x0 + 8, r.y0 + 6, r.x1 - 8, r.y1 - 6});
}

}  // namespace engine
