// Progress survives a kill at any moment. crash_safe_run (CrashSafeRun.cpp) plays a scripted run that earns
// and spends coins and finishes levels, announcing each write to the settings store when it starts and when
// it has completed; it is killed with SIGKILL at random moments, many times over the same store. After each
// kill the store must open on its file and hold exactly the writes reported finished, plus possibly the one
// write that was under way (started, not yet reported finished) when the kill came.
//
// A fixed seed keeps the kill moments the same from run to run. SCHOOLDAY_CRASH_KILLS=200 asks for the
// long run (default 30); SCHOOLDAY_CRASH_SEED changes the seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/Log.h"
#include "engine/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

using Value = std::variant<int, std::string>;
using State = std::map<std::string, Value>;

std::string Unhex(const std::string& hex) {
    if (hex == "-") return {};
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string Show(const State& state) {
    std::ostringstream out;
    for (const auto& [key, value] : state) {
        out << key << "=";
        if (const int* n = std::get_if<int>(&value)) out << *n;
        else out << '"' << std::get<std::string>(value) << '"';
        out << " ";
    }
    return out.str();
}

// What the store holds, read the way the game reads it.
State ReadStore(const engine::SettingsStore& store) {
    State state;
    for (const std::string& key : store.Keys()) {
        const int number = store.GetInt(key, INT_MIN);
        if (number != INT_MIN) state[key] = number;
        else state[key] = store.GetString(key);
    }
    return state;
}

// One write as announced: "put int KEY N", "put str KEY TEXT", "del KEY" or "clear" (keys and texts in hex).
void ApplyWrite(State& state, const std::string& write, std::set<std::string>& keysWritten) {
    std::istringstream line(write);
    std::string verb, kind, key, value;
    line >> verb;
    if (verb == "put") {
        line >> kind >> key >> value;
        key = Unhex(key);
        if (kind == "int") state[key] = std::stoi(value);
        else state[key] = Unhex(value);
    } else if (verb == "del") {
        line >> key;
        key = Unhex(key);
        state.erase(key);
    } else {
        state.clear();
        key = "(all)";
    }
    keysWritten.insert(key);
}

struct Announced {
    int completed = 0;
    std::string inFlight;  // a write that started but was not reported finished; empty when none
};

// Applies the writes reported finished ("try W" followed by "ok") to `state`, in order; an unfinished last
// line is ignored.
Announced Apply(State& state, const std::string& output, std::set<std::string>& keysWritten) {
    Announced announced;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        if (line.rfind("try ", 0) == 0) {
            announced.inFlight = line.substr(4);
        } else if (line == "ok" && !announced.inFlight.empty()) {
            ApplyWrite(state, announced.inFlight, keysWritten);
            announced.inFlight.clear();
            ++announced.completed;
        }
    }
    return announced;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
};

