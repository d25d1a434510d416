// The UI drawn over the 3D picture, headless: sprites, fills, texts, raw images, button looks.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/input/Input.h"
#include "engine/kits/AdsService.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapController.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/render/Screenshot.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "RenderScene.h"

namespace render_test {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};

// Each channel is rounded to the nearest 8-bit value, so 0.5 gives 127.5 and then 128. Alpha is
// fixed at 255 whatever the colour holds, so blending with the background must be worked out
// before the call.
Rgba Expected(engine::Color c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), 255};
}

// A white screen (one camera) under a full-screen canvas; the UI screen is 320×180 pixels, so one
// pixel is six canvas units.
class UiDraw : public RenderScene {
protected:
    // The base set-up runs first because the camera and canvas are created in its world. The white
    // camera background makes each spot the UI leaves undrawn read as kWhite.
    void SetUp() override {
        RenderScene::SetUp();
        world.Create("Camera").AddComponent<engine::Camera>().backgroundColor = {1, 1, 1, 1};
        canvasObject = &world.Create("Canvas");
        canvas = &canvasObject->AddComponent<engine::Canvas>();
    }

    // An element whose centre is at `centre` canvas units from the bottom-left corner.
    engine::GameObject& Element(const std::string& name, glm::vec2 centre, glm::vec2 size) {
        // Elements are siblings under the one canvas, so the order in which a test creates them is
        // also the order in which they cover each other.
        engine::GameObject& go = world.Create(name, canvasObject);
        go.AddComponent<engine::UiRect>().SetCentered({0, 0}, centre, size);
        return go;
    }
    // The object is named after its sprite, so two images of the same sprite share a name. Tests
    // keep the returned reference instead of finding the object by path.
    engine::Image& ImageAt(const std::string& sprite, glm::vec2 centre, glm::vec2 size) {
        auto& image = Element(sprite, centre, size).AddComponent<engine::Image>();
        image.sprite = sprite;
        return image;
    }

    // The world is stepped before drawing, so queued input and component changes made since the
    // last call are taken in first. Each call renders to a fresh target, and a failed render is
    // reported without ending the test.
    Picture Frame() {
        world.Step(1);
        engine::RenderTexture target(kWidth, kHeight);
        EXPECT_TRUE(renderer->RenderScreenTo(target));
        return Read(target);
    }

    // Canvas units to the picture's pixels.
    static Rgba At(const Picture& p, float cx, float cy) {
        // Canvas units count up from the bottom and picture rows count down from the top, hence
        // the flip: (720, 675) becomes column 120 and row 67. cy must stay above 0, since 0 would
        // give row 180, one past the last.
        return p.At(static_cast<int>(cx / 6.0f), static_cast<int>((1080.0f - cy) / 6.0f));
    }

    // White sums to 765, so faint antialiased edges on the white screen do not count. A pure
    // primary colour does count, as its sum is only 255.
    static bool Dark(Rgba p) { return p.r + p.g + p.b < 300; }

    engine::GameObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
};

// The box spans 480..1440 across and 270..810 up, so each probe lies 240 units sideways and 135
// units up or down from the centre, far from the edge of any half or quarter fill.
TEST_F(UiDraw, FillAmountShowsItsShareOfTheBox) {
    // A plain box sprite 960×540 at the centre; its quarters' centres are probed.
    const Rgba box = Expected(engine::UiRenderer::LookOf("ui/menu_background").color);
    struct Case {
        engine::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        bool upperLeft, upperRight, lowerLeft, lowerRight;
    };
    using F = engine::FillMethod;
    // Origin 0 is the left for Horizontal, the bottom for Vertical and the bottom for Radial360;
    // origin 1 is the opposite side for the two straight fills, and 2 is the top for the radial
    // one. The four flags say which quarters must be filled.
    const Case cases[] = {
        {F::Horizontal, 0, true, 0.5f, true, false, true, false},
        {F::Horizontal, 1, true, 0.5f, false, true, false, true},
        {F::Vertical, 0, true, 0.5f, false, false, true, true},
        {F::Vertical, 1, true, 0.5f, true, true, false, false},
        {F::Radial360, 0, true, 0.25f, false, false, true, false},   // from the bottom, clockwise: the lower left
        {F::Radial360, 0, true, 0.5f, true, false, true, false},
        {F::Radial360, 2, false, 0.75f, true, false, true, true},    // from the top, anticlockwise
        {F::Radial360, 1, true, 0.0f, false, false, false, false},
        {F::None, 0, true, 0.1f, true, true, true, true},            // not filled: whole whatever the amount
    };
    // One image serves all the cases. Each case sets method, origin, direction and amount again,
    // so nothing carries over from the one before.
    engine::Image& image = ImageAt("ui/menu_background", {960, 540}, {960, 540});
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        image.SetFillAmount(c.amount);
        const Picture p = Frame();
        const std::pair<glm::vec2, bool> probes[] = {
            {{720, 675}, c.upperLeft}, {{1200, 675}, c.upperRight}, {{720, 405}, c.lowerLeft}, {{1200, 405}, c.lowerRight}};
        for (const auto& [at, filled] : probes)
            EXPECT_TRUE(Near(At(p, at.x, at.y), filled ? box : kWhite))
                << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount << " at "
                << at.x << "," << at.y << ": " << At(p, at.x, at.y);
        // The box's left edge is at 480, so this point lies 80 units outside it and must stay
        // white for every fill.
        EXPECT_TRUE(Near(At(p, 400, 540), kWhite)) << "drawn outside its box";
    }
}

