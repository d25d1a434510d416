#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/TypeRegistry.h"

namespace bench {

// The game as the executable starts it, minus window, sound device and settings file: an in-memory
// settings store, every engine system, every engine and game type, the content's scenes by name and
// build index. Nothing is loaded until Load is called.
class BenchGame {
public:
    BenchGame();
    ~BenchGame();
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    engine::Engine& engine() { return *engine_; }
    const engine::TypeRegistry& registry() const { return registry_; }

    // Loads the content scene at once (its first frame not yet run); false when it is not in build.json.
    bool Load(const std::string& scene);
    // Loads a scene given as JSON (the scene file format) under `name`; returns the loader's problems.
    std::vector<std::string> LoadJson(const nlohmann::json& scene, const std::string& name);

private:
    engine::TypeRegistry registry_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace bench
