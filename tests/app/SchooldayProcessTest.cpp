// Runs the built `schoolday` program as its own process, the way scripts and people use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// An X display no machine running the tests has, so nothing can connect to it.
constexpr const char* kNoSuchDisplay = ":4242";

struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out, err;
    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A scratch folder per test, which is also the process's XDG_DATA_HOME so nothing touches the real one.
struct SchooldayProcess : ::testing::Test {
    SchooldayProcess() {
        std::string pattern = (fs::temp_directory_path() / "schoolday-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~SchooldayProcess() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Starts schoolday with these arguments (an argument vector, never a shell), `input` on its standard
    // input. `display` empty: no DISPLAY or WAYLAND_DISPLAY at all. `extraEnv` adds "NAME=value" entries;
    // SDL's driver choices are never inherited from the caller.
    // `inputFd` >= 0: standard input is that descriptor (a pipe the test keeps writing to) instead of `input`.
    pid_t Start(const std::vector<std::string>& args, const std::string& input = {}, const std::string& display = {},
                const std::vector<std::string>& extraEnv = {}, int inputFd = -1) {
        const fs::path in = root / "stdin", out = root / "stdout", err = root / "stderr";
        WriteFile(in, input);

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
                entry.starts_with("XDG_DATA_HOME=") || entry.starts_with("SDL_VIDEODRIVER=") ||
                entry.starts_with("SDL_AUDIODRIVER=") || entry.starts_with("XDG_STATE_HOME=") ||
                entry.starts_with("SCHOOLDAY_DATA=") || entry.starts_with("SCHOOLDAY_CRASH_AT="))
                continue;
            env.push_back(entry);
        }
        env.push_back("XDG_DATA_HOME=" + (root / "xdg").string());
        env.push_back("XDG_STATE_HOME=" + (root / "state").string());  // crash reports
        if (!display.empty()) env.push_back("DISPLAY=" + display);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());

        std::vector<std::string> argv{SCHOOLDAY_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        auto pointers = [](std::vector<std::string>& words) {
            std::vector<char*> p;
            for (auto& w : words) p.push_back(w.data());
            p.push_back(nullptr);
            return p;
        };
        std::vector<char*> argvp = pointers(argv), envp = pointers(env);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (inputFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "could not start " << SCHOOLDAY_BINARY;
            return -1;
        }
        return pid;
    }

    // Waits for the process Start began and collects what it printed.
    Outcome Wait(pid_t pid) {
        Outcome outcome;
        if (pid <= 0) return outcome;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.out = ReadFile(root / "stdout");
        outcome.err = ReadFile(root / "stderr");
        return outcome;
    }

    Outcome Run(const std::vector<std::string>& args, const std::string& input = {}, const std::string& display = {},
                const std::vector<std::string>& extraEnv = {}) {
        return Wait(Start(args, input, display, extraEnv));
    }

    Outcome Console(const fs::path& dataDir, const std::string& input) {
        return Run({"--headless", "--console", "--data-dir", dataDir.string()}, input);
    }

    fs::path root;
};

TEST_F(SchooldayProcess, SettingsWrittenByOneRunAreReadByTheNext) {
    const fs::path data = root / "D";
    const Outcome first = Console(data, "prefs setint Level 3\nquit\n");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "ok\nbye\n");
    EXPECT_TRUE(fs::exists(data / "settings.db"));

    const Outcome second = Console(data, "prefs get Level\n");  // end of input instead of quit
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "3\nbye\n");
}

TEST_F(SchooldayProcess, TheJobsTestSceneIsPlayedThroughTheConsole) {
    // Test scenes are outside the build list but load by name; a name that climbs out of content/ does not.
    const Outcome run = Console(root / "D",
                                "load tests/JobsTest\n"
                                "load ../scenes/MainMenu\n"
                                "active /Canvas/PickUpButton\n"
                                "teleport /Girl 0 0 0\n"
                                "step 3\n"
                                "active /Canvas/PickUpButton\n"
                                "press /Canvas/PickUpButton\n"
                                "active /BagZone\n"
                                "run 1.5\n"
                                "active /PlaceZone\n"
                                "active /BagZone\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "ok\nerror: scene '../scenes/MainMenu' is not in the build\n0 0\nok\nok\n1 1\nok\n1 1\nok\n1 1\n0 0\n"
              "bye\n");
}

