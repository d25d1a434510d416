/*
 * Backs the fuzz targets with process-wide state and with checks that abort. The engine, the type
 * registry and the scratch folder are each built inside a function-local static on first call, so
 * later inputs reuse them. A target writes its input with WriteFile, runs the code under test,
 * drains the captured log through TakeErrors and hands those lines to the checks. A check that
 * does not hold ends in Fail, which prints what the log still contains and aborts.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include "engine/Engine.h"
#include "engine/EngineSetup.h"
#include "engine/SettingsStore.h"
#include "engine/TypeRegistry.h"
#include "game_flow/GameRegistration.h"

namespace fuzz {

namespace fs = std::filesystem;

engine::Engine& SharedEngine() {
    static engine::Engine* engine = [] {
        engine::Log::SetEcho(false);
        // Far more than one input logs; the cap only bounds memory between takes.
        engine::Log::SetCaptureLimit(10000);
        // Put in place before the engine is constructed and its systems installed, so settings
        // read from then on come from memory.
        engine::SettingsStore::SetCurrent(engine::SettingsStore::InMemory());
        auto* e = new engine::Engine();  // lives for the whole run: libFuzzer exits without unwinding
        engine::InstallEngineSystems(*e);
        return e;
    }();
    return *engine;
}

const engine::TypeRegistry& Registry() {
    static const engine::TypeRegistry* registry = [] {
        auto* r = new engine::TypeRegistry();
        engine::RegisterAllEngineTypes(*r);
        RegisterGameTypes(*r);
        return r;
    }();
    return *registry;
}

namespace {
fs::path MakeScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) + "/schoolday-fuzz-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated copy
    // of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    return fs::path(buffer.data());
}
}  // namespace

const fs::path& ScratchDir() {
    static const fs::path dir = [] {
        fs::path d = MakeScratchDir();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ScratchDir(), ec);
        });
        return d;
    }();
    return dir;
}

void WriteFile(const fs::path& file, const uint8_t* data, std::size_t size) {
    std::error_code ec;
    // An error here is not tested on its own: the stream below then fails to open, and the test
    // after close() reports it. That test comes after close() because closing flushes, which is
    // when a late write error shows.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) Fail("cannot write the scratch file " + file.string());
}

std::string ContentDir() { return SCHOOLDAY_CONTENT_DIR; }

void Fail(std::string_view why) {
    std::fprintf(stderr, "\n==== fuzz check failed: %.*s\n", static_cast<int>(why.size()), why.data());
    for (const engine::LogLine& line : engine::Log::Peek())
        std::fprintf(stderr, "  [%s] %s\n", engine::Log::LevelName(line.level), line.message.c_str());
    std::abort();
}

std::vector<std::string> TakeErrors() {
    std::vector<std::string> errors;
    for (engine::LogLine& line : engine::Log::Take())
        if (line.level == engine::LogLevel::Error) errors.push_back(std::move(line.message));
    return errors;
}

namespace {
bool NamesPrefabAndPlace(const std::string& problem, const std::string& prefabDir) {
    if (prefabDir.empty()) return false;
    const std::size_t at = problem.find(prefabDir);
    if (at == std::string::npos) return false;
    // The text ".json: " has seven characters, so something must follow it: with the folder
    // "c/prefabs/", "c/prefabs/A.json: Root" passes and "c/prefabs/A.json: " does not.
    const std::size_t colon = problem.find(".json: ", at);
    return colon != std::string::npos && problem.size() > colon + 7;
}
}  // namespace

void RequireProblemsNameFileAndPlace(const std::vector<std::string>& problems, const std::string& file,
                                     const std::vector<std::string>& loggedErrors, const std::string& prefabDir) {
    const std::string prefix = file + ": ";
    for (const std::string& problem : problems) {
        const bool named = (problem.size() > prefix.size() && problem.compare(0, prefix.size(), prefix) == 0) ||
                           NamesPrefabAndPlace(problem, prefabDir);
        Require(named, "a problem does not name the file and the place: " + problem);
        const bool logged = std::any_of(loggedErrors.begin(), loggedErrors.end(), [&](const std::string& line) {
            return line.find(problem) != std::string::npos;
        });
        Require(logged, "a problem was not written to the error log: " + problem);
    }
}

}  // namespace fuzz
