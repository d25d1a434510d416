// The `schoolday` executable: reads the command line, opens the settings store, starts the engine with the
// game's types and scenes, and runs the mode that was asked for.
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "engine/Console.h"
#include "engine/ContentCheck.h"
#include "engine/Engine.h"
#include "engine/EngineSetup.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "engine/TypeRegistry.h"
#include "game_flow/GameRegistration.h"

namespace {

constexpr int kExitUsage = 2;  // bad options, or a mode this build cannot run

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
// types and scenes, and the first scene of the build.
class Game {
public:
    explicit Game(const app::CommandLine& options) {
        const std::filesystem::path dir = options.dataDir.value_or(engine::SettingsStore::DefaultDirectory());
        engine::SettingsStore::SetCurrent(engine::SettingsStore::OpenFile(dir / engine::SettingsStore::kFileName));
        engine_ = std::make_unique<engine::Engine>();
        engine::InstallEngineSystems(*engine_);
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
    if (options.screenshot) return NotInThisBuild("--screenshot");
    if (options.level) return NotInThisBuild("--level");

    if (options.headless) {
        if (options.console) return RunConsole(options);
        std::fprintf(stderr, "%s: --headless needs something to do: --console\n%s", program.c_str(),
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
    if (options.fullscreen || options.width) return NotInThisBuild("the game window (--size, --fullscreen)");
    std::fprintf(stderr,
                 "%s: the game window is not available in this build yet.\n"
                 "To drive the game without a window, run: %s --headless --console\n",
                 program.c_str(), program.c_str());
    return kExitUsage;
}