TEST_F(UiDraw, SpritesAreTintedByTheImageColour) {
    engine::Image& image = ImageAt("ui/menu_background", {960, 540}, {600, 600});
    image.color = {1.0f, 0.5f, 0.0f, 1.0f};
    const engine::Color look = engine::UiRenderer::LookOf("ui/menu_background").color;
    // The tint multiplies the sprite's own colour channel by channel: red is kept, green is halved
    // and blue becomes 0.
    EXPECT_TRUE(Near(At(Frame(), 960, 540), Expected({look.r, look.g * 0.5f, 0.0f, 1.0f})));
    image.color.a = 0.0f;
    EXPECT_TRUE(Near(At(Frame(), 960, 540), kWhite)) << "a clear image is not drawn";
    image.color = {0.0f, 0.5f, 0.0f, 1.0f};
    // Without a sprite there is no look to multiply by, so the image's colour is expected
    // unchanged.
    image.sprite.clear();
    EXPECT_TRUE(Near(At(Frame(), 960, 540), Expected(image.color))) << "no sprite: a plain box in the image's colour";
}

TEST_F(UiDraw, TextDrawsInsideItsBoxOnly) {
    engine::GameObject& go = Element("Label", {960, 540}, {900, 300});
    auto& text = go.AddComponent<engine::Text>();
    text.text = "Schulweg über die Brücke, very long words wrapping over several lines here";
    text.fontSize = 72;
    text.color = {0, 0, 0, 1};
    const Picture p = Frame();
    // The box is pixels 85..235 across and 65..115 down.
    int inside = 0, outside = 0, upper = 0, lower = 0;
    // Row 90 is the middle of the box, so counting above and below it separately shows that the
    // text wrapped instead of staying on one line. The inside counts are only lower limits, but
    // not one dark pixel may fall outside.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!Dark(p.At(x, y))) continue;
            if (x >= 85 && x < 235 && y >= 65 && y < 115) {
                ++inside;
                (y < 90 ? upper : lower)++;
            } else {
                ++outside;
            }
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(upper, 10) << "wrapped text fills the box's upper half";
    EXPECT_GT(lower, 10) << "and its lower half";
}

TEST_F(UiDraw, MalformedUtf8DrawsReplacementCharacters) {
    auto& text = Element("Label", {960, 540}, {900, 300}).AddComponent<engine::Text>();
    // 0xff never occurs in UTF-8, 0xc3 needs a continuation byte that does not follow, and 0xe2
    // 0x82 lacks its third byte. No valid character is left, so dark pixels can only come from
    // replacements.
    text.text = std::string("\xff\xc3") + "\xe2\x82";  // stray and cut-off sequences only
    text.fontSize = 72;
    text.color = {0, 0, 0, 1};
    const Picture p = Frame();
    int dark = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) dark += Dark(p.At(x, y)) ? 1 : 0;
    EXPECT_GT(dark, 20) << "each bad sequence shows as U+FFFD";
}

