// Animator controllers and timelines read the way `--content DIR` makes the game read them: the first byte
// chooses which, the rest is written as DIR/animators/fuzzed.json or DIR/timelines/fuzzed.json, the engine's
// readers are pointed at DIR, and DIR's one scene, which names the asset on an animator and on a timeline
// player that plays on start, is loaded live and run for a second. Then the content check runs over DIR.
// What must hold:
//   - the check lists problems of the asset's file exactly when its reader finds some, each naming the file;
//   - every problem the check lists names a file of DIR;
//   - whatever the reader accepted runs in the live scene without fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ContentCheck.h"
#include "engine/Engine.h"
#include "engine/EngineSetup.h"
#include "engine/SceneLoader.h"
#include "engine/SceneManager.h"
#include "engine/animation/AnimatorController.h"
#include "engine/kits/TimelineAsset.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ContentFolder() {
    static const fs::path dir = [] {
        const fs::path d = fuzz::ScratchDir() / "content";
        const std::string build = R"({ "scenes": [ { "name": "Fuzz", "index": 0 } ] })";
        const std::string scene = R"({ "objects": [
            { "name": "Animated", "components": [ { "type": "Animator", "fields": { "controller": "fuzzed" } } ] },
            { "name": "Cut", "components": [ { "type": "TimelinePlayer", "fields": { "asset": "fuzzed", "playOnAwake": true } } ] }
        ] })";
        fuzz::WriteFile(d / "build.json", reinterpret_cast<const uint8_t*>(build.data()), build.size());
        fuzz::WriteFile(d / "scenes" / "Fuzz.json", reinterpret_cast<const uint8_t*>(scene.data()), scene.size());
        std::error_code ec;
        fs::create_directories(d / "animators", ec);
        fs::create_directories(d / "timelines", ec);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    engine::Engine& engine = fuzz::SharedEngine();
    const fs::path& dir = ContentFolder();
    const bool animator = data[0] & 1;
    const fs::path file = dir / (animator ? "animators" : "timelines") / "fuzzed.json";
    std::error_code ec;
    fs::remove(dir / "animators" / "fuzzed.json", ec);
    fs::remove(dir / "timelines" / "fuzzed.json", ec);
    fuzz::WriteFile(file, data + 1, size - 1);
    engine::UseContentFolder(dir.string());  // also forgets the assets read for the last input
    engine::Log::Clear();

    // The asset's own reader.
    bool readerFound = false;
    if (animator) {
        readerFound = !engine::AnimatorController::ParseFile(file.string()).errors.empty();
    } else {
        engine::TimelineAsset::LoadFile(file.string(), "fuzzed");
        readerFound = !fuzz::TakeErrors().empty();
    }

    // The game's way: the scene names the asset, and it runs.
    engine::RegisterContentScenes(engine.scenes(), dir.string(), fuzz::Registry());
    if (!engine.scenes().LoadSceneNow("Fuzz")) fuzz::Fail("the scene naming the asset did not load");
    engine.RunFrames(60);
    engine::Log::Clear();

    const std::vector<std::string> problems = engine::CheckContent(dir.string(), fuzz::Registry());
    bool checkFound = false;
    for (const std::string& problem : problems) {
        fuzz::Require(problem.starts_with(dir.string() + "/"), "a problem names no file of the content: " + problem);
        if (problem.starts_with(file.string() + ": ")) checkFound = true;
    }
    fuzz::Require(checkFound == readerFound, readerFound ? "the content check missed the asset's problems"
                                                         : "the content check found problems its reader did not");
    engine::Log::Clear();
    return 0;
}
