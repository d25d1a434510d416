#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {
class SceneLoader;
class TypeRegistry;
}  // namespace engine

namespace testing_support {

// A fresh engine for one test: every engine system installed, fixed 1/60 s frames, an in-memory
// settings store, the log captured and quiet. Content scenes load through the real loader.
class TestWorld {
public:
    TestWorld();
    ~TestWorld();

    // Game suites add their own types here once, before the first TestWorld is made.
    static void AddTypes(std::function<void(engine::TypeRegistry&)> add);
    static const engine::TypeRegistry& Registry();

    engine::Engine& engine() { return engine_; }
    engine::Scene& scene() { return engine_.activeScene(); }

    engine::GameObject& Create(const std::string& name, engine::GameObject* parent = nullptr);
    template <class T, class... Args>
    T& CreateWith(const std::string& name, Args&&... args) {
        return Create(name).AddComponent<T>(std::forward<Args>(args)...);
    }
    engine::Ref<engine::GameObject> Find(const std::string& path) { return engine_.activeScene().Find(path); }

    // A content scene by name (content/scenes/NAME.json), or a scene given as JSON; switches to it at once.
    // Returns the loader's problems (empty when the scene loaded cleanly).
    std::vector<std::string> LoadContentScene(const std::string& name);
    std::vector<std::string> LoadSceneJson(const nlohmann::json& scene, const std::string& name = "Test");

    // Editor fields by object path, component type and (dotted) field path, in the console's text form.
    std::string Get(const std::string& path, const std::string& component, const std::string& field);
    bool Set(const std::string& path, const std::string& component, const std::string& field, const std::string& value);

    void Step(int frames = 1) { engine_.RunFrames(frames); }
    void Advance(double gameSeconds) { engine_.RunSeconds(gameSeconds); }

    // A tap on the button at the path; false (with the reason in `why`) when it could not be pressed.
    bool Press(const std::string& path, std::string* why = nullptr);
    // Holds the on-screen joystick at (x, y) until released.
    void PushJoystick(float x, float y, const std::string& path = "");
    void ReleaseJoystick(const std::string& path = "");
    // Moves the object in `steps` fixed frames along a straight line (through trigger volumes, say).
    void MoveAlong(engine::GameObject& object, const glm::vec3& from, const glm::vec3& to, int steps = 30);

    bool LogHas(engine::LogLevel level, const std::string& text) const { return engine::Log::Contains(level, text); }
    bool ErrorLogged(const std::string& text) const { return LogHas(engine::LogLevel::Error, text); }
    int ErrorCount() const;

private:
    bool echo_;
    engine::Engine engine_;
    std::unique_ptr<engine::SceneLoader> loader_;
};

}  // namespace testing_support