TEST_F(UiDraw, FocusedInputFieldShowsItsCaret) {
    engine::GameObject& fieldObject = Element("Name", {960, 540}, {900, 150});
    engine::GameObject& textObject = world.Create("Text", &fieldObject);
    auto& text = textObject.AddComponent<engine::Text>();
    text.color = {0, 0, 0, 1};
    // Left alignment puts the caret of an empty line at the box's left edge, 510 units across,
    // which is where the last check looks.
    text.alignment = engine::TextAnchor::MiddleLeft;
    auto& field = fieldObject.AddComponent<engine::InputField>();
    field.textComponent = engine::Ref<engine::Text>(text);
    auto darkCount = [](const Picture& p) {
        int dark = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) dark += Dark(p.At(x, y)) ? 1 : 0;
        return dark;
    };
    // This frame is the baseline: with no text and no focus nothing is dark, so the dark pixels
    // counted after Focus belong to the caret.
    EXPECT_EQ(darkCount(Frame()), 0) << "an empty field out of focus shows nothing";
    world.engine().GetSystem<engine::UiSystem>()->Focus(field);
    const Picture p = Frame();
    EXPECT_GT(darkCount(p), 3);
    // The two points fall in neighbouring pixel columns, 85 and 86, and either may hold the thin
    // caret.
    EXPECT_TRUE(Dark(At(p, 515, 540)) || Dark(At(p, 521, 540))) << "at the box's left edge";
}

TEST_F(UiDraw, TextAlignmentPlacesTheLineInTheBox) {
    engine::GameObject& go = Element("Label", {960, 540}, {1200, 600});  // pixels 60..260 × 40..140
    auto& text = go.AddComponent<engine::Text>();
    text.text = "Hi";
    text.fontSize = 90;
    text.color = {0, 0, 0, 1};
    using A = engine::TextAnchor;
    struct Case {
        A anchor;
        int xMin, xMax, yMin, yMax;  // where the dark pixels must all lie
    };
    // Each area is 50 by 30 pixels, set in a corner or the middle of the text box; MiddleCenter's
    // 135..185 by 75..105 surrounds the picture's centre at (160, 90). The limits are inclusive,
    // and a single dark pixel beyond them fails the case.
    const Case cases[] = {
        {A::UpperLeft, 60, 110, 40, 70},
        {A::MiddleCenter, 135, 185, 75, 105},
        {A::LowerRight, 210, 260, 110, 140},
    };
    for (const Case& c : cases) {
        text.alignment = c.anchor;
        const Picture p = Frame();
        int dark = 0, stray = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (Dark(p.At(x, y))) {
                    ++dark;
                    if (x < c.xMin || x > c.xMax || y < c.yMin || y > c.yMax) ++stray;
                }
        EXPECT_GT(dark, 10) << "anchor " << static_cast<int>(c.anchor);
        EXPECT_EQ(stray, 0) << "anchor " << static_cast<int>(c.anchor);
    }
}

TEST_F(UiDraw, ButtonsShowDisabledAndPressedLooks) {
    const engine::Color look = engine::UiRenderer::LookOf("ui/button_more").color;
    auto button = [&](const std::string& name, glm::vec2 at) -> engine::Button& {
        engine::GameObject& go = Element(name, at, {300, 300});
        go.AddComponent<engine::Image>().sprite = "ui/button_more";
        return go.AddComponent<engine::Button>();
    };
    button("Normal", {480, 540});
    button("Disabled", {960, 540}).interactable = false;
    button("Held", {1440, 540});
    // Input positions are screen pixels from the top left: 1440 / 6 = 240 and (1080 - 540) / 6 =
    // 90. The event is queued before Frame, whose step handles it, and no release follows, so the
    // button is still held when drawn.
    engine::Input::Queue(engine::InputEvent::MouseDown({240, 90}));  // the centre of "Held"
    const Picture p = Frame();
    const engine::Color d = engine::UiRenderer::kDisabledTint, q = engine::UiRenderer::kPressedTint;
    EXPECT_TRUE(Near(At(p, 480, 540), Expected(look))) << At(p, 480, 540);
    // Disabled: darker and half transparent over the white screen.
    const engine::Color disabled{look.r * d.r * d.a + 1 - d.a, look.g * d.g * d.a + 1 - d.a, look.b * d.b * d.a + 1 - d.a};
    EXPECT_TRUE(Near(At(p, 960, 540), Expected(disabled))) << At(p, 960, 540);
    EXPECT_TRUE(Near(At(p, 1440, 540), Expected({look.r * q.r, look.g * q.g, look.b * q.b}))) << At(p, 1440, 540);
    engine::Input::Queue(engine::InputEvent::MouseUp({240, 90}));
    // The release is handled in this step, before the next frame is drawn.
    world.Step(1);
    EXPECT_TRUE(Near(At(Frame(), 1440, 540), Expected(look))) << "let go: the normal look again";
    // Input is used through static calls and does not belong to this test's world, so it is reset
    // here to keep pointer state from reaching later tests.
    engine::Input::Reset();
}

