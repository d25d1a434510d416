/*
 * Sets up and tears down the process-wide state a benchmark needs around one engine: log, settings
 * store, type registry and scene list. The in-memory store becomes current before the engine
 * exists, and the types are registered before the content scenes that refer to the registry.
 */
#include "support/BenchGame.h"

#include "engine/EngineSetup.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "game_flow/GameRegistration.h"

namespace bench {

BenchGame::BenchGame() {
    engine::Log::SetEcho(false);
    engine::SettingsStore::SetCurrent(engine::SettingsStore::InMemory());
    engine_ = std::make_unique<engine::Engine>();
    engine::InstallEngineSystems(*engine_);
    engine::RegisterAllEngineTypes(registry_);
    RegisterGameTypes(registry_);
    engine::RegisterContentScenes(engine_->scenes(), SCHOOLDAY_CONTENT_DIR, registry_);
}

BenchGame::~BenchGame() {
    // The engine goes first, while the current loader and store are still set for whatever its
    // teardown calls; the log is cleared last.
    engine_.reset();
    engine::SceneLoader::SetCurrent(nullptr);
    engine::SettingsStore::SetCurrent(nullptr);
    engine::Log::Clear();
}

bool BenchGame::Load(const std::string& scene) {
    if (!engine_->scenes().FindEntry(scene)) return false;
    return engine_->scenes().LoadSceneNow(scene);
}

std::vector<std::string> BenchGame::LoadJson(const nlohmann::json& scene, const std::string& name) {
    std::vector<std::string> problems;
    engine::SceneLoader loader(SCHOOLDAY_CONTENT_DIR, registry_);
    engine_->scenes().Register(name, -1, [&](engine::Scene& s) {
        problems = loader.LoadSceneJson(s, scene, name + ".json").problems;
        return true;
    });
    engine_->scenes().LoadSceneNow(name);
    return problems;
}

}  // namespace bench
