// The SDL window on SDL's offscreen video driver: no display needed, Mesa draws.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"
#include "support/TestWorld.h"

namespace {

// A refused text must leave both numbers at 0, even when one half of it could be read: "1280x" may
// not give back a width of 1280. That is why the sizes are compared for the failing cases too.
TEST(WindowSize, ParsesWidthByHeight) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    };
    // Either letter case of the x separates the numbers, and each side has to be a whole positive
    // number. 99999999999 does not fit a 32-bit int and must be refused, not wrapped.
    const Case cases[] = {
        {"1280x720", true, 1280, 720}, {"800X600", true, 800, 600}, {"1x1", true, 1, 1},
        {"0x720", false, 0, 0},        {"1280x", false, 0, 0},      {"x720", false, 0, 0},
        {"1280*720", false, 0, 0},     {"12a0x720", false, 0, 0},   {"-5x5", false, 0, 0},
        {"99999999999x5", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(engine::ParseWindowSize(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

TEST(WindowIcon, AnIconFileIsShownAndABadOneIsLoggedWhileTheWindowStillOpens) {
    // SDL reads the driver name when its video part starts, so this has to come before the window
    // is opened. The 1 replaces a value already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::filesystem::path good = std::filesystem::temp_directory_path() / "schoolday-window-icon.png";
    const std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    ASSERT_NE(stbi_write_png(good.c_str(), 16, 16, 4, pixels.data(), 16 * 4), 0);
    const std::filesystem::path bad = std::filesystem::temp_directory_path() / "schoolday-no-such-icon.png";
    // A file left under this name would turn the bad case into a good one.
    std::filesystem::remove(bad);
    for (const std::filesystem::path& icon : {good, bad}) {
        engine::Log::Clear();
        engine::WindowOptions options;
        options.width = 64;
        options.height = 64;
        options.icon = icon.string();
        std::string whyNot;
        std::shared_ptr<engine::Window> window = engine::Window::Open(options, whyNot);
        EXPECT_TRUE(window) << whyNot;
        // The warning must be there exactly when the icon is the missing file, so one comparison
        // covers both passes. The log is cleared at the top of each pass, so only messages from
        // this opening count.
        EXPECT_EQ(engine::Log::Contains(engine::LogLevel::Warning, "The window icon " + icon.string()), icon == bad);
    }
    std::filesystem::remove(good);
}

class OffscreenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // the one SDL driver that gives GL without a display
        world.engine().AddSystem(std::make_unique<engine::InputSystem>());
        engine::WindowOptions options;
        options.width = 320;
        options.height = 180;
        std::string whyNot;
        window = engine::Window::Open(options, whyNot);
        ASSERT_TRUE(window) << whyNot;
        renderer = &engine::AddWindowRenderer(world.engine(), window);
        ASSERT_TRUE(renderer->drawing());
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, and then there may be no window.
        if (window) {
            // Drop anything a test left queued so that the next window starts clean.
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
    }
    testing_support::TestWorld world;
    std::shared_ptr<engine::Window> window;
    engine::Renderer* renderer = nullptr;
};

TEST_F(OffscreenWindow, DrawsItsCamerasAndKnowsItsSize) {
    EXPECT_EQ(renderer->screenSize(), glm::ivec2(320, 180));
    engine::GameObject& camObj = world.Create("Cam");
    camObj.transform().SetPosition({0, 0, -5});
    auto& cam = camObj.AddComponent<engine::Camera>();
    cam.backgroundColor = {0, 0, 1, 1};
    auto& box = world.Create("Box").AddComponent<engine::MeshRenderer>();
    box.color = {1, 0, 0, 1};
    world.Step(2);
    // Two frames were stepped, yet the counts are 1: they describe a single frame and do not add
    // up.
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_EQ(renderer->stats().meshes, 1);
    engine::RenderTexture shot(320, 180);
    ASSERT_TRUE(renderer->RenderScreenTo(shot));
    const auto px = shot.ReadPixels();
    // Row 90, column 160, four bytes a pixel: (28800 + 160) * 4 = 115840. Offset 0 is red and
    // offset 2 is blue.
    const std::size_t centre = (90 * 320 + 160) * 4;
    EXPECT_EQ(px[centre], 255);
    EXPECT_EQ(px[centre + 2], 0);
    EXPECT_EQ(px[2], 255) << "blue background in the corner";
}

TEST_F(OffscreenWindow, PumpFeedsInputAndKeepsWindowKeysForItself) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    window->PumpEvents();
    world.Step(1);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::Key::W));

    const bool before = window->fullscreen();
    e.key.keysym.scancode = SDL_SCANCODE_F11;
    // SDL copies the event into its queue, so the same struct can be changed and pushed again.
    SDL_PushEvent(&e);
    window->PumpEvents();
    world.Step(1);
    EXPECT_NE(window->fullscreen(), before);
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::F11)) << "F11 belongs to the window";
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    // The window takes Return for itself with Alt held, and the modifier travels inside the event,
    // so no separate Alt key press is needed.
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    window->PumpEvents();
    world.Step(1);
    EXPECT_EQ(window->fullscreen(), before) << "Alt+Enter toggles back";
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::Return));
}

TEST_F(OffscreenWindow, FocusChangesAreReportedAndClosingAsksToQuit) {
    std::vector<bool> focus;
    window->onFocusChanged = [&](bool f) { focus.push_back(f); };
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;  // twice: reported once
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    window->PumpEvents();
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_FALSE(window->quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int frames = 0;
    // The callback gives up at its hundredth call, so a quit that goes unnoticed fails the frame
    // check below and does not hang the test.
    engine::RunWindowLoop(world.engine(), *window, [&] { return ++frames < 100; });
    EXPECT_TRUE(window->quitRequested());
    EXPECT_LE(frames, 2) << "the loop ends at the quit";
}

}  // namespace