TEST_F(UiDraw, NothingUnderAnInactiveCanvasIsDrawn) {
    ImageAt("ui/menu_background", {960, 540}, {1920, 1080});
    // The image must be seen to cover the centre first; otherwise the white readings below would
    // prove nothing.
    ASSERT_FALSE(Near(At(Frame(), 960, 540), kWhite));
    canvas->SetEnabled(false);
    EXPECT_TRUE(Near(At(Frame(), 960, 540), kWhite));
    // The canvas component is enabled again so that the second check depends on the inactive
    // object alone.
    canvas->SetEnabled(true);
    canvasObject->SetActive(false);
    EXPECT_TRUE(Near(At(Frame(), 960, 540), kWhite));
}

TEST_F(UiDraw, RawImageShowsItsPixelsAndTheirChanges) {
    // The box spans 360..1560 across, so the two texel centres fall at 660 and 1260. The probes at
    // 500 and 1420 lie outside them, where blending between the texels does not mix red and blue
    // as long as the edges are clamped.
    auto& raw = Element("Selfie", {960, 540}, {1200, 600}).AddComponent<engine::RawImage>();
    raw.texture = std::make_shared<engine::UiTexture>();
    raw.texture->width = 2;
    raw.texture->height = 1;
    raw.texture->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red left, blue right
    Picture p = Frame();
    EXPECT_TRUE(Near(At(p, 500, 540), kRed)) << At(p, 500, 540);
    EXPECT_TRUE(Near(At(p, 1420, 540), kBlue)) << At(p, 1420, 540);
    // Two bytes turn the left pixel from red to green inside the same buffer. Pointer and size
    // stay as they were, so the raised revision is what marks the change.
    raw.texture->rgba[0] = 0;
    raw.texture->rgba[1] = 255;
    ++raw.texture->revision;
    p = Frame();
    EXPECT_TRUE(Near(At(p, 500, 540), {0, 255, 0, 255})) << "a new revision is uploaded again: " << At(p, 500, 540);
}

TEST_F(UiDraw, SpriteNamesMapToShapes) {
    using S = engine::SpriteShape;
    EXPECT_EQ(engine::UiRenderer::LookOf("rewards/coin").shape, S::Coin);
    EXPECT_EQ(engine::UiRenderer::LookOf("shop/lock").shape, S::Lock);
    EXPECT_EQ(engine::UiRenderer::LookOf("ui/panel").shape, S::RoundedBox);
    // A name with no look of its own still gets a drawable shape, the rounded box.
    EXPECT_EQ(engine::UiRenderer::LookOf("no/such/sprite").shape, S::RoundedBox);
    // A round sprite leaves its box's corners clear.
    ImageAt("rewards/coin", {960, 540}, {600, 600});
    const Picture p = Frame();
    EXPECT_TRUE(Near(At(p, 960, 540), Expected(engine::UiRenderer::LookOf("rewards/coin").color)));
    // The coin's box starts at 660 across and ends at 840 up, so this point is 12 units in from
    // its upper left corner. It is about 407 units from the centre, well beyond a circle of radius
    // 300.
    EXPECT_TRUE(Near(At(p, 672, 828), kWhite)) << At(p, 672, 828);
}

