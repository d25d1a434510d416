#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/render/Gl.h"

struct stbtt_fontinfo;

namespace engine {
class FontFile;
}

namespace engine {

class Engine;
class GameObject;
class Renderer;
class RenderContext;
class UiSystem;
class Button;
class Image;
class Text;
class RawImage;
struct RenderTargetInfo;
struct UiTexture;
struct UiBox;
struct UiElement;

// The shapes UI sprites are drawn as: there are no picture files, each sprite name stands for a
// simple shape in a colour.
enum class SpriteShape { Box, RoundedBox, Circle, Star, Lock, Coin, Ring };

struct SpriteLook {
    SpriteShape shape = SpriteShape::RoundedBox;
    Color color;
};

// Draws the UI model over the 3D picture as one of the renderer's overlay passes: every element
// of the enabled canvases back to front (images as tinted sprite shapes with their fill, raw
// images as textures, texts with stb_truetype and DejaVu Sans, button tints), the joystick and
// minimap kits, the placeholder adverts and the F3 debug text. All quads of a frame go into one
// vertex buffer; draw calls break only where the texture, the kind of quad (plain, shape, glyph,
// picture) or the need to blend changes.
class UiRenderer {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Button looks, multiplied into the button's picture colour (Unity's usual colour block).
    static constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    static constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    // Fonts of the same family that stand in, in order, when the default one is missing or damaged.
    static constexpr const char* kFallbackFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
                                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                                     "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};

    // `fontPath` is drawn with; each of `fallbacks` is tried in turn when it cannot be read (or is damaged).
    UiRenderer(Engine& engine, Renderer& renderer, std::string fontPath = kDefaultFont,
               std::vector<std::string> fallbacks = {});
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // The overlay pass: draws everything into `target` (the context is current).
    void Draw(const RenderTargetInfo& target);

    // What a sprite name is drawn as; names not in the table get the default look.
    static SpriteLook LookOf(const std::string& sprite);

    // Last frame's counts, for tests and the benchmarks.
    int quadsDrawn() const { return quads_; }
    int drawCalls() const { return lastDrawCalls_; }
    int atlasCount() const { return static_cast<int>(atlases_.size()); }
    bool hasFont() const { return fontLoaded_; }

private:
    struct Vertex {
        float x, y;    // target pixels, top-left origin
        float u, v;    // texture coordinates
        float lx, ly;  // position about the shape's centre in pixels, y up
        float hx, hy;  // the shape's half size in pixels
        std::uint8_t rgba[4];
        float mode;    // what the fragment shader draws (see the shader)
    };
    // The fragment programs, one per kind of quad; a batch holds quads of one kind.
    enum class Kind { Flat, Shape, Glyph, Textured };
    static constexpr int kKinds = 4;
    struct Program {
        GLuint id = 0;
        GLint screen = -1, texture = -1;
    };
    struct Batch {
        GLuint texture;
        int kind;
        bool blend;
        GLint first;
        GLsizei count;
    };
    struct Glyph {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // in the atlas
        int offsetX = 0, offsetY = 0;          // from the pen on the baseline, y down
        float advance = 0.0f;
    };
    struct Atlas;
    struct CachedTexture {
        std::weak_ptr<UiTexture> source;
        GLuint name = 0;
        std::uint64_t revision = 0;
        int lastUsed = 0;
    };
    struct Line {
        std::size_t begin, end;  // codepoints [begin, end)
        float width;
    };
    struct Rect {  // target pixels, top-left origin, y down
        float x0, y0, x1, y1;
    };

    bool EnsureGpu();
    void ReleaseGpu();
    bool LoadFont();

    Rect ToPixels(const UiBox& box) const;
    void DrawImage(const Image& image, const Rect& r, Color tint, bool round);
    static bool IsJoystickPart(const GameObject& object);
    void DrawRawImage(const RawImage& raw, const Rect& r);
    // `caret`: also the typing point after the text (a focused input field's).
    void DrawText(const std::string& text, int fontSize, int alignment, Color color, const Rect& r, bool caret = false);
    static bool IsFocusedFieldText(const Text& text);
    void DrawShape(const Rect& r, SpriteLook look, Color tint);
    void DrawAdverts();
    void DrawDebugOverlay();
    void FindPressedButtons(const std::vector<UiElement>& elements);
    bool IsPressed(const Button* button) const;

    void Quad(const Rect& r, const Rect& shape, glm::vec2 uv0, glm::vec2 uv1, Color c, float mode, GLuint texture);
    void Triangle(const glm::vec2 (&p)[3], const Rect& shape, Color c, float mode);
    static Kind KindOf(float mode);
    static bool NeedsBlend(Kind kind, Color c);
    // Continues the last batch when it draws the same way, or starts a new one.
    void Use(Kind kind, GLuint texture, bool blend);
    Vertex MakeVertex(glm::vec2 p, glm::vec2 uv, const Rect& shape, Color c, float mode) const;

    Atlas* AtlasFor(int pixelSize);
    const Glyph* GlyphFor(Atlas& atlas, std::uint32_t codepoint);
    GLuint TextureFor(const std::shared_ptr<UiTexture>& texture);

    Engine& engine_;
    Renderer& renderer_;
    RenderContext* context_;
    UiSystem* ui_ = nullptr;
    std::string fontPath_;
    bool triedFont_ = false;
    bool fontLoaded_ = false;
    std::vector<std::string> fallbackFonts_;
    std::unique_ptr<FontFile> fontFile_;
    stbtt_fontinfo* font_ = nullptr;  // fontFile_'s, for stb's calls

    bool gpuTried_ = false, gpuReady_ = false;
    std::array<Program, kKinds> programs_{};
    GLuint vao_ = 0, buffer_ = 0, white_ = 0;
    std::size_t bufferCapacity_ = 0;  // vertices

    std::map<int, std::unique_ptr<Atlas>> atlases_;  // by pixel size
    std::vector<CachedTexture> textures_;
    int frame_ = 0;

    // Frame scratch, kept between frames so that a warm frame allocates nothing here.
    glm::vec2 targetSize_{1.0f};
    glm::vec2 pixelsPerUnit_{1.0f};
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<std::uint32_t> codepoints_;
    std::vector<Line> lines_;
    std::vector<const Button*> pressed_;
    std::vector<unsigned char> glyphScratch_;
    std::string debugText_;
    int quads_ = 0, counting_ = 0, lastDrawCalls_ = 0;
};

// Puts UI drawing into the renderer as an overlay pass; the pass owns the UiRenderer, so it lives
// as long as the renderer (or until the pass is removed).
UiRenderer& AddUiRenderer(Engine& engine, Renderer& renderer);

}  // namespace engine