TEST_F(SchooldayProcess, WithoutDataDirTheStoreLivesUnderXdgDataHome) {
    const Outcome run = Run({"--headless", "--console"}, "prefs setstr Name Tina Doe\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok\nbye\n");
    EXPECT_TRUE(fs::exists(root / "xdg" / "schoolday" / "settings.db"));
    EXPECT_EQ(Run({"--headless", "--console"}, "prefs get Name\n").out, "Tina Doe\nbye\n");
}

TEST_F(SchooldayProcess, ADamagedSettingsFileIsSetAsideAndTheGameStartsFresh) {
    const fs::path data = root / "D";
    fs::create_directories(data);
    const std::string garbage = "this is not a database\x01\x02\xff, just bytes";
    WriteFile(data / "settings.db", garbage);

    const Outcome run = Console(data, "log\nprefs setint Level 5\nprefs get Level\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;

    // The file was renamed aside with its bytes intact, and the log names where it went.
    fs::path aside;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().starts_with("settings.db.damaged-")) aside = entry.path();
    ASSERT_FALSE(aside.empty()) << "no file set aside in " << data;
    EXPECT_EQ(ReadFile(aside), garbage);
    EXPECT_NE(run.err.find(aside.string()), std::string::npos) << run.err;

    // The console's own log answer carries the same line; stdout holds the answers and nothing else.
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_GE(lines.size(), 5u) << run.out;
    bool named = false;
    std::size_t i = 0;
    for (; i < lines.size() && lines[i] != "end"; ++i) {
        EXPECT_TRUE(lines[i].starts_with("LOG ") || lines[i].starts_with("WARN ") || lines[i].starts_with("ERROR "))
            << lines[i];
        named = named || lines[i].find(aside.string()) != std::string::npos;
    }
    EXPECT_TRUE(named) << run.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end()),
              (std::vector<std::string>{"end", "ok", "5", "bye"}));

    // And the fresh store is a real one: the next run reads what this one wrote.
    EXPECT_EQ(Console(data, "prefs get Level\n").out, "5\nbye\n");
}

TEST_F(SchooldayProcess, TheConsoleAnswersEveryCommandAndGoesOnAfterMistakes) {
    const Outcome run = Console(root / "D", "bogus\n\nstep x\n# just a note\ntimescale 0.5\ntimescale\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_TRUE(lines[0].starts_with("error: unknown command 'bogus'"));
    EXPECT_TRUE(lines[1].starts_with("error: usage: step N"));
    EXPECT_EQ(lines[2], "ok");
    EXPECT_EQ(lines[3], "0.5");
    EXPECT_EQ(lines[4], "bye");

    EXPECT_EQ(Console(root / "D", "").out, "bye\n");  // an empty input still ends cleanly
}

// The lines of `text` that start with one of `prefixes`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::vector<std::string>& prefixes) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        for (const std::string& prefix : prefixes)
            if (line.starts_with(prefix)) {
                lines.push_back(line);
                break;
            }
    return lines;
}

