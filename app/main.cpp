// The `schoolday` executable: reads the command line, opens the settings store, starts the engine with the
// game's types and scenes, and runs the mode that was asked for: the window, a headless screenshot, the
// headless console or the content check.
#include <SDL.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/ContentRules.h"
#include "app/ContentLocation.h"
#include "app/CrashReporter.h"
#include "app/FocusPause.h"
#include "app/InputReplayer.h"
#include "app/LogWatch.h"
#include "app/Monkey.h"
#include "app/RunRecording.h"
#include "app/StateFolder.h"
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
#include "engine/input/Input.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Window.h"
#include "game_flow/GameRegistration.h"
#include "selfies/GallerySaver.h"
#include "SchooldayVersion.h"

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

// The content folder main found before any mode starts (FindContent).
app::ContentLocation& TheContent() {
    static app::ContentLocation content;
    return content;
}

std::string ContentDir(const app::CommandLine&) { return TheContent().dir.string(); }

// Finds the content folder (--content, $SCHOOLDAY_DATA, the install, the build tree) and points the sound
// clips at it. Without one, or with one the game cannot start from, says what is missing and where it
// looked: exit status 1. The content check lists a broken folder's problems itself.
int FindContent(const app::CommandLine& options, const std::string& program) {
    app::ContentLocation& content = TheContent();
    content = app::LocateContent(app::ContentSources::OfThisProcess(options.contentDir));
    if (!content.found()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), content.Problem().c_str());
        return 1;
    }
    if (!options.checkContent) {
        if (const std::string problem = app::StartProblem(content.dir); !problem.empty()) {
            std::fprintf(stderr, "%s: the content in %s (found by %s) cannot start the game: %s\n", program.c_str(),
                         content.dir.c_str(), content.foundBy.c_str(), problem.c_str());
            return 1;
        }
    }
    std::vector<std::string> sounds;
    std::error_code ec;
    bool anySounds = false;
    for (const std::filesystem::path& folder : content.soundFolders) {
        sounds.push_back(folder.string());
        anySounds = anySounds || std::filesystem::is_directory(folder, ec);
    }
    if (!anySounds)
        engine::Log::Warningf("No sound folder was found (looked at {}): the game plays without sound",
                              fmt::join(sounds, ", "));
    // The sound folders the look-up chose (an installed game never reaches into a build tree).
    engine::UseContentFolder(content.dir.string(), std::move(sounds));
    return 0;
}

// Every line of the run, whatever reaches stderr, also goes to last-run.log in the player's state folder, for
// a bug report; a run that cannot write it plays on without it.
class LastRunLog {
public:
    LastRunLog() {
        const std::filesystem::path folder = app::StateFolder(), file = folder / "last-run.log";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string error = ec.message();
        if (!ec && engine::Log::OpenFile(file, error)) return;
        engine::Log::Warningf("The log of this run cannot be written to {} ({}); the run goes on without it",
                              file.string(), error);
    }
    ~LastRunLog() { engine::Log::CloseFile(); }
    LastRunLog(const LastRunLog&) = delete;
    LastRunLog& operator=(const LastRunLog&) = delete;
};

// Fatal signals and uncaught exceptions leave a report in the player's state folder.
void InstallCrashReports(int argc, char** argv) {
    app::CrashReporter::Install(app::CrashReporter::DefaultFolder(), std::vector<std::string>(argv, argv + argc));
}

// Every component type the scene files and the console may name.
void RegisterTypes(engine::TypeRegistry& registry) {
    engine::RegisterAllEngineTypes(registry);
    RegisterGameTypes(registry);
}

// The commands each subsystem adds to the console's own.
void RegisterConsoleCommands(engine::Console& console) { engine::RegisterAllEngineConsoleCommands(console); }

// --data-dir, else the player's own data folder: the settings file and the gallery live there.
std::filesystem::path DataDir(const app::CommandLine& options) {
    return options.dataDir.value_or(engine::SettingsStore::DefaultDirectory());
}

std::unique_ptr<engine::SettingsStore> OpenPlayerStore(const app::CommandLine& options) {
    return engine::SettingsStore::OpenFile(DataDir(options) / engine::SettingsStore::kFileName);
}

