// The `schoolday` executable: reads the command line, opens the settings store, starts the engine with the
// game's types and scenes, and runs the mode that was asked for: the window, a headless screenshot, the
// headless console or the content check.
#include <SDL.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/FocusPause.h"
#include "engine/Console.h"
#include "engine/ContentCheck.h"
#include "engine/Engine.h"
#include "engine/EngineSetup.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "engine/TypeRegistry.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/Screenshot.h"
#include "engine/window/Window.h"
#include "game_flow/GameRegistration.h"

namespace {

constexpr int kExitUsage = 2;  // bad options, or a mode this build cannot run
constexpr int kDefaultWidth = 1280, kDefaultHeight = 720;

// Writes straight to a file descriptor. The console's answers go through one of these to the real standard
// output, while fd 1 itself is pointed at stderr so that nothing else (a library's chatter, a stray printf)
// can slip in between the answers a script is reading.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {}
    ~DescriptorBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        std::size_t done = 0;
        while (done < pending_.size()) {
            const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                pending_.clear();
                return -1;  // the reader went away; nothing more to say
            }
            done += static_cast<std::size_t>(n);
        }
        pending_.clear();
        return 0;
    }

private:
    int fd_;
    std::string pending_;
};

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

int NotInThisBuild(const std::string& what) {
    std::fprintf(stderr, "schoolday: %s is not available in this build yet.\n", what.c_str());
    return kExitUsage;
}

std::string ContentDir(const app::CommandLine& options) {
    return options.contentDir ? options.contentDir->string() : std::string(SCHOOLDAY_CONTENT_DIR);
}

// Every component type the scene files and the console may name.
void RegisterTypes(engine::TypeRegistry& registry) {
    engine::RegisterAllEngineTypes(registry);
    RegisterGameTypes(registry);
}

// The commands each subsystem adds to the console's own.
void RegisterConsoleCommands(engine::Console& console) { engine::RegisterAllEngineConsoleCommands(console); }

// The game as every mode starts it: the settings store it reads and writes, the engine, the registered
// types and scenes, and the first scene of the build. `prepare` adds what the mode brings (a renderer, a
// sound device) before the first scene wakes, so that scene's Awake and Start already see them.
class Game {
public:
    explicit Game(const app::CommandLine& options, const std::function<void(engine::Engine&)>& prepare = {}) {
        const std::filesystem::path dir = options.dataDir.value_or(engine::SettingsStore::DefaultDirectory());
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenFile(dir / engine::SettingsStore::kFileName));
        engine_ = std::make_unique<engine::Engine>();
        engine::InstallEngineSystems(*engine_);
        if (prepare) prepare(*engine_);
        RegisterTypes(registry_);
        // Problems with build.json are logged; the game goes on with the scenes it could register.
        engine::RegisterContentScenes(engine_->scenes(), ContentDir(options), registry_);
        if (engine_->scenes().FindEntry(0))
            engine_->scenes().LoadSceneNow(0);
        else
            engine::Log::Warningf("No scene has build index 0 in {}/build.json; starting with an empty scene",
                                  ContentDir(options));
    }
    ~Game() {
        // Scenes may write settings while they unload, so the store closes last; the registry outlives
        // the scenes that were loaded with it.
        engine_.reset();
        engine::SceneLoader::SetCurrent(nullptr);
        engine::SettingsStore::SetCurrent(nullptr);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::Engine& engine() { return *engine_; }
    const engine::TypeRegistry& registry() const { return registry_; }

private:
    engine::TypeRegistry registry_;
    std::unique_ptr<engine::Engine> engine_;
};

// Loads every scene and prefab and lists what is wrong with them: one problem a line on stdout.
int CheckContent(const app::CommandLine& options) {
    const std::string dir = ContentDir(options);
    if (!std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "schoolday: the content folder %s does not exist\n", dir.c_str());
        return 1;
    }
    engine::TypeRegistry registry;
    RegisterTypes(registry);
    const std::vector<std::string> problems = engine::CheckContent(dir, registry);
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    if (problems.empty())
        std::printf("content %s: no problems\n", dir.c_str());
    else
        std::printf("content %s: %zu problem%s\n", dir.c_str(), problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
}

int RunConsole(const app::CommandLine& options) {
    // Keep the real standard output for the answers alone; everything else written to fd 1 goes to stderr.
    const int answers = ::dup(STDOUT_FILENO);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("schoolday: cannot set up the console's output");
        return 1;
    }
    int status = 0;
    {
        DescriptorBuffer buffer(answers);
        std::ostream out(&buffer);
        Game game(options);
        engine::Console console(game.engine(), &game.registry());
        RegisterConsoleCommands(console);
        console.Run(std::cin, out);
        if (!out) status = 1;
    }
    ::close(answers);
    return status;
}