TEST_F(SchooldayProcess, StderrShowsWarningsAndErrorsUnlessVerboseAndTheLastRunLogHoldsEveryLine) {
    // A damaged settings file gives an error; the main menu's frames give the score at debug level; the
    // start gives info lines.
    const fs::path data = root / "D", log = root / "state" / "schoolday" / "last-run.log";
    const std::string input = "load MainMenu\nstep 3\nquit\n";
    const std::vector<std::string> all{"DEBUG ", "LOG ", "WARN ", "ERROR "};
    struct Case {
        std::vector<std::string> extra;
        std::vector<std::string> onStderr;  // the levels stderr shows
    };
    const Case cases[] = {
        {{}, {"WARN ", "ERROR "}},
        {{"--verbose"}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.empty() ? "default" : c.extra[0]);
        fs::create_directories(data);
        WriteFile(data / "settings.db", "not a database");
        fs::create_directories(log.parent_path());
        WriteFile(log, "a line of the run before\n");
        std::vector<std::string> args{"--headless", "--console", "--data-dir", data.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome run = Run(args, input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "ok\nok\nbye\n") << run.err;

        // The file is this run's alone, with every level in it, the score of each frame at debug level.
        const std::string file = ReadFile(log);
        EXPECT_EQ(file.find("a line of the run before"), std::string::npos) << file;
        const std::vector<std::string> fileLines = LinesStartingWith(file, all);
        EXPECT_EQ(LinesStartingWith(file, {""}), fileLines) << "a line of an unknown level:\n" << file;
        EXPECT_GE(LinesStartingWith(file, {"DEBUG score="}).size(), 3u) << file;
        EXPECT_TRUE(LinesStartingWith(file, {"LOG score="}).empty()) << file;
        EXPECT_FALSE(LinesStartingWith(file, {"LOG "}).empty()) << file;
        EXPECT_EQ(LinesStartingWith(file, {"ERROR SettingsStore: "}).size(), 1u) << file;

        // stderr carries exactly the file's lines of the levels it shows, in the same order.
        EXPECT_EQ(LinesStartingWith(run.err, all), LinesStartingWith(file, c.onStderr)) << run.err;
        EXPECT_EQ(LinesStartingWith(run.err, {""}), LinesStartingWith(run.err, all)) << run.err;
        fs::remove_all(data);
    }
}

TEST_F(SchooldayProcess, TheConsoleLogAnswersDebugLinesThatStderrLeavesOut) {
    const Outcome run = Console(root / "D", "load MainMenu\nstep 2\nlog\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(LinesStartingWith(run.out, {"DEBUG score=0"}).size(), 2u) << run.out;
    EXPECT_EQ(run.err.find("score="), std::string::npos) << run.err;
}

TEST_F(SchooldayProcess, ARunThatCannotWriteItsLogPlaysOnWithOneWarning) {
    // The state folder's place is taken by a file, so neither the log nor its folder can be made.
    WriteFile(root / "state", "in the way");
    const Outcome run = Console(root / "D", "prefs setint Level 2\nprefs get Level\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok\n2\nbye\n");
    const std::vector<std::string> warnings =
        LinesStartingWith(run.err, {"WARN The log of this run cannot be written"});
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_NE(warnings[0].find((root / "state" / "schoolday" / "last-run.log").string()), std::string::npos);
}

// A small content folder: build.json and the given scene files.
void WriteContent(const fs::path& dir, const std::string& build,
                  const std::vector<std::pair<std::string, std::string>>& scenes) {
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "prefabs");
    WriteFile(dir / "build.json", build);
    for (const auto& [name, text] : scenes) WriteFile(dir / "scenes" / (name + ".json"), text);
}

TEST_F(SchooldayProcess, StartsInTheSceneWithBuildIndexZeroOfTheContent) {
    const fs::path content = root / "content";
    WriteContent(content, R"({ "scenes": [ { "name": "Other", "index": 1 }, { "name": "MainMenu", "index": 0 } ] })",
                 {{"MainMenu", R"({ "objects": [ { "name": "GameManager", "position": [1, 2.5, 0],
                                   "children": [ { "name": "Canvas", "active": false } ] } ] })"},
                  {"Other", R"({ "objects": [ { "name": "Elsewhere" } ] })"}});
    const Outcome run =
        Run({"--headless", "--console", "--data-dir", (root / "D").string(), "--content", content.string()},
            "scene\nactive /GameManager/Canvas\nget /GameManager Transform localPosition\n"
            "load 1\nscene\ntree\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "MainMenu\n0 0\n1 2.5 0\nok\nOther\nscene Other\n  Elsewhere [1]\nend\nbye\n") << run.err;
}

