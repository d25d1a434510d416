/*
 * Holds one active scene and one surviving scene, and decides when a requested scene replaces the
 * active one. Plain requests set queued_, background ones join background_, and EndOfFrame carries
 * out both through SwitchTo, so objects are not freed while the frame still runs their code. Both
 * keep pointers into entries_, so scenes need to be registered before loads are requested. When a
 * scene pointer changes, KeepLoadedList runs before the next scene callback.
 */
#include "engine/SceneManager.h"

#include "engine/Engine.h"

#include <utility>

namespace engine {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    persistent_ = std::make_unique<Scene>(engine, "DontDestroyOnLoad", -1);
    KeepLoadedList();
    persistent_->GoLive();
    ResetActive();
}

SceneManager::~SceneManager() {
    // Scenes built in the background but not yet switched in go first; the active scene then
    // unloads while the surviving one still exists.
    background_.clear();
    if (active_) active_->Unload();
    if (persistent_) persistent_->Unload();
}

void SceneManager::Register(const std::string& name, int buildIndex, SceneBuilder build) {
    for (auto& e : entries_) {
        // Registering a known name again replaces its index and builder in place, so pointers to
        // the entry stay valid.
        if (e.name == name) {
            e.buildIndex = buildIndex;
            e.build = std::move(build);
            return;
        }
    }
    entries_.push_back({name, buildIndex, std::move(build)});
}

const SceneEntry* SceneManager::FindEntry(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

const SceneEntry* SceneManager::FindEntry(int buildIndex) const {
    // Entries that have only a name carry -1, so a negative index must not match them.
    if (buildIndex < 0) return nullptr;
    for (const auto& e : entries_)
        if (e.buildIndex == buildIndex) return &e;
    return nullptr;
}

namespace {
const SceneEntry* report(const SceneEntry* e, const std::string& what) {
    if (!e) Log::Errorf("Scene '{}' couldn't be loaded because it is not in the build", what);
    return e;
}
}  // namespace

bool SceneManager::LoadScene(const std::string& name) {
    const SceneEntry* e = report(FindEntry(name), name);
    // An unknown scene leaves an earlier request in place; of several valid requests in one frame
    // the last wins.
    if (e) queued_ = e;
    return e != nullptr;
}
bool SceneManager::LoadScene(int buildIndex) {
    const SceneEntry* e = report(FindEntry(buildIndex), "build index " + std::to_string(buildIndex));
    if (e) queued_ = e;
    return e != nullptr;
}
bool SceneManager::LoadSceneNow(const std::string& name) {
    const SceneEntry* e = report(FindEntry(name), name);
    return e && SwitchTo(*e, nullptr);
}
bool SceneManager::LoadSceneNow(int buildIndex) {
    const SceneEntry* e = report(FindEntry(buildIndex), "build index " + std::to_string(buildIndex));
    return e && SwitchTo(*e, nullptr);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    const SceneEntry* e = report(FindEntry(name), name);
    if (!e) {
        op->failed = op->isDone = true;
        return op;
    }
    background_.push_back({e, op, nullptr, 0});
    return op;
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    const SceneEntry* e = FindEntry(buildIndex);
    if (!e) return LoadSceneAsync("build index " + std::to_string(buildIndex));
    return LoadSceneAsync(e->name);
}

void SceneManager::KeepLoadedList() {
    loaded_[0] = active_.get();
    loaded_[1] = persistent_.get();
}

std::unique_ptr<Scene> SceneManager::Build(const SceneEntry& entry) {
    auto scene = std::make_unique<Scene>(engine_, entry.name, entry.buildIndex);
    bool ok = false;
    try {
        ok = entry.build ? entry.build(*scene) : true;
    } catch (const std::exception& ex) {
        Log::Errorf("Scene '{}' failed to build: {}", entry.name, ex.what());
    }
    if (!ok) Log::Errorf("Scene '{}' was loaded with errors", entry.name);
    return scene;  // a scene with errors still loads: the game goes on with what is there
}

bool SceneManager::SwitchTo(const SceneEntry& entry, std::unique_ptr<Scene> prebuilt) {
    if (engine_.InFrame() && !inEndOfFrame_) {
        // Unloading now would free the very component that asked; switch at the frame's end.
        queued_ = &entry;
        return true;
    }
    // Building happens while the old scene is still active; active_ is emptied only once the new
    // scene is ready.
    std::unique_ptr<Scene> next = prebuilt ? std::move(prebuilt) : Build(entry);
    std::unique_ptr<Scene> old = std::move(active_);
    KeepLoadedList();
    if (old) {
        old->Unload();
        engine_.NotifySceneUnloaded(*old);
    }
    old.reset();
    active_ = std::move(next);
    KeepLoadedList();
    // active_ and the list are already set here, so code run by GoLive finds the new scene as the
    // active one.
    active_->GoLive();
    return true;
}

void SceneManager::ResetActive(const std::string& name, int buildIndex) {
    if (active_) {
        active_->Unload();
        engine_.NotifySceneUnloaded(*active_);
    }
    // The list follows the new scene before the old one is freed, as active_ itself does.
    std::unique_ptr<Scene> old = std::exchange(active_, std::make_unique<Scene>(engine_, name, buildIndex));
    KeepLoadedList();
    old.reset();
    active_->GoLive();
}

void SceneManager::EndOfFrame() {
    inEndOfFrame_ = true;
    // A background load builds on one frame and reports 0.9 until it may switch in.
    for (size_t i = 0; i < background_.size();) {
        Pending& p = background_[i];
        // With activation allowed, a load reports 0.5 at the first frame end, then builds, reaches
        // 0.9 and switches at the second. With it refused, the load rests at stage 2 until the
        // flag is set.
        if (p.stage == 0) {
            p.op->progress = 0.5f;
            p.stage = 1;
        } else if (p.stage == 1) {
            p.built = Build(*p.entry);
            p.op->progress = 0.9f;
            p.stage = 2;
        }
        if (p.stage == 2 && p.op->allowSceneActivation) {
            // The record is moved out before erase ends its slot; i stays put because the next
            // record slides into it.
            Pending done = std::move(p);
            background_.erase(background_.begin() + static_cast<long>(i));
            SwitchTo(*done.entry, std::move(done.built));
            done.op->progress = 1.0f;
            done.op->isDone = true;
            queued_ = nullptr;
            continue;
        }
        ++i;
    }
    if (queued_) {
        const SceneEntry* e = queued_;
        // Cleared before the switch, so a LoadScene call made while the new scene goes live is
        // kept for the next frame end.
        queued_ = nullptr;
        SwitchTo(*e, nullptr);
    }
    inEndOfFrame_ = false;
}

}  // namespace engine
