#include "engine/ContentCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"
#include "engine/animation/AnimatorController.h"
#include "engine/kits/TimelineAsset.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// The scenes name animators and timelines by asset name: while the check runs, those come from the folder
// being checked, not from wherever the game last read them.
class AssetRoots {
public:
    explicit AssetRoots(const std::string& contentDir)
        : animators_(AnimatorController::ContentRoot()), timelines_(TimelineAsset::ContentRoot()) {
        AnimatorController::SetContentRoot(contentDir);
        TimelineAsset::SetContentRoot(contentDir);
    }
    ~AssetRoots() {
        AnimatorController::SetContentRoot(animators_);
        TimelineAsset::SetContentRoot(timelines_);
    }
    AssetRoots(const AssetRoots&) = delete;
    AssetRoots& operator=(const AssetRoots&) = delete;

private:
    std::string animators_, timelines_;
};
}  // namespace

std::vector<std::string> CheckContent(const std::string& contentDir, const TypeRegistry& registry,
                                      const SceneRules& rules) {
    const AssetRoots roots(contentDir);
    std::unique_ptr<Engine> scratchEngine;
    if (!Engine::Current()) scratchEngine = std::make_unique<Engine>();
    Engine& engine = Engine::Get();

    SceneLoader loader(contentDir, registry);
    std::vector<std::string> problems;
    std::set<std::string> seen;
    auto add = [&](const std::vector<std::string>& found) {
        for (const auto& p : found)
            if (seen.insert(p).second) problems.push_back(p);
    };

    LoadResult build;
    const auto entries = loader.ReadBuildList(&build);
    add(build.problems);

    // Scenes of the build list first (a missing file is a problem), then any other scene file.
    std::vector<std::string> sceneNames;
    for (const auto& e : entries) sceneNames.push_back(e.name);
    std::error_code ec;
    std::vector<std::string> extra;
    const fs::path scenesDir = fs::path(contentDir) / "scenes";
    if (fs::is_directory(scenesDir, ec))
        for (auto it = fs::directory_iterator(scenesDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".json") extra.push_back(it->path().stem().string());
    std::sort(extra.begin(), extra.end());
    for (const auto& name : extra)
        if (std::find(sceneNames.begin(), sceneNames.end(), name) == sceneNames.end()) sceneNames.push_back(name);

    for (const auto& name : sceneNames) {
        Scene scene(engine, name, -1);  // never goes live: nothing runs
        const LoadResult loaded = loader.LoadScene(scene, name);
        add(loaded.problems);
        if (rules && !loaded.fileFailed) {
            const std::string file = loader.ScenePath(name);
            const bool inBuild = std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
            add(rules(CheckedScene{scene, name, file, inBuild}));
        }
        scene.Unload();
    }

    // A prefab alone cannot see the scene it is placed in: its references to scene paths ("/GameManager")
    // are checked with every scene that places it, so here they are passed over.
    auto sceneReference = [](const std::string& problem) {
        return problem.find("no object at path \"/") != std::string::npos;
    };
    // The loader logs each problem as it meets it; the passed-over ones would only be noise, and the
    // prefabs' own problems are in the returned list.
    const bool echo = Log::Echo();
    Log::SetEcho(false);
    for (const auto& prefab : loader.PrefabNames()) {
        Scene scene(engine, "prefab " + prefab, -1);
        LoadResult result;
        loader.Instantiate(prefab, nullptr, &scene, &result);
        std::vector<std::string> own;
        for (const auto& p : result.problems)
            if (!sceneReference(p)) own.push_back(p);
        add(own);
        scene.Unload();
    }
    Log::SetEcho(echo);

    // The animator controllers and timelines the scenes name by asset name.
    add(AnimatorController::CheckAll(contentDir));
    add(TimelineAsset::CheckAll(contentDir));
    return problems;
}

}  // namespace engine