// crash_safe_run DATA_DIR, its stdout on a pipe and its stderr in `log`: fork and exec with an argument
// vector, no shell.
Child Start(const fs::path& dataDir, const fs::path& log) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const std::string binary = CRASH_SAFE_RUN_BINARY, dir = dataDir.string(), logFile = log.string();
    std::vector<char*> argv = {const_cast<char*>(binary.c_str()), const_cast<char*>(dir.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        if (FILE* f = std::fopen(logFile.c_str(), "w")) ::dup2(fileno(f), STDERR_FILENO);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads what is available within `wait`; false at the end of the stream.
bool ReadSome(int fd, std::string& into, std::chrono::milliseconds wait) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    const int ready = ::select(fd + 1, &set, nullptr, nullptr, &tv);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR;
    if (n == 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// The number of writes reported finished so far.
int Finished(const std::string& output) {
    int count = 0;
    for (std::size_t at = output.find("\nok\n"); at != std::string::npos; at = output.find("\nok\n", at + 1)) ++count;
    return count;
}

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct CrashSafeProgressTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        engine::Log::SetEcho(false);
        dir = fs::temp_directory_path() / ("crash-safe-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
        engine::Log::SetEcho(true);
    }
};

TEST_F(CrashSafeProgressTest, EveryCompletedWriteSurvivesAKillAtAnyMoment) {
    const int kills = EnvInt("SCHOOLDAY_CRASH_KILLS", 30);
    std::mt19937 random(static_cast<unsigned>(EnvInt("SCHOOLDAY_CRASH_SEED", 20261223)));
    const fs::path data = dir / "data", log = dir / "run.log";

    State state;  // what the store held after the last kill: where the next run starts
    std::set<std::string> keysWritten;
    int writesAnnounced = 0, killsDuringStartUp = 0, killsInAWrite = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        Child child = Start(data, log);
        ASSERT_GT(child.pid, 0) << "could not start " << CRASH_SAFE_RUN_BINARY;

        // Most kills land just after the k-th write of this run (0 to 3 ms later: in the next write, or
        // between two); some at a random moment of the start-up, while the store opens.
        std::string output;
        bool open = true;
        if (random() % 6 == 0) {
            ++killsDuringStartUp;
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        } else {
            const int writes = 1 + static_cast<int>(random() % 40);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (open && Finished(output) < writes && std::chrono::steady_clock::now() < deadline)
                open = ReadSome(child.out, output, std::chrono::milliseconds(50));
            ASSERT_TRUE(open) << "the run ended before it was killed:\n" << FileText(log);
            ASSERT_GE(Finished(output), writes) << "the run did not get that far in two minutes:\n" << FileText(log);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        }
        ::kill(child.pid, SIGKILL);
        while (ReadSome(child.out, output, std::chrono::milliseconds(1000))) {
        }
        ::close(child.out);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the run ended on its own (status " << status << "):\n" << FileText(log);

        State expected = state;
        const Announced announced = Apply(expected, output, keysWritten);
        writesAnnounced += announced.completed;
        // The write under way when the kill came may or may not have committed; nothing else may differ.
        State withInFlight = expected;
        if (!announced.inFlight.empty()) {
            std::set<std::string> ignored;
            ApplyWrite(withInFlight, announced.inFlight, ignored);
        }

        engine::Log::Clear();
        State actual;
        {
            const std::unique_ptr<engine::SettingsStore> store =
                engine::SettingsStore::OpenFile(data / engine::SettingsStore::kFileName);
            ASSERT_TRUE(store->IsPersistent()) << "the store did not open on its file";
            for (const engine::LogLine& line : engine::Log::Take())
                EXPECT_NE(line.level, engine::LogLevel::Error) << line.message;
            actual = ReadStore(*store);
        }
        for (const auto& entry : fs::directory_iterator(data))
            ASSERT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos)
                << "the store was set aside as damaged: " << entry.path();
        ASSERT_TRUE(actual == expected || actual == withInFlight)
            << "announced: " << Show(expected) << "\nunder way: " << announced.inFlight
            << "\nin the store: " << Show(actual);
        if (!announced.inFlight.empty()) ++killsInAWrite;
        state = actual;
    }

    // The kills must have met the run's writes, not just its start-up.
    std::cout << kills << " kills (" << killsDuringStartUp << " during start-up, " << killsInAWrite
              << " with a write under way), " << writesAnnounced << " writes completed; the store ends as: "
              << Show(state) << "\n";
    for (const char* key : {"panel", "TotalScore", "Level", "SavedQuest"})
        EXPECT_TRUE(keysWritten.count(key)) << key << " was never written";
    EXPECT_TRUE(kills < 30 || keysWritten.count("car1")) << "no purchase was made";
}

// Without a kill the run makes exactly the writes it announces: the announcer itself is checked here, on
// one level finished through Next and the purchase it pays for.
TEST_F(CrashSafeProgressTest, AnUninterruptedRunHoldsWhatItAnnounced) {
    const fs::path data = dir / "data";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string binary = CRASH_SAFE_RUN_BINARY, dataDir = data.string();
    std::vector<char*> argv = {const_cast<char*>(binary.c_str()), const_cast<char*>(dataDir.c_str()),
                               const_cast<char*>("1"), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string output;
    while (ReadSome(fds[0], output, std::chrono::milliseconds(1000))) {
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_NE(output.find("done\n"), std::string::npos);

    State announced;
    std::set<std::string> keys;
    EXPECT_TRUE(Apply(announced, output, keys).inFlight.empty());
    // Level one left through Next: 500 with the success pop-up, 500 in Next, 500 with the level; then the
    // shop's item 1 for 1200.
    EXPECT_EQ(announced["TotalScore"], Value(300));
    EXPECT_EQ(announced["Level"], Value(1));
    EXPECT_EQ(announced["SavedQuest"], Value(1));
    EXPECT_EQ(announced["car1"], Value(1));
    EXPECT_EQ(announced["panel"], Value(1));

    const std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::OpenFile(data / "settings.db");
    EXPECT_EQ(ReadStore(*store), announced) << Show(ReadStore(*store));
}

}  // namespace