// SIGTERM, SIGINT and SIGHUP end the window and the console as quitting does: the loop stops after its frame,
// the scenes unload (a picture being written is finished first), the store closes and the exit status is 0.
volatile std::sig_atomic_t stopSignal = 0;
int noInput = -1;  // /dev/null, opened beforehand for the handler

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
    // The console's next read of its input (or the one it is waiting in) finds the end of it.
    if (noInput >= 0) ::dup2(noInput, STDIN_FILENO);
}

void HandleStopSignals() {
    noInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

constexpr int kLevelCount = 10;  // the play scene's levels, numbered 1..10 on the command line

// --level N: the play scene reads the level to start from the settings store, so the run gets an in-memory
// copy of `saved` with that level set. Everything the run writes stays in the copy: the player's saved
// progress is never changed by a development start.
std::unique_ptr<engine::SettingsStore> LevelScratchCopy(const engine::SettingsStore& saved, int level) {
    std::unique_ptr<engine::SettingsStore> copy = engine::SettingsStore::InMemory();
    // A key holds an int or a string; read as a string, an int key gives back the default.
    static constexpr std::string_view kNotAString = "\x01not a string\x01";
    for (const std::string& key : saved.Keys()) {
        std::string text = saved.GetString(key, kNotAString);
        if (text == kNotAString)
            copy->SetInt(key, saved.GetInt(key));
        else
            copy->SetString(key, text);
    }
    copy->SetInt("Level", level - 1);  // the store counts levels from 0
    return copy;
}

// The game as every mode starts it: the settings store it reads and writes, the engine, the registered
// types and scenes, and the first scene of the build. `prepare` adds what the mode brings (a renderer, a
// sound device) before the first scene wakes, so that scene's Awake and Start already see them.
class Game {
public:
    // `store`: the settings the game starts with (a replay's, a monkey's); none opens the player's file.
    explicit Game(const app::CommandLine& options, const std::function<void(engine::Engine&)>& prepare = {},
                  std::unique_ptr<engine::SettingsStore> store = nullptr) {
        if (!store) store = OpenPlayerStore(options);
        if (options.level) store = LevelScratchCopy(*store, *options.level);
        // Pictures go into the data folder even when the store the game runs on is a copy in memory (--level)
        // or has no file of its own; a replay or a monkey run has set a folder of its own already.
        if (GallerySaver::directory.empty()) {
            GallerySaver::directory = DataDir(options) / "gallery";
            ownsGallery_ = true;
        }
        engine::SettingsStore::SetCurrent(std::move(store));
        engine_ = std::make_unique<engine::Engine>();
        engine::InstallEngineSystems(*engine_);
        if (prepare) prepare(*engine_);
        RegisterTypes(registry_);
        // Problems with build.json are logged; the game goes on with the scenes it could register.
        engine::RegisterContentScenes(engine_->scenes(), ContentDir(options), registry_);
        if (options.level && !engine_->scenes().FindEntry("MainScene"))
            engine::Log::Errorf("--level: no scene 'MainScene' in {}/build.json", ContentDir(options));
        if (options.level && engine_->scenes().FindEntry("MainScene"))
            engine_->scenes().LoadSceneNow("MainScene");
        else if (engine_->scenes().FindEntry(0))
            engine_->scenes().LoadSceneNow(0);
        else
            engine::Log::Errorf("No scene has build index 0 in {}/build.json; starting with an empty scene",
                                ContentDir(options));
    }
    ~Game() {
        // Scenes may write settings while they unload, so the store closes last; the registry outlives
        // the scenes that were loaded with it.
        engine_.reset();
        engine::SceneLoader::SetCurrent(nullptr);
        engine::SettingsStore::SetCurrent(nullptr);
        if (ownsGallery_) {
            GallerySaver::FinishWrites();
            GallerySaver::directory.clear();
        }
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::Engine& engine() { return *engine_; }
    const engine::TypeRegistry& registry() const { return registry_; }

private:
    engine::TypeRegistry registry_;
    std::unique_ptr<engine::Engine> engine_;
    bool ownsGallery_ = false;
};

// Loads every scene and prefab and lists what is wrong with them, the game's own rules included: one
// problem a line on stdout. With --types the list of registered types and their places comes first.
int CheckContent(const app::CommandLine& options) {
    const std::string dir = ContentDir(options);
    if (!std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "schoolday: the content folder %s does not exist\n", dir.c_str());
        return 1;
    }
    engine::TypeRegistry registry;
    RegisterTypes(registry);
    // Only the game's own content is expected to place every registered type; a folder given with --content
    // (a handful of test scenes) is held to the other rules alone.
    std::error_code same;
    const bool ownContent = !options.contentDir || std::filesystem::equivalent(dir, SCHOOLDAY_CONTENT_DIR, same);
    app::TypePlaces places;
    const std::vector<std::string> problems = app::CheckGameContent(dir, registry, &places, ownContent);
    if (options.types) {
        const std::vector<std::string> lines = places.Lines(registry, app::UnplacedTypeReasons());
        std::printf("registered types: %zu\n", lines.size());
        for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
    }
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
        // With --size the console also draws off screen, so that its screenshot command can take pictures
        // of what a script set up; without it nothing is drawn and the console starts faster.
        std::function<void(engine::Engine&)> prepare;
        if (options.width)
            prepare = [&](engine::Engine& e) {
                engine::AddHeadlessRenderer(e, *options.width, options.height.value_or(kDefaultHeight));
            };
        Game game(options, prepare);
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

// A --data-dir is the player's: its settings file (with the journal files that hold its latest writes) is
// copied into the run's scratch folder and never opened where it lies, since even opening a store may write
// beside it (a damaged file is moved aside). False, with `error`, when a file is there but cannot be copied.
bool CopyPlayerSettings(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    namespace fs = std::filesystem;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const fs::path file = from / (std::string(engine::SettingsStore::kFileName) + suffix);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        fs::copy_file(file, to / file.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = fmt::format("cannot copy {} for the playthrough: {}", file.string(), ec.message());
            return false;
        }
    }
    return true;
}

// Plays levels through the player's inputs and prints the table. The run keeps its settings (and pictures) in
// a scratch folder of its own, so the player's real progress is never touched: with --data-dir it starts from
// a copy of that folder's settings. A list that needs levels the store has not opened starts from the store
// prepared with that progress before the game starts (app/Autoplay.h, PrepareProgress).
int RunAutoplay(const app::CommandLine& options) {
    std::string error;
    app::AutoplayRequest request = app::ParseAutoplayRequest(*options.autoplay, error);
    if (!error.empty()) {
        std::fprintf(stderr, "schoolday: %s\n", error.c_str());
        return kExitUsage;
    }
    app::AutoplayDataDir scratch;
    if (options.dataDir && !CopyPlayerSettings(*options.dataDir, scratch.path(), error)) {
        std::fprintf(stderr, "schoolday: %s\n", error.c_str());
        return 1;
    }
    app::CommandLine withData = options;
    withData.dataDir = scratch.path();
    // The table is the output; the game's own chatter (a debug line a frame) would drown it.
    engine::Log::SetEcho(false);
    std::unique_ptr<engine::SettingsStore> store = OpenPlayerStore(withData);
    const app::AutoplayPreparation preparation = app::PrepareProgress(request, store->GetInt("SavedQuest"));
    if (preparation.savedQuest) store->SetInt("SavedQuest", *preparation.savedQuest);
    request.fromPreparedStore = preparation.fromPreparedStore;
    // --record: the recording starts from the store the game starts with, prepared as it is.
    std::unique_ptr<app::RunRecording> recording;
    if (options.record) {
        recording = app::RunRecording::Record(*options.record, *store, static_cast<int>(engine::UiSystem::kReferenceWidth),
                                              static_cast<int>(engine::UiSystem::kReferenceHeight), error);
        if (!recording) {
            std::fprintf(stderr, "schoolday: %s\n", error.c_str());
            return 1;
        }
    } else {
        recording = app::RunRecording::RecordForCrashReports(*store, static_cast<int>(engine::UiSystem::kReferenceWidth),
                                                             static_cast<int>(engine::UiSystem::kReferenceHeight));
    }
    int status = 1;
    {
        Game game(withData, {}, std::move(store));
        if (recording) recording->Attach(game.engine());
        status = app::RunAutoplay(game.engine(), request, std::cout);
        if (recording) recording->Finish();
    }
    return status;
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
    windowOptions.icon = TheContent().icon.string();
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
    // --record: the store is opened here so that the recording starts from the values the game starts with.
    std::unique_ptr<engine::SettingsStore> store = OpenPlayerStore(options);
    std::unique_ptr<app::RunRecording> recording;
    if (options.record) {
        std::string error;
        const glm::ivec2 pixels = window->drawableSize();
        recording = app::RunRecording::Record(*options.record, *store, pixels.x, pixels.y, error);
        if (!recording) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return 1;
        }
    } else {
        const glm::ivec2 pixels = window->drawableSize();
        recording = app::RunRecording::RecordForCrashReports(*store, pixels.x, pixels.y, {}, {}, true);
    }
    Game game(
        options,
        [&](engine::Engine& e) {
            engine::AddWindowRenderer(e, window);
            engine::AudioSystem::Of(e).SetBackend(engine::SdlAudioBackend::OpenOrSilent());
            engine::SystemServices::Of(e).SetLaunching(true);
        },
        std::move(store));
    engine::Engine& engine = game.engine();
    if (recording) recording->Attach(engine);
    app::FocusPause focus(engine);
    window->onFocusChanged = [&focus, &recording](bool focused) {
        if (recording && recording->recorder()) recording->recorder()->Focus(focused);
        focus.Changed(focused);
    };
    const glm::ivec2 size = window->drawableSize();
    engine::Log::Infof("Window open at {}x{}{}", size.x, size.y, window->fullscreen() ? ", full screen" : "");
    engine::SystemServices& services = engine::SystemServices::Of(engine);
    engine::RunWindowLoop(engine, *window, [&services] { return !services.quitRequested() && stopSignal == 0; });
    window->onFocusChanged = nullptr;
    if (recording) recording->Finish();
    services.ReapChildren(false);
    return 0;
}