// --content DIR is where the animator controllers and timelines come from too, in the game and in the check.
TEST_F(SchooldayProcess, TheContentFolderGivesTheAnimatorsAndTimelinesToo) {
    const fs::path content = root / "content";
    WriteContent(content, R"({ "scenes": [ { "name": "MainMenu", "index": 0 } ] })",
                 {{"MainMenu", R"({ "objects": [
                     { "name": "Figure", "components": [ { "type": "Animator", "fields": { "controller": "only_here" } } ] },
                     { "name": "Cut", "components": [ { "type": "TimelinePlayer", "fields": { "asset": "only_here" } } ] } ] })"}});
    fs::create_directories(content / "animators");
    fs::create_directories(content / "timelines");
    WriteFile(content / "animators" / "only_here.json",
              R"({ "layers": [ { "name": "Base", "states": [ { "name": "FromHere", "length": 2 } ] } ] })");
    WriteFile(content / "timelines" / "only_here.json", R"({ "duration": 7 })");
    const Outcome run = Run({"--headless", "--console", "--data-dir", (root / "D").string(), "--content", content.string()},
                            "get /Figure Animator state\nget /Cut TimelinePlayer duration\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "FromHere\n7\nbye\n") << run.err;
    const Outcome clean = Run({"--check-content", "--content", content.string()});
    EXPECT_EQ(clean.status, 0) << clean.out;

    // A broken animator or timeline of the folder is the check's business.
    WriteFile(content / "animators" / "only_here.json", R"({ "layers": [] })");
    WriteFile(content / "timelines" / "only_here.json", R"({ "duration": -1 })");
    const Outcome broken = Run({"--check-content", "--content", content.string()});
    EXPECT_EQ(broken.status, 1) << broken.out;
    EXPECT_NE(broken.out.find((content / "animators" / "only_here.json").string() + ": field 'layers': needs at least one layer"),
              std::string::npos)
        << broken.out;
    EXPECT_NE(broken.out.find((content / "timelines" / "only_here.json").string() + ": duration: must not be negative"),
              std::string::npos)
        << broken.out;
}

TEST_F(SchooldayProcess, CheckContentListsEveryProblemAndFailsOnAny) {
    const fs::path good = root / "good", bad = root / "bad";
    WriteContent(good, R"({ "scenes": [ { "name": "MainMenu", "index": 0 } ] })",
                 {{"MainMenu", R"({ "objects": [ { "name": "GameManager" } ] })"}});
    WriteContent(
        bad, R"({ "scenes": [ { "name": "MainMenu", "index": 0 }, { "name": "Missing", "index": 1 } ] })",
        {{"MainMenu", R"({ "objects": [ { "name": "GameManager", "components": [ { "type": "NoSuchType" } ] } ] })"}});

    const Outcome ok = Run({"--check-content", "--content", good.string()});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("no problems"), std::string::npos) << ok.out;

    const Outcome failed = Run({"--check-content", "--content", bad.string()});
    EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("MainMenu.json"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("NoSuchType"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("Missing"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("2 problems"), std::string::npos) << failed.out;

    EXPECT_EQ(Run({"--check-content", "--content", (root / "nowhere").string()}).status, 1);
}

// --types lists every registered type with the shipped scene object that first uses it; a folder of its
// own (--content) is not held to placing every type, so it still passes.
TEST_F(SchooldayProcess, CheckContentTypesListsEachRegisteredTypeWithItsPlace) {
    const fs::path content = root / "typed";
    WriteContent(content, R"({ "scenes": [ { "name": "MainMenu", "index": 0 } ] })",
                 {{"MainMenu", R"({ "objects": [ { "name": "Menu", "children": [ { "name": "Arrow",
                                     "components": [ { "type": "Pointer" } ] } ] } ] })"}});
    const Outcome run = Run({"--check-content", "--types", "--content", content.string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("registered types: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  Pointer  MainMenu:/Menu/Arrow\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  TakePassenger  none: no reason given\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  engine::Collider  none: the base of"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no problems"), std::string::npos) << run.out;
}

TEST_F(SchooldayProcess, TheContentIsTheOptionsElseTheEnvironmentsAndMissingContentIsNamed) {
    const fs::path option = root / "option", environment = root / "environment";
    for (const fs::path& dir : {option, environment})
        WriteContent(dir, R"({ "scenes": [ { "name": "Start", "index": 0 } ] })",
                     {{"Start", R"({ "objects": [ { "name": ")" + dir.filename().string() + R"(" } ] })"}});
    const std::string data = (root / "D").string();
    const std::string fromEnvironment = "SCHOOLDAY_DATA=" + environment.string();
    const Outcome chosen =
        Run({"--headless", "--console", "--data-dir", data, "--content", option.string()}, "tree\n", {}, {fromEnvironment});
    EXPECT_EQ(chosen.out, "scene Start\n  option [1]\nend\nbye\n") << chosen.err;
    const Outcome environmental = Run({"--headless", "--console", "--data-dir", data}, "tree\n", {}, {fromEnvironment});
    EXPECT_EQ(environmental.out, "scene Start\n  environment [1]\nend\nbye\n") << environmental.err;

    // A folder without content, or content the game cannot start from: what is missing, where it looked.
    fs::remove(option / "scenes" / "Start.json");
    struct Case {
        std::vector<std::string> args;
        std::string environment;
        std::vector<std::string> errorMentions;
    };
    const Case cases[] = {
        {{"--headless", "--console"}, "SCHOOLDAY_DATA=" + (root / "nowhere").string(),
         {(root / "nowhere").string() + " (SCHOOLDAY_DATA): does not exist", "--content DIR"}},
        {{"--headless", "--console", "--content", data}, "", {data + " (--content): has no build.json"}},
        {{"--headless", "--autoplay", "1", "--content", option.string()}, "",
         {"the first scene 'Start' is missing", (option / "scenes" / "Start.json").string()}},
        {{"--check-content"}, "SCHOOLDAY_DATA=" + (root / "nowhere").string(), {"(SCHOOLDAY_DATA): does not exist"}},
    };
    for (const Case& c : cases) {
        const Outcome run =
            Run(c.args, "quit\n", {}, c.environment.empty() ? std::vector<std::string>{} : std::vector{c.environment});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        for (const std::string& mention : c.errorMentions) EXPECT_NE(run.err.find(mention), std::string::npos) << run.err;
    }
}

TEST_F(SchooldayProcess, CommandLineMistakesAndMissingPiecesExitWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string display;
        std::string errorMentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "", "unknown option '--bogus'"},
        {{"--size", "10"}, "", "--size needs WIDTHxHEIGHT"},
        {{"--size=0x720"}, "", "--size needs WIDTHxHEIGHT"},
        {{"--level"}, "", "--level needs a level number"},
        {{"--level", "zero"}, "", "--level needs a level number"},
        {{"--autoplay", "some"}, "", "--autoplay needs 'all' or a level number"},
        {{"--frames", "3"}, "", "--frames goes with --screenshot"},
        {{"--screenshot", "x.png"}, "", "--screenshot needs --frames"},
        {{"--console"}, "", "--console needs --headless"},
        {{"--headless=yes"}, "", "--headless takes no value"},
        {{"--verbose=2"}, "", "--verbose takes no value"},
        {{"--data-dir"}, "", "--data-dir needs a directory"},
        {{"--headless"}, "", "--headless needs something to do"},
        {{"--types"}, "", "--types goes with --check-content"},
        // No window on a machine without a display: say so and point at the console.
        {{}, "", "no display"},
        {{"--fullscreen"}, "", "--headless --console"},
        // A display that is named but not there: the window cannot open; say why and point at the console.
        {{}, kNoSuchDisplay, "the game window cannot open"},
        {{"--size", "1280x720", "--fullscreen"}, kNoSuchDisplay, "--headless --console"},
        // Screenshots are drawn off screen, on their own.
        {{"--screenshot", "x.png", "--frames", "2"}, ":0", "it needs --headless"},
        {{"--headless", "--console", "--screenshot", "x.png", "--frames", "2"}, "", "runs on its own"},
        // A level start is for looking at one level: there are ten, and the scripted players choose their own.
        {{"--headless", "--console", "--level", "11"}, "", "there are 10 levels"},
        {{"--headless", "--autoplay", "all", "--level", "3"}, "", "--level starts the window"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const Outcome run = Run(c.args, "quit\n", c.display);
        EXPECT_EQ(run.status, 2) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find(c.errorMentions), std::string::npos) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
    // Mistakes in the words themselves come with the usage text.
    EXPECT_NE(Run({"--bogus"}).err.find("usage: schoolday"), std::string::npos);

    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless --console"), std::string::npos);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("schoolday [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

std::string ShotName(int width, int height) {
    return "shot-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool decoded() const { return !rgba.empty(); }
    bool uniform() const {
        for (std::size_t i = 4; i < rgba.size(); ++i)
            if (rgba[i] != rgba[i % 4]) return false;
        return true;
    }
};

Picture DecodePng(const fs::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
    if (pixels == nullptr) return p;
    p.rgba.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height * 4);
    stbi_image_free(pixels);
    return p;
}

TEST_F(SchooldayProcess, AHeadlessScreenshotOfTheMainMenuIsAPngOfTheAskedSize) {
    struct Case {
        std::vector<std::string> size;
        int width, height;
    };
    const Case cases[] = {{{}, 1280, 720}, {{"--size", "320x180"}, 320, 180}, {{"--size=200x300"}, 200, 300}};
    for (const Case& c : cases) {
        const fs::path file = root / ShotName(c.width, c.height);
        std::vector<std::string> args{"--headless", "--screenshot", file.string(), "--frames", "3",
                                      "--data-dir", (root / "D").string()};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const Outcome run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        const Picture picture = DecodePng(file);
        ASSERT_TRUE(picture.decoded()) << file << ": " << stbi_failure_reason() << "\n" << run.err;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_FALSE(picture.uniform()) << "the main menu drew nothing but one colour in " << file;
    }

    // A file that cannot be written is a failure with a message, not a silent success.
    const Outcome failed =
        Run({"--headless", "--screenshot", (root / "no" / "such" / "dir" / "x.png").string(), "--frames", "1",
             "--size", "64x64", "--data-dir", (root / "D").string()});
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("was not written"), std::string::npos) << failed.err;

    // No OpenGL at all (glvnd finds no EGL vendor): the run goes on without drawing and says so, and the
    // screenshot it could not take is a failure.
    const Outcome noGl = Run({"--headless", "--screenshot", (root / "nogl.png").string(), "--frames", "2", "--size",
                              "64x64", "--data-dir", (root / "D").string()},
                             {}, {}, {"__EGL_VENDOR_LIBRARY_FILENAMES=" + (root / "no-vendor.json").string()});
    EXPECT_EQ(noGl.status, 1) << noGl.err;
    EXPECT_NE(noGl.err.find("drawing is off"), std::string::npos) << noGl.err;
    EXPECT_FALSE(fs::exists(root / "nogl.png"));
}

// --level starts the play scene at that level on a copy of the saved settings: the run sees the level, and
// the next plain run still finds the player's own progress.
TEST_F(SchooldayProcess, ALevelStartOpensThePlaySceneAndLeavesTheSavedProgressAlone) {
    const fs::path data = root / "D";
    ASSERT_EQ(Console(data, "prefs setint Level 6\nprefs setstr Name Tina\nquit\n").out, "ok\nok\nbye\n");

    const Outcome console = Run({"--headless", "--console", "--level", "3", "--data-dir", data.string()},
                                "scene\nprefs get Level\nprefs get Name\nprefs setint Level 9\nquit\n");
    EXPECT_EQ(console.status, 0) << console.err;
    EXPECT_EQ(console.out, "MainScene\n2\nTina\nok\nbye\n") << console.err;

    const fs::path file = root / "level3.png";
    const Outcome shot = Run({"--headless", "--screenshot", file.string(), "--frames", "2", "--size", "320x180",
                              "--level", "3", "--data-dir", data.string()});
    EXPECT_EQ(shot.status, 0) << shot.err;
    const Picture picture = DecodePng(file);
    ASSERT_TRUE(picture.decoded()) << file << "\n" << shot.err;
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 180);
    EXPECT_FALSE(picture.uniform()) << "the play scene drew nothing but one colour";

    EXPECT_EQ(Console(data, "prefs get Level\nprefs get Name\n").out, "6\nTina\nbye\n");
}

