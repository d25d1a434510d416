// Scene files: the bytes are written as a scene file and loaded by the scene loader with every engine and
// game type registered (prefab instances resolve against the game's own prefabs). A load may report any
// number of problems, but it must never crash, and each problem must name the file and the place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    engine::Engine& engine = fuzz::SharedEngine();
    static engine::SceneLoader loader(fuzz::ContentDir(), fuzz::Registry());
    const std::string file = (fuzz::ScratchDir() / "Fuzzed.json").string();
    fuzz::WriteFile(file, data, size);
    engine::Log::Clear();
    {
        engine::Scene scene(engine, "Fuzzed", -1);
        const engine::LoadResult result = loader.LoadSceneFile(scene, file);
        const std::vector<std::string> errors = fuzz::TakeErrors();
        fuzz::RequireProblemsNameFileAndPlace(result.problems, file, errors, fuzz::ContentDir() + "/prefabs/");
        fuzz::Require(!result.fileFailed || !result.problems.empty(), "a file that failed to load reports no problem");
        // The parse error's own message, not a fuzzed name that happens to hold the words.
        const std::string malformed = file + ": malformed JSON: ";
        for (const std::string& problem : result.problems)
            if (problem.starts_with(malformed))
                fuzz::Require(problem.find("line ") != std::string::npos,
                              "a malformed file's message gives no line: " + problem);
    }
    engine::Log::Clear();
    return 0;
}
