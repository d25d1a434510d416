#pragma once
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace testing_support {

// A fresh engine for one test: fixed 1/60 s frames, log captured and quiet.
class TestWorld {
public:
    TestWorld();
    ~TestWorld();

    engine::Engine& engine() { return engine_; }
    engine::Scene& scene() { return engine_.activeScene(); }

    engine::GameObject& Create(const std::string& name, engine::GameObject* parent = nullptr);
    template <class T, class... Args>
    T& CreateWith(const std::string& name, Args&&... args) {
        return Create(name).AddComponent<T>(std::forward<Args>(args)...);
    }
    engine::Ref<engine::GameObject> Find(const std::string& path) { return engine_.activeScene().Find(path); }

    void Step(int frames = 1) { engine_.RunFrames(frames); }
    void Advance(double gameSeconds) { engine_.RunSeconds(gameSeconds); }

    bool LogHas(engine::LogLevel level, const std::string& text) const { return engine::Log::Contains(level, text); }
    bool ErrorLogged(const std::string& text) const { return LogHas(engine::LogLevel::Error, text); }
    int ErrorCount() const;

private:
    bool echo_;
    engine::Engine engine_;
};

}  // namespace testing_support