// The gallery's pictures land in --data-dir whatever store the run plays on: a --level start's copy of the
// settings in memory, or a store whose file cannot be written (here the settings path is a folder). Never in
// the player's own gallery.
TEST_F(SchooldayProcess, PicturesStayInTheDataDirOnALevelStartOrAStoreWithoutItsFile) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool settingsPathIsAFolder;
        std::string input;  // before the shutter: the play scene up
    };
    const Case cases[] = {
        {"--level", {"--level", "3"}, false, ""},
        {"saving off", {}, true, "load MainScene\n"},
    };
    const fs::path playersGallery = root / "xdg" / "schoolday" / "gallery";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = root / c.name;
        if (c.settingsPathIsAFolder) fs::create_directories(data / "settings.db");
        std::vector<std::string> args = {"--headless", "--console", "--data-dir", data.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Run(args, c.input + "call /Player TakeSelfie Take\nstep 2\nquit\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.input.empty() ? "ok\nok\nbye\n" : "ok\nok\nok\nbye\n") << run.err;
        std::error_code ec;
        EXPECT_EQ(std::distance(fs::directory_iterator(data / "gallery", ec), fs::directory_iterator()), 1);
        EXPECT_FALSE(fs::exists(playersGallery)) << "a picture went to the player's own gallery";
    }
}

