// Headless pictures of the game's own scenes, drawn by the real renderer (EGL surfaceless, Mesa) at
// 1280x720 and checked at the pixels of things that must show. SCHOOLDAY_SHOTS_DIR=DIR keeps the
// pictures there for a person to look at.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "game_flow/GameRegistration.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestWorld;

constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

bool Near(const Rgb& a, const Rgb& b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

Rgb ToRgb(const engine::Color& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
    }
};

class Screenshots : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterGameTypes); }

    Screenshots() {
        renderer = &engine::AddHeadlessRenderer(world.engine(), kWidth, kHeight);
        const char* keep = std::getenv("SCHOOLDAY_SHOTS_DIR");
        dir = keep && *keep ? fs::path(keep) : fs::temp_directory_path() / ("schoolday-shots-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        keepFiles = keep && *keep;
    }
    ~Screenshots() override {
        if (!keepFiles) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

    // The screen now, written as a PNG and read back from the file.
    Picture Shoot(const std::string& name) {
        Picture p;
        const fs::path file = dir / (name + ".png");
        if (!engine::RenderScreenshot(world.engine(), file.string(), kWidth, kHeight)) return p;
        int channels = 0;
        unsigned char* pixels = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
        if (pixels == nullptr) return p;
        p.rgba.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height * 4);
        stbi_image_free(pixels);
        return p;
    }

    // Where the object's rectangle lies on the screen: (fx, fy) from its top-left (0, 0) to bottom-right (1, 1).
    glm::ivec2 PointIn(const std::string& path, float fx = 0.5f, float fy = 0.5f) {
        engine::Ref<engine::GameObject> object = world.Find(path);
        if (!object) {
            ADD_FAILURE() << path << " is not in the scene";
            return {0, 0};
        }
        const auto box = world.engine().GetSystem<engine::UiSystem>()->ScreenBoxOf(*object);
        if (!box) {
            ADD_FAILURE() << path << " is not shown";
            return {0, 0};
        }
        return {static_cast<int>(box->min.x + (box->max.x - box->min.x) * fx),
                static_cast<int>(box->min.y + (box->max.y - box->min.y) * fy)};
    }

    // The colour an opaque image draws at its middle: its sprite's look tinted by its colour.
    Rgb ImageColour(const std::string& path) {
        engine::Ref<engine::GameObject> object = world.Find(path);
        engine::Ref<engine::Image> image = object ? object->GetComponent<engine::Image>() : nullptr;
        if (!image) {
            ADD_FAILURE() << path << " has no image";
            return {};
        }
        engine::Color c = image->color;
        if (!image->sprite.empty()) {
            const engine::Color look = engine::UiRenderer::LookOf(image->sprite).color;
            c = {look.r * c.r, look.g * c.g, look.b * c.b, look.a * c.a};
        }
        return ToRgb(c);
    }

    void ExpectImageShows(const Picture& p, const std::string& path, float fx = 0.5f, float fy = 0.5f) {
        const glm::ivec2 at = PointIn(path, fx, fy);
        EXPECT_TRUE(Near(p.At(at.x, at.y), ImageColour(path))) << path << " at " << at.x << "," << at.y << ": "
                                                                 << p.At(at.x, at.y) << " not " << ImageColour(path);
    }

    TestWorld world;
    engine::Renderer* renderer = nullptr;
    fs::path dir;
    bool keepFiles = false;
};

TEST_F(Screenshots, TheShopShowsItsCoinBarButtonsAndHealthBar) {
    ASSERT_TRUE(renderer->drawing()) << "headless OpenGL (EGL surfaceless, Mesa) is needed here";
    ASSERT_EQ(world.LoadContentScene("InAppPurchase"), std::vector<std::string>{});
    world.Step(3);
    const Picture p = Shoot("shop");
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    // The coin icon, a round sprite in the middle of its bar: its left side, clear of the count.
    const glm::ivec2 coin = PointIn("/MainCanvas/Coins");
    EXPECT_TRUE(Near(p.At(coin.x - 27, coin.y), ImageColour("/MainCanvas/Coins"))) << p.At(coin.x - 27, coin.y);
    ExpectImageShows(p, "/MainCanvas/Play");
    ExpectImageShows(p, "/MainCanvas/Prices/HealthBar/Fill", 0.2f, 0.5f);  // filled half
    ExpectImageShows(p, "/MainCanvas/Prices/HealthBar", 0.8f, 0.5f);       // the empty half shows the back
}