TEST_F(UiDraw, LaterElementsCoverEarlierOnesWhateverKindOfQuadTheyAre) {
    // Shapes, plain boxes (opaque and see-through) and text are drawn by different programs; the
    // order of the elements must still decide what lies on top.
    ImageAt("rewards/coin", {600, 540}, {400, 400});
    auto plain = [&](const std::string& name, glm::vec2 centre, glm::vec2 size, engine::Color color) {
        Element(name, centre, size).AddComponent<engine::Image>().color = color;
    };
    // The red box spans 700..1300 and covers the right side of the first coin, which spans
    // 400..800. The shade spans 1000..1400, so it lies partly on red and partly on the white
    // background, and the second coin sits where the first coin and the box overlap.
    plain("Red", {1000, 540}, {600, 300}, {1, 0, 0, 1});
    plain("Shade", {1200, 540}, {400, 200}, {0, 0, 0, 0.5f});
    ImageAt("rewards/coin", {800, 540}, {150, 150});
    auto& label = Element("Label", {1000, 660}, {600, 60}).AddComponent<engine::Text>();
    label.text = "IIIIIIIIIIIIIIII";
    label.fontSize = 60;
    label.color = {0, 1, 0, 1};
    const Picture p = Frame();
    const Rgba coin = Expected(engine::UiRenderer::LookOf("rewards/coin").color);
    const struct {
        glm::vec2 at;
        Rgba want;
        const char* what;
    } probes[] = {
        {{600, 540}, coin, "the first coin"},
        {{900, 500}, {255, 0, 0, 255}, "the opaque box"},
        {{1150, 500}, {128, 0, 0, 255}, "the shade over the box"},
        {{1350, 500}, {128, 128, 128, 255}, "the shade over the background"},
        {{800, 540}, coin, "the second coin over the box"},
    };
    for (const auto& probe : probes)
        EXPECT_TRUE(Near(At(p, probe.at.x, probe.at.y), probe.want))
            << probe.what << ": " << At(p, probe.at.x, probe.at.y);
    int green = 0;  // the text, last, over the box
    // A step of 6 units visits each pixel column once along the label's middle row. The wide
    // tolerance of 40 lets slightly blended glyph pixels count as green.
    for (float x = 720; x < 1280; x += 6)
        if (Near(At(p, x, 660), {0, 255, 0, 255}, 40)) ++green;
    EXPECT_GT(green, 3);
}

TEST_F(UiDraw, QuadsShareDrawCallsAndEachTextSizeOneAtlas) {
    engine::UiRenderer ui(world.engine(), *renderer);
    // The pass holds a reference to this local renderer, so it must be removed before the test
    // ends. The counters read below belong to this renderer.
    const int pass = renderer->AddOverlayPass(5, [&](const engine::RenderTargetInfo& t) { ui.Draw(t); });
    // Boxes 120 wide are placed 150 apart, so none overlap. Coins and panels alternate, yet they
    // must still share one draw call as shapes.
    for (int i = 0; i < 10; ++i) ImageAt(i % 2 ? "ui/panel" : "rewards/coin", {100.0f + 150.0f * i, 200}, {120, 120});
    auto label = [&](const std::string& name, float y, int size) {
        auto& text = Element(name, {960, y}, {1600, 150}).AddComponent<engine::Text>();
        text.text = "Ünïcode and ASCII";
        text.fontSize = size;
    };
    label("A", 500, 40);
    label("B", 700, 40);
    Frame();
    EXPECT_EQ(ui.atlasCount(), 1);
    EXPECT_EQ(ui.drawCalls(), 2) << "shapes, then everything else with the glyph atlas bound";
    // A and B share size 40 and therefore one atlas; size 60 needs a second.
    label("C", 900, 60);
    Frame();
    Frame();
    EXPECT_EQ(ui.atlasCount(), 2);
    // The label has 17 characters, two of them spaces, which leaves 15 visible glyphs for each of
    // three labels beside the ten sprites. Spaces may or may not take a quad, so this is a lower
    // limit.
    EXPECT_GE(ui.quadsDrawn(), 10 + 3 * 15);
    renderer->RemoveOverlayPass(pass);
}

