// Prefab files: the bytes are written as content/prefabs/Fuzzed.json in a copy of the game's prefab folder
// (so the fuzzed prefab may hold instances of the real ones, or of itself) and instantiated into a scene.
// A broken prefab may come back as none or partly built, but never crash, and every problem must name
// the file and the place.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "fuzz/FuzzSupport.h"

namespace {
std::filesystem::path ContentCopy() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path copy = fuzz::ScratchDir() / "content";
        std::error_code ec;
        fs::create_directories(copy, ec);
        fs::copy(fs::path(fuzz::ContentDir()) / "prefabs", copy / "prefabs", fs::copy_options::recursive, ec);
        if (ec) fuzz::Fail("cannot copy the prefabs: " + ec.message());
        return copy;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    engine::Engine& engine = fuzz::SharedEngine();
    const std::filesystem::path content = ContentCopy();
    static engine::SceneLoader loader(content.string(), fuzz::Registry());
    fuzz::WriteFile(content / "prefabs" / "Fuzzed.json", data, size);
    loader.ClearCache();  // the file changed under the same name
    engine::Log::Clear();
    {
        engine::Scene scene(engine, "Fuzzed", -1);
        engine::LoadResult result;
        const engine::Ref<engine::GameObject> instance = loader.Instantiate("Fuzzed", nullptr, &scene, &result);
        const std::vector<std::string> errors = fuzz::TakeErrors();
        if (!instance) fuzz::Require(!errors.empty(), "a prefab that gave no instance logged no error");
        // A problem may also be about one of the real prefabs the fuzzed one holds (a reference of theirs
        // that this instance's overrides broke); it then names that file.
        const std::string prefabs = (content / "prefabs").string() + "/";
        fuzz::RequireProblemsNameFileAndPlace(result.problems, prefabs + "Fuzzed.json", errors, prefabs);
    }
    engine::Log::Clear();
    return 0;
}