TEST_F(Screenshots, TheLevelSelectionShowsItsBackgroundAndTenLevels) {
    ASSERT_TRUE(renderer->drawing()) << "headless OpenGL (EGL surfaceless, Mesa) is needed here";
    ASSERT_EQ(world.LoadContentScene("CrazyLevelScene"), std::vector<std::string>{});
    world.Step(3);
    const Picture p = Shoot("levels");
    ASSERT_EQ(p.width, kWidth);
    ExpectImageShows(p, "/Canvas/Background", 0.02f, 0.98f);
    ExpectImageShows(p, "/Canvas/Levels/Level1", 0.5f, 0.15f);
    ExpectImageShows(p, "/Canvas/Levels/Level10", 0.5f, 0.15f);
    ExpectImageShows(p, "/Canvas/Back");
}

// Level one two seconds after it starts: the start pop-up over the dimmed world and HUD.
TEST_F(Screenshots, ThePlaySceneAtALevelsStartShowsTheStartPopUpOverTheSkyAndHud) {
    ASSERT_TRUE(renderer->drawing()) << "headless OpenGL (EGL surfaceless, Mesa) is needed here";
    engine::SettingsStore::Current().SetInt("Level", 0);
    ASSERT_EQ(world.LoadContentScene("MainScene"), std::vector<std::string>{});
    world.Advance(2.2);
    ASSERT_TRUE(world.Find("/PopUps/StartPopUp") && world.Find("/PopUps/StartPopUp")->activeInHierarchy())
        << "the start pop-up comes two seconds into the level";
    const Picture p = Shoot("level1-start");
    ASSERT_EQ(p.width, kWidth);

    // The pop-up's window, away from its texts.
    ExpectImageShows(p, "/PopUps/StartPopUp/Window", 0.04f, 0.5f);

    // The sky: the main camera's background, behind the pop-up's see-through shade, at the top of the
    // screen between the HUD's boxes.
    const engine::Camera* camera = nullptr;  // the one that clears the whole screen
    for (const engine::Camera* c : engine::Camera::All())
        if (!c->targetTexture && c->clearFlags == engine::CameraClearFlags::SolidColor && (!camera || c->depth < camera->depth))
            camera = c;
    ASSERT_NE(camera, nullptr);
    engine::Ref<engine::GameObject> shadeObject = world.Find("/PopUps/StartPopUp");
    const engine::Color shade = shadeObject->GetComponent<engine::Image>()->color;
    const engine::Color sky = camera->backgroundColor;
    auto under = [&](float v, float s) { return v * (1.0f - shade.a) + s * shade.a; };
    const Rgb skyShaded =
        ToRgb({under(sky.r, shade.r), under(sky.g, shade.g), under(sky.b, shade.b), 1.0f});
    EXPECT_TRUE(Near(p.At(300, 30), skyShaded, 8)) << p.At(300, 30) << " not the shaded sky " << skyShaded;

    // The HUD's coin box, shaded too.
    const glm::ivec2 coins = PointIn("/Hud/Coins", 0.05f, 0.5f);
    const engine::Color box = world.Find("/Hud/Coins")->GetComponent<engine::Image>()->color;
    const Rgb overSky = ToRgb({under(sky.r * (1 - box.a) + box.r * box.a, shade.r),
                               under(sky.g * (1 - box.a) + box.g * box.a, shade.g),
                               under(sky.b * (1 - box.a) + box.b * box.a, shade.b), 1.0f});
    EXPECT_TRUE(Near(p.At(coins.x, coins.y), overSky, 8)) << p.At(coins.x, coins.y) << " not " << overSky;
}

}  // namespace