// Renders the asked number of fixed frames headless and writes the last picture as a PNG.
int RunScreenshot(const app::CommandLine& options) {
    const int width = options.width.value_or(kDefaultWidth), height = options.height.value_or(kDefaultHeight);
    const std::string file = options.screenshot->string();
    bool written = false;
    {
        Game game(options, [&](engine::Engine& e) { engine::AddHeadlessRenderer(e, width, height); });
        game.engine().RunFrames(*options.frames);
        written = engine::RenderScreenshot(game.engine(), file, width, height);
    }
    if (!written) {
        std::fprintf(stderr, "schoolday: the screenshot %s was not written (the log above says why)\n", file.c_str());
        return 1;
    }
    return 0;
}

// SDL falls back to a video driver that shows nothing when no display answers; a window nobody can see is
// no window, unless that driver was asked for by name (SDL_VIDEODRIVER, as tests and capture tools do).
std::string InvisibleDriver() {
    const char* current = SDL_GetCurrentVideoDriver();
    if (current == nullptr) return {};
    const std::string driver = current;
    if (driver != "offscreen" && driver != "dummy") return {};
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && std::string(asked).find(driver) != std::string::npos) return {};
    return driver;
}

std::string DisplayName() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return fmt::format("{}={}", name, value);
    return "no display";
}

// The game in its window: drawn on it, heard through the sound device, links opened by the desktop.
int RunWindow(const app::CommandLine& options, const std::string& program) {
    engine::WindowOptions windowOptions;
    windowOptions.width = options.width.value_or(kDefaultWidth);
    windowOptions.height = options.height.value_or(kDefaultHeight);
    windowOptions.fullscreen = options.fullscreen;
    std::string whyNot;
    std::shared_ptr<engine::Window> window = engine::Window::Open(windowOptions, whyNot);
    if (window) {
        if (const std::string driver = InvisibleDriver(); !driver.empty()) {
            window.reset();
            whyNot = fmt::format("no display answered at {} (SDL could only offer its invisible '{}' driver)",
                                 DisplayName(), driver);
        }
    }
    if (!window) {
        std::fprintf(stderr,
                     "%s: the game window cannot open: %s\n"
                     "To drive the game without a window, run: %s --headless --console\n",
                     program.c_str(), whyNot.c_str(), program.c_str());
        return kExitUsage;
    }
    Game game(options, [&](engine::Engine& e) {
        engine::AddWindowRenderer(e, window);
        engine::AudioSystem::Of(e).SetBackend(engine::SdlAudioBackend::OpenOrSilent());
        engine::SystemServices::Of(e).SetLaunching(true);
    });
    engine::Engine& engine = game.engine();
    app::FocusPause focus(engine);
    window->onFocusChanged = [&focus](bool focused) { focus.Changed(focused); };
    const glm::ivec2 size = window->drawableSize();
    engine::Log::Debugf("Window open at {}x{}{}", size.x, size.y, window->fullscreen() ? ", full screen" : "");
    engine::SystemServices& services = engine::SystemServices::Of(engine);
    engine::RunWindowLoop(engine, *window, [&services] { return !services.quitRequested(); });
    window->onFocusChanged = nullptr;
    services.ReapChildren(false);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "schoolday";
    const app::ParsedCommandLine parsed =
        app::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!parsed.ok()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), parsed.error.c_str(), app::Usage(program).c_str());
        return kExitUsage;
    }
    const app::CommandLine& options = parsed.options;
    if (options.help) {
        std::fputs(app::Usage(program).c_str(), stdout);
        return 0;
    }

    if (options.checkContent) return CheckContent(options);
    // Options whose work comes with later parts of the game say so rather than pretend.
    if (options.autoplay) return NotInThisBuild("--autoplay");
    // The play scene starts the level saved in the settings store and offers no other way in; writing the
    // store would overwrite the player's progress, so --level waits for the game manager to take one.
    if (options.level) return NotInThisBuild("--level");

    if (options.headless) {
        if (options.screenshot) return RunScreenshot(options);
        if (options.console) return RunConsole(options);
        std::fprintf(stderr, "%s: --headless needs something to do: --console or --screenshot\n%s", program.c_str(),
                     app::Usage(program).c_str());
        return kExitUsage;
    }

    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "%s: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot "
                     "open.\nTo drive the game without a window, run: %s --headless --console\n",
                     program.c_str(), program.c_str());
        return kExitUsage;
    }
    return RunWindow(options, program);
}