// SIGTERM, SIGINT and SIGHUP end the console as quit does: the picture under way is finished, the store is
// closed (its write-ahead log folded in and gone) and the exit status is 0.
TEST_F(SchooldayProcess, StopSignalsEndTheGameAsQuitDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path data = root / ("D" + std::to_string(signal));
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        const pid_t pid = Start({"--headless", "--console", "--level", "3", "--data-dir", data.string()}, {}, {}, {},
                                input[0]);
        ::close(input[0]);
        const std::string lines = "prefs setstr Name Tina\ncall /Player TakeSelfie Take\n";
        ASSERT_EQ(::write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        // The console has answered both (the shutter has started the picture's file): now the signal.
        bool answered = false;
        for (int tries = 0; tries < 1200 && !answered; ++tries) {
            answered = ReadFile(root / "stdout") == "ok\nok\n";
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, signal);
        const Outcome run = Wait(pid);
        ::close(input[1]);
        ASSERT_TRUE(answered) << run.out << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "ok\nok\nbye\n");
        EXPECT_FALSE(fs::exists(data / "settings.db-wal")) << "the store was not closed";
        std::error_code ec;
        std::vector<fs::path> pictures;
        for (const auto& entry : fs::directory_iterator(data / "gallery", ec)) pictures.push_back(entry.path());
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_TRUE(DecodePng(pictures[0]).decoded()) << pictures[0];
    }
}

