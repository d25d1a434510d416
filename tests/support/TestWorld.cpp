/*
 * Runs a real engine for tests and gives them short calls to build scenes, read and write fields,
 * tap buttons and push the joystick. Each world owns its engine and scene loader, while the type
 * registry is built once and shared by them all, and the log and current settings store are
 * global, so the constructor resets both. Calls that take an object path look it up in the active
 * scene, so a scene load changes what they can find.
 */
#include "support/TestWorld.h"

#include "engine/EngineSetup.h"
#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "engine/TypeRegistry.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/UiSystem.h"

namespace testing_support {

namespace {
// A static inside a function is built on first use, so AddTypes can run during static
// initialisation in another source file.
std::vector<std::function<void(engine::TypeRegistry&)>>& extraTypes() {
    static std::vector<std::function<void(engine::TypeRegistry&)>> adders;
    return adders;
}
std::unique_ptr<engine::TypeRegistry>& registryHolder() {
    static std::unique_ptr<engine::TypeRegistry> registry;
    return registry;
}
}  // namespace

void TestWorld::AddTypes(std::function<void(engine::TypeRegistry&)> add) {
    extraTypes().push_back(add);
    // Once built, the registry is not built again, so a late adder is applied to it directly; an
    // early one waits for Registry().
    if (registryHolder()) add(*registryHolder());
}

const engine::TypeRegistry& TestWorld::Registry() {
    auto& r = registryHolder();
    if (!r) {
        r = std::make_unique<engine::TypeRegistry>();
        engine::RegisterAllEngineTypes(*r);
        for (auto& add : extraTypes()) add(*r);
    }
    return *r;
}

// The echo setting is saved before the body turns it off, so the destructor can put it back.
TestWorld::TestWorld() : echo_(engine::Log::Echo()) {
    engine::Log::SetEcho(false);
    engine::Log::Clear();
    engine::SettingsStore::SetCurrent(engine::SettingsStore::InMemory());
    engine::InstallEngineSystems(engine_);
    loader_ = std::make_unique<engine::SceneLoader>(SCHOOLDAY_CONTENT_DIR, Registry());
}

TestWorld::~TestWorld() { engine::Log::SetEcho(echo_); }

engine::GameObject& TestWorld::Create(const std::string& name, engine::GameObject* parent) {
    return engine_.activeScene().CreateObject(name, parent ? &parent->transform() : nullptr);
}

namespace {
// Problems come back through the local list, which the builder fills while LoadSceneNow runs; the
// builder reports success only when that list is empty.
std::vector<std::string> switchTo(engine::Engine& engine, const std::string& name,
                                  std::function<engine::LoadResult(engine::Scene&)> build) {
    std::vector<std::string> problems;
    engine.scenes().Register(name, -1, [&](engine::Scene& s) {
        problems = build(s).problems;
        return problems.empty();
    });
    engine.scenes().LoadSceneNow(name);
    return problems;
}
}  // namespace

std::vector<std::string> TestWorld::LoadContentScene(const std::string& name) {
    return switchTo(engine_, name, [&](engine::Scene& s) { return loader_->LoadScene(s, name); });
}

std::vector<std::string> TestWorld::LoadSceneJson(const nlohmann::json& scene, const std::string& name) {
    return switchTo(engine_, name, [&](engine::Scene& s) { return loader_->LoadSceneJson(s, scene, name + ".json"); });
}

std::string TestWorld::Get(const std::string& path, const std::string& component, const std::string& field) {
    auto object = Find(path);
    if (!object) return "error: no object " + path;
    // Failures come back as text starting with "error: ", so a failed comparison prints the cause.
    auto r = Registry().GetText(*object, component, field);
    return r ? *r : "error: " + r.error;
}

bool TestWorld::Set(const std::string& path, const std::string& component, const std::string& field,
                    const std::string& value) {
    auto object = Find(path);
    return object && static_cast<bool>(Registry().SetText(*object, component, field, value));
}

bool TestWorld::Press(const std::string& path, std::string* why) {
    auto object = Find(path);
    if (!object) {
        if (why) *why = "no object";
        return false;
    }
    auto* ui = engine_.GetSystem<engine::UiSystem>();
    engine::PressCheck check = ui->Press(*object);
    if (why) *why = check.reason;
    return check.ok;
}

namespace {
engine::Joystick* findJoystick(TestWorld& world, const std::string& path) {
    if (!path.empty()) {
        auto o = world.Find(path);
        return o ? o->GetComponent<engine::Joystick>().TryGet() : nullptr;
    }
    engine::Joystick* found = nullptr;
    // With no path the first joystick visited wins; the walk goes on, but the check on found keeps
    // later ones out.
    world.scene().ForEachObject([&](engine::GameObject& o) {
        if (!found) found = o.GetComponent<engine::Joystick>().TryGet();
    });
    return found;
}
}  // namespace

void TestWorld::PushJoystick(float x, float y, const std::string& path) {
    if (auto* j = findJoystick(*this, path)) j->Hold({x, y});
}

void TestWorld::ReleaseJoystick(const std::string& path) {
    if (auto* j = findJoystick(*this, path)) j->ReleaseHold();
}

// Both ends are visited, so 10 steps run 11 frames; 0 steps runs one frame at the end point. The
// Ref ends the walk if a frame destroys the object.
void TestWorld::MoveAlong(engine::GameObject& object, const glm::vec3& from, const glm::vec3& to, int steps) {
    engine::Ref<engine::GameObject> ref(object);
    for (int i = 0; i <= steps && ref; ++i) {
        const float t = steps > 0 ? static_cast<float>(i) / static_cast<float>(steps) : 1.0f;
        ref->transform().SetPosition(from + (to - from) * t);
        Step();
    }
}

int TestWorld::ErrorCount() const {
    int n = 0;
    for (const auto& l : engine::Log::Peek()) n += l.level == engine::LogLevel::Error;
    return n;
}

}  // namespace testing_support