TEST_F(UiDraw, MissingFontDrawsNoTextAndSaysSoOnce) {
    engine::UiRenderer noFont(world.engine(), *renderer, "/nonexistent/font.ttf");
    const int pass = renderer->AddOverlayPass(5, [&](const engine::RenderTargetInfo& t) { noFont.Draw(t); });
    auto& text = Element("Label", {960, 540}, {900, 300}).AddComponent<engine::Text>();
    text.text = "Hello";
    text.color = {1, 0, 0, 1};
    engine::Log::Clear();
    // Several frames are drawn because the missing font matters in each of them; a warning
    // repeated per frame would bring the count to 3.
    for (int i = 0; i < 3; ++i) Frame();
    int warnings = 0;
    for (const auto& line : engine::Log::Peek())
        if (line.message.find("/nonexistent/font.ttf") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(noFont.hasFont());
    renderer->RemoveOverlayPass(pass);
}

// A truncated font used to crash inside the rasteriser. It is refused before use, said once, and the
// fallback draws the text.
TEST_F(UiDraw, ADamagedFontIsRefusedAndAFallbackDrawsTheText) {
    const std::filesystem::path cut = std::filesystem::temp_directory_path() / "schoolday-uidraw-cut-font.ttf";
    {
        std::ifstream in(engine::UiRenderer::kDefaultFont, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // This makes sure the real font was read, so that the third written below is a sizeable
        // fragment and not an empty file.
        ASSERT_GT(bytes.size(), 100000u);
        // The temporary stream is closed at the end of this statement, so the cut file is complete
        // on disk before the renderer opens it.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    // The first fallback does not exist either, so the renderer has to get past two unusable fonts
    // before it reaches the default one.
    engine::UiRenderer ui(world.engine(), *renderer, cut.string(), {"/nonexistent/other.ttf", engine::UiRenderer::kDefaultFont});
    const int pass = renderer->AddOverlayPass(5, [&](const engine::RenderTargetInfo& t) { ui.Draw(t); });
    auto& text = Element("Label", {960, 540}, {900, 300}).AddComponent<engine::Text>();
    text.text = "Hello";
    text.fontSize = 72;
    text.color = {0, 0, 0, 1};
    engine::Log::Clear();
    Picture p = Frame();
    for (int i = 0; i < 2; ++i) p = Frame();
    int dark = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) dark += Dark(p.At(x, y));
    EXPECT_GT(dark, 30) << "the fallback font draws";
    EXPECT_TRUE(ui.hasFont());
    int refused = 0;
    for (const auto& line : engine::Log::Peek())
        if (line.message.find(cut.string()) != std::string::npos) ++refused;
    EXPECT_EQ(refused, 1);
    renderer->RemoveOverlayPass(pass);
    std::filesystem::remove(cut);
}

// Sums the channels to 0..765, so the kit test can compare pale and dark parts without knowing
// their exact colours.
static int Brightness(Rgba p) { return p.r + p.g + p.b; }

TEST_F(UiDraw, KitsDrawTheirPartsWhereTheySit) {
    ImageAt("ui/loading_background", {960, 540}, {1920, 1080});  // dark, so pale parts show
    const Rgba ground = Expected(engine::UiRenderer::LookOf("ui/loading_background").color);

    // A joystick with no pictures of its own: a pale base, the knob pushed to the right.
    engine::GameObject& stickObject = Element("New_joystick", {300, 300}, {360, 360});
    auto& stick = stickObject.AddComponent<engine::Joystick>();
    engine::GameObject& moved = world.Create("Moved");
    stick.xAxisTransform = engine::Ref<engine::Transform>(moved.transform());
    stick.yAxisTransform = engine::Ref<engine::Transform>(moved.transform());
    // With keyboard and gamepad switched off, only the Hold call below decides where the knob is.
    stick.useKeyboard = stick.useGamepad = false;
    stick.Hold({1, 0});

    // A minimap centred on the world origin with one coin marker 30 m ahead: half way up the map.
    engine::GameObject& mapObject = Element("MiniMap", {1500, 600}, {600, 600});
    // The range is the distance shown from the map's centre to its rim, so a marker 30 ahead lies
    // at 30 / 60 = 0.5 of the way up.
    mapObject.AddComponent<engine::MiniMapController>().range = 60.0f;
    engine::GameObject& markerObject = world.Create("Marker");
    markerObject.transform().SetPosition({0, 0, 30});
    markerObject.AddComponent<engine::MiniMapMarker>().sprite = "rewards/coin";

    Picture p = Frame();
    // The base has a radius of 180 units, so the points 144 to each side are both on it, and only
    // the right one is under the knob.
    EXPECT_GT(Brightness(At(p, 300 + 144, 300)), Brightness(At(p, 300 - 144, 300)) + 60) << "knob on the right";
    EXPECT_GT(Brightness(At(p, 300 - 144, 300)), Brightness(ground) + 30) << "pale base";
    // Half the map's height is 300, less a 21-unit inset at the rim, which leaves 279. Half of
    // that puts the coin about 140 units above the centre; the check after this one looks the same
    // distance below.
    EXPECT_TRUE(Near(At(p, 1500, 600 + 0.5f * (300 - 21)), Expected(engine::UiRenderer::LookOf("rewards/coin").color), 6))
        << At(p, 1500, 600 + 0.5f * (300 - 21));
    EXPECT_TRUE(Near(At(p, 1500, 600 - 140), ground)) << "nothing where no marker is";

    // Placeholder adverts over everything: a banner at the bottom, then an interstitial.
    auto& ads = engine::AdsService::Of(world.engine());
    ads.Initialize();
    ads.ShowBanner(engine::BannerPosition::Bottom, engine::BannerSize::Smart);
    p = Frame();
    // This point is in the bottom left corner, so the banner has to reach the screen's edge and
    // not just its middle.
    EXPECT_LT(Brightness(At(p, 20, 20)), 130) << At(p, 20, 20);
    EXPECT_TRUE(Near(At(p, 960, 540), ground)) << "a banner leaves the middle free";
    ads.ShowInterstitial(3);
    p = Frame();
    EXPECT_LT(Brightness(At(p, 1500, 1000)), 130) << "an interstitial covers the screen";
}

TEST_F(UiDraw, DebugOverlayShowsTheCountersOnF3) {
    Picture p = Frame();
    ASSERT_TRUE(Near(At(p, 100, 1000), kWhite));
    // The flag is set directly and no key event is sent. The white reading just before was taken
    // within the area sampled below, so the dark pixels there come from the overlay.
    renderer->debugOverlay = true;
    p = Frame();
    int dark = 0, light = 0;  // a dark panel top left with pale green text on it
    for (int y = 4; y < 30; ++y)
        for (int x = 4; x < 120; ++x) {
            const Rgba c = p.At(x, y);
            if (c.r < 120 && c.g < 120) ++dark;
            // Green must exceed red as well as 180, which keeps the white background, where both
            // are equal, from counting as text.
            if (c.g > 180 && c.r < c.g) ++light;
        }
    EXPECT_GT(dark, 500);
    EXPECT_GT(light, 20);
}

TEST_F(RenderScene, MainMenuScreenshotShowsItsBackgroundButtonAndTitle) {
    // Engine types only here: the menu's own scripts are not loaded, so the menu canvas is shown by hand.
    world.LoadContentScene("MainMenu");
    engine::Ref<engine::GameObject> menu = world.Find("/MainCanvas");
    engine::Ref<engine::GameObject> play = world.Find("/MainCanvas/Play");
    engine::Ref<engine::GameObject> start = world.Find("/StartCanvas");  // the first launch's notice
    ASSERT_TRUE(menu && play && start);
    // Play is activated along with its canvas, and the start canvas is hidden so that it cannot
    // cover the points sampled below.
    menu->SetActive(true);
    play->SetActive(true);
    start->SetActive(false);
    world.Step(2);
    const std::string file = TempFile("mainmenu.png");
    ASSERT_TRUE(engine::RenderScreenshot(world.engine(), file, 640, 360));
    int w = 0, h = 0, n = 0;
    // Four channels are requested whatever the file holds, which matches the four bytes per pixel
    // copied into the picture; n receives the file's own count and is not used.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    // The pixels are copied into the picture's own vector, so the decoder's buffer can be freed
    // right after.
    Picture p{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    std::remove(file.c_str());
    // 640×360 against the 1920×1080 reference: three canvas units a pixel.
    EXPECT_TRUE(Near(p.At(10, 350), Expected(engine::UiRenderer::LookOf("ui/menu_background").color), 4))
        << p.At(10, 350);
    // This point is 160 canvas units left of the screen's centre: 800 / 3 gives column 266, and
    // row 180 is the middle of the 360 rows.
    EXPECT_TRUE(Near(p.At((960 - 160) / 3, 180), Expected(engine::UiRenderer::LookOf("ui/button_play").color), 4))
        << p.At(266, 180);
    int bright = 0;  // the white title in its box at the top
    // Rows 25..74 are canvas units 75..225 from the top, and columns 120..519 reach from 360 to
    // 1560 across.
    for (int y = 25; y < 75; ++y)
        for (int x = 120; x < 520; ++x)
            if (p.At(x, y).r > 230 && p.At(x, y).g > 230 && p.At(x, y).b > 230) ++bright;
    EXPECT_GT(bright, 100);
}

}  // namespace
}  // namespace render_test