// The window on SDL's off-screen video driver (no X server needed): it opens at the asked size, runs the
// main menu and closes cleanly when the system asks it to (SIGTERM arrives as SDL's quit event).
TEST_F(SchooldayProcess, TheWindowOpensAtTheAskedSizeAndClosesCleanly) {
    const fs::path data = root / "D";
    const pid_t pid = Start({"--size", "640x360", "--data-dir", data.string(), "--verbose"}, {}, kNoSuchDisplay,
                            {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    ASSERT_GT(pid, 0);
    // The loop has run frames once the main menu's Update, which logs the coins in every frame, has written
    // its debug line a few times after the window opened (--verbose shows it); only then is it asked to close.
    bool open = false, framesRan = false;
    for (int tries = 0; tries < 600 && !framesRan; ++tries) {  // up to a minute on a slow machine
        const std::string err = ReadFile(root / "stderr");
        const std::size_t at = err.find("Window open at");
        open = at != std::string::npos;
        int frames = 0;
        for (std::size_t line = open ? err.find("DEBUG score=", at) : std::string::npos; line != std::string::npos;
             line = err.find("DEBUG score=", line + 1))
            ++frames;
        framesRan = frames >= 3;
        if (!framesRan) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGTERM);
    const Outcome run = Wait(pid);
    ASSERT_TRUE(open) << run.err;
    ASSERT_TRUE(framesRan) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Window open at 640x360"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// The street scene's walked door played through the console: the girl put in front of it is walked into
// the shop, the shop switched on and the street off, the joystick taken until the walk ends, and the
// door armed again half a second later.
TEST_F(SchooldayProcess, TheStreetTestSceneWalksTheGirlThroughTheShopDoor) {
    const Outcome run = Console(root / "D",
                                "load tests/StreetTest\n"
                                "active /Shop\n"
                                "teleport /Girl 0 0 -1.2\n"
                                "step 3\n"
                                "active /Shop\n"
                                "active /Street\n"
                                "get /Canvas/New_joystick Joystick enabled\n"
                                "run 5.7\n"
                                "get /Canvas/New_joystick Joystick enabled\n"
                                "active /ShopDoor/GoOutSide\n"
                                "run 0.6\n"
                                "active /ShopDoor/GoOutSide\n"
                                "get /Girl Transform position\n"
                                "active /Shop\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok\n0 0\nok\nok\n1 1\n0 0\n0\nok\n1\n0 0\nok\n1 1\n0 0 2.5\n1 1\nbye\n");
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// The files in `dir` whose names start with `prefix` and end with `suffix`.
std::vector<fs::path> FilesIn(const fs::path& dir, const std::string& prefix, const std::string& suffix) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(suffix)) files.push_back(entry.path());
    }
    return files;
}

std::vector<std::string> HashLines(const Outcome& run) {
    std::vector<std::string> hashes;
    for (const std::string& line : run.OutLines())
        if (line.starts_with("hash ")) hashes.push_back(line);
    return hashes;
}

}  // namespace

