#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;
class Scene;

// Progress of a background scene load; the scene switches in once progress
// reaches 0.9 and allowSceneActivation is set.
struct AsyncOperation {
    float progress = 0.0f;
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
};

// Fills a fresh scene with its objects. Returns false (after logging why) when it could not.
using SceneBuilder = std::function<bool(Scene&)>;

struct SceneEntry {
    std::string name;
    int buildIndex = -1;  // -1: reachable by name only
    SceneBuilder build;
};

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void Register(const std::string& name, int buildIndex, SceneBuilder build);
    const SceneEntry* FindEntry(const std::string& name) const;
    const SceneEntry* FindEntry(int buildIndex) const;
    const std::vector<SceneEntry>& entries() const { return entries_; }

    // Switches at the end of the current frame. Unknown scenes are logged and ignored.
    bool LoadScene(const std::string& name);
    bool LoadScene(int buildIndex);
    // Switches at once (console, tests, start-up); called from inside a frame it waits for the frame's end.
    bool LoadSceneNow(const std::string& name);
    bool LoadSceneNow(int buildIndex);
    // Builds over the next frames, reporting progress, then switches.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

    Scene& activeScene() const { return *active_; }
    Scene& persistentScene() const { return *persistent_; }
    // Both scenes, the surviving one last. The list is kept and changes in place when the active scene
    // does (always two entries, so a loop over it stays valid); copy it to keep a look at one moment.
    const std::vector<Scene*>& loadedScenes() const { return loaded_; }

    // Engine bookkeeping: runs the queued and background loads at the end of a frame.
    void EndOfFrame();
    // Makes an empty active scene (called once by the engine, and for tests).
    void ResetActive(const std::string& name = "Untitled", int buildIndex = -1);

private:
    struct Pending {
        const SceneEntry* entry = nullptr;
        std::shared_ptr<AsyncOperation> op;
        std::unique_ptr<Scene> built;
        int stage = 0;
    };
    bool SwitchTo(const SceneEntry& entry, std::unique_ptr<Scene> prebuilt);
    std::unique_ptr<Scene> Build(const SceneEntry& entry);
    // Brings loaded_ in line with active_ and persistent_; called on every change of either.
    void KeepLoadedList();

    Engine& engine_;
    std::vector<SceneEntry> entries_;
    std::vector<Scene*> loaded_ = {nullptr, nullptr};  // declared first so it outlives both scenes
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    const SceneEntry* queued_ = nullptr;
    std::vector<Pending> background_;
    bool inEndOfFrame_ = false;
};

}  // namespace engine