// Where a run that keeps its settings in memory (a replay, a monkey run) puts its pictures while it lasts:
// --data-dir, or a scratch folder removed at the end, never the player's own gallery.
class RunPictureFolder {
public:
    explicit RunPictureFolder(const app::CommandLine& options) {
        GallerySaver::directory = (options.dataDir ? *options.dataDir : scratch_.emplace().path()) / "gallery";
    }
    ~RunPictureFolder() {
        GallerySaver::FinishWrites();  // before the scratch folder goes
        GallerySaver::directory.clear();
    }
    RunPictureFolder(const RunPictureFolder&) = delete;
    RunPictureFolder& operator=(const RunPictureFolder&) = delete;

private:
    std::optional<app::AutoplayDataDir> scratch_;
};

// The seeded random player, headless, on a fresh in-memory store (so the seed alone decides the run) unless
// --data-dir names one; with --record it also writes what it did.
int RunMonkey(const app::CommandLine& options, const std::string& program) {
    ::setenv("TZ", "UTC", 1);  // the rewards read local dates: the same ones on every machine
    ::tzset();
    std::unique_ptr<engine::SettingsStore> store =
        options.dataDir ? OpenPlayerStore(options) : engine::SettingsStore::InMemory();
    std::unique_ptr<app::RunRecording> recording;
    const int width = static_cast<int>(engine::UiSystem::kReferenceWidth),
              height = static_cast<int>(engine::UiSystem::kReferenceHeight);
    constexpr std::int64_t kClockStart = 1767254400;  // 2026-01-01 08:00 UTC: the seed alone decides the run
    if (options.record) {
        std::string error;
        recording = app::RunRecording::Record(*options.record, *store, width, height, error, kClockStart,
                                              *options.monkey);
        if (!recording) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return 1;
        }
    } else {
        recording = app::RunRecording::RecordForCrashReports(*store, width, height, kClockStart, *options.monkey);
        if (!recording) recording = app::RunRecording::Follow(kClockStart, *options.monkey, false);
    }
    engine::Log::SetEcho(false);  // the log goes into the report of a broken invariant instead
    bool ok = false;
    std::string summary, report;
    {
        const RunPictureFolder pictures(options);
        Game game(options, [&](engine::Engine& e) {
            if (auto* ui = e.GetSystem<engine::UiSystem>()) ui->SetScreenSize(width, height);
        }, std::move(store));
        recording->Attach(game.engine());
        app::Monkey monkey(game.engine(), *options.monkey);
        monkey.trace = options.monkeyTrace;
        monkey.onClockJump = [&recording](std::int64_t seconds) { recording->JumpClock(seconds); };
        ok = monkey.Run(options.events.value_or(20000));
        recording->Finish();
        summary = monkey.Summary();
        report = monkey.report();
    }
    std::printf("%s\n", summary.c_str());
    if (!ok) std::fprintf(stderr, "%s", report.c_str());
    return ok ? 0 : 1;
}