TEST_F(SchooldayProcess, AFatalSignalOrUncaughtExceptionLeavesAReportWithBacktraceLogAndRecording) {
    const std::string versionLine = Run({"--version"}).out;  // "schoolday X.Y.Z\n"
    ASSERT_TRUE(versionLine.starts_with("schoolday ")) << versionLine;
    const std::string version = versionLine.substr(10, versionLine.size() - 11);
    const fs::path crashes = root / "state" / "schoolday" / "crashes";
    struct Case {
        std::string kind;
        int signal;
        std::string what;
    };
    const Case cases[] = {
        {"segv", SIGSEGV, "what: signal 11 (SIGSEGV, an invalid memory access) at address 0x"},
        {"abort", SIGABRT, "what: signal 6 (SIGABRT"},
        {"bus", SIGBUS, "(SIGBUS"},
        {"fpe", SIGFPE, "(SIGFPE"},
        {"ill", SIGILL, "(SIGILL"},
        {"throw", SIGABRT, "what: an uncaught exception: a deliberate failure at frame 90\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(root / "state");
        const Outcome run = Run({"--headless", "--autoplay", "1", "--data-dir", (root / "D").string()}, {}, {},
                                {"SCHOOLDAY_CRASH_AT=" + c.kind + "@90"});
        EXPECT_EQ(run.signal, c.signal) << run.err;
        const std::vector<fs::path> reports = FilesIn(crashes, "crash-", ".txt");
        ASSERT_EQ(reports.size(), 1u) << run.err;
        EXPECT_NE(run.err.find("A crash report was written to " + reports[0].string() + "\n"), std::string::npos)
            << run.err;
        const std::string report = ReadFile(reports[0]);
        EXPECT_NE(report.find("version: " + version + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find(c.what), std::string::npos) << report;
        EXPECT_NE(report.find("frame: 90\n"), std::string::npos) << report;
        // The backtrace names functions and source lines, down to main.
        EXPECT_NE(report.find(" main at "), std::string::npos) << report;
        EXPECT_NE(report.find("app/main.cpp:"), std::string::npos) << report;
        EXPECT_NE(report.find("  ERROR Crashing on purpose (" + c.kind + ") at frame 90,"), std::string::npos) << report;
        // An error line reaches the run's log file at once, so a crash right after it does not lose it.
        const std::string log = ReadFile(root / "state" / "schoolday" / "last-run.log");
        EXPECT_NE(log.find("\nERROR Crashing on purpose (" + c.kind + ") at frame 90,"), std::string::npos) << log;
        // The input so far lies beside the report and ends at the crash; the run's working copy is gone.
        fs::path recording = reports[0];
        recording.replace_extension(".input");
        EXPECT_NE(report.find("input recording: " + recording.string() + "\n"), std::string::npos) << report;
        EXPECT_NE(ReadFile(recording).find("\nend 90\n"), std::string::npos);
        EXPECT_TRUE(FilesIn(crashes, "run-", ".input").empty());
    }
    // A run that ends well leaves nothing behind.
    fs::remove_all(root / "state");
    EXPECT_EQ(Run({"--headless", "--monkey", "7", "--events", "50"}).status, 0);
    EXPECT_TRUE(FilesIn(crashes, "", "").empty());
}

TEST_F(SchooldayProcess, TheRecordingOfACrashedRunReplaysItUpToTheCrash) {
    const fs::path crashes = root / "state" / "schoolday" / "crashes";
    // With --record the run prints its state hashes as it goes, and its own file gets the crash's end.
    const fs::path recorded = root / "run.input";
    const Outcome crashed =
        Run({"--headless", "--autoplay", "1", "--data-dir", (root / "D").string(), "--record", recorded.string()}, {},
            {}, {"SCHOOLDAY_CRASH_AT=segv@150"});
    ASSERT_EQ(crashed.signal, SIGSEGV) << crashed.err;
    const std::vector<fs::path> reports = FilesIn(crashes, "crash-", ".txt");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(ReadFile(reports[0]).find("input recording: " + recorded.string() + "\n"), std::string::npos);
    ASSERT_EQ(HashLines(crashed).size(), 2u) << crashed.out;

    const Outcome replay = Run({"--headless", "--replay", recorded.string()});
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(HashLines(replay), HashLines(crashed));
    ASSERT_FALSE(replay.OutLines().empty());
    EXPECT_TRUE(replay.OutLines().back().starts_with("final 150 ")) << replay.out;

    // Without --record the reports folder kept the recording.
    fs::remove_all(root / "state");
    const Outcome quiet =
        Run({"--headless", "--autoplay", "1", "--data-dir", (root / "E").string()}, {}, {}, {"SCHOOLDAY_CRASH_AT=segv@150"});
    ASSERT_EQ(quiet.signal, SIGSEGV) << quiet.err;
    const std::vector<fs::path> kept = FilesIn(crashes, "crash-", ".input");
    ASSERT_EQ(kept.size(), 1u) << quiet.err;
    const Outcome replayKept = Run({"--headless", "--replay", kept[0].string()});
    EXPECT_EQ(replayKept.status, 0) << replayKept.err;
    ASSERT_FALSE(replayKept.OutLines().empty());
    EXPECT_TRUE(replayKept.OutLines().back().starts_with("final 150 ")) << replayKept.out;
}