// Plays a recording back headless and prints the same hash lines the recorded run printed.
int RunReplay(const app::CommandLine& options, const std::string& program) {
    std::ifstream in(*options.replay, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the recording %s\n", program.c_str(), options.replay->c_str());
        return 1;
    }
    std::string error;
    std::optional<app::InputRecording> recording = app::InputRecording::Read(in, error);
    if (!recording) {
        std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), options.replay->c_str(), error.c_str());
        return 1;
    }
    if (recording->lastFrame == 0)
        std::fprintf(stderr, "%s: %s has no 'end' line (the run was cut short); replaying up to frame %lld\n",
                     program.c_str(), options.replay->c_str(), static_cast<long long>(recording->EndFrame()));
    app::CrashReporter::SetRecording(*options.replay, app::CrashReporter::Recording::Replayed);
    app::InputReplayer replayer(std::move(*recording));
    replayer.ApplyTimeZone();
    if (replayer.recording().timeZone.empty()) {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    std::unique_ptr<app::RunRecording> run =
        app::RunRecording::Follow(replayer.recording().clockStart, replayer.recording().drawSeed, true);
    engine::Log::SetEcho(false);
    std::vector<std::string> problems;
    {
        const RunPictureFolder pictures(options);  // the recording's settings live in memory
        Game game(options, [&](engine::Engine& e) { replayer.Prepare(e); }, replayer.MakeStore());
        run->Attach(game.engine());
        app::FocusPause focus(game.engine());
        // Error-free play, as in the run that was recorded: what the first scene logged as it loaded counts
        // with the first frame.
        app::LogWatch watch(game.engine().frameStep);
        double seconds = 0.0;
        engine::Engine& engine = game.engine();
        replayer.Run(
            engine, run->clock(), [&focus](bool focused) { focus.Changed(focused); },
            [&] {
                seconds += engine::Time::unscaledDeltaTime;
                watch.Frame(engine::Log::Take(), [&] {
                    return fmt::format("frame {} ({:.2f} s into the replay, scene {})", engine::Time::frameCount,
                                       seconds, engine.activeScene().name());
                });
            });
        run->Finish();
        problems = watch.problems();
    }
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (app::CrashReporter::IsSymbolizeCall(argc, argv)) return app::CrashReporter::Symbolize(argc, argv);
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
    if (options.version) {
        std::printf("schoolday %s\n", SCHOOLDAY_VERSION);
        return 0;
    }
    if (options.verbose) engine::Log::SetEchoLevel(engine::LogLevel::Debug);
    const LastRunLog lastRunLog;
    InstallCrashReports(argc, argv);
    if (const int status = FindContent(options, program); status != 0) return status;

    if (options.checkContent) return CheckContent(options);
    // Options whose work comes with later parts of the game say so rather than pretend.
    if (options.autoplay) {
        if (!options.headless) {
            std::fprintf(stderr, "%s: --autoplay runs headless: add --headless\n", program.c_str());
            return kExitUsage;
        }
        return RunAutoplay(options);
    }
    if (options.level && *options.level > kLevelCount) {
        std::fprintf(stderr, "%s: --level %d: there are %d levels\n", program.c_str(), *options.level, kLevelCount);
        return kExitUsage;
    }

    if (options.replay) return RunReplay(options, program);
    if (options.headless) {
        if (options.monkey) return RunMonkey(options, program);
        if (options.screenshot) return RunScreenshot(options);
        if (options.console) {
            HandleStopSignals();
            return RunConsole(options);
        }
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
    HandleStopSignals();
    return RunWindow(options, program);
}
