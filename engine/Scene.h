#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Engine;
class GameObject;
class Transform;

// A loaded scene: owns its objects and keeps the ordered list of root objects.
class Scene {
public:
    Scene(Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    Engine& engine() const { return *engine_; }

    GameObject& CreateObject(const std::string& name, Transform* parent = nullptr);
    const std::vector<GameObject*>& roots() const { return roots_; }
    std::size_t objectCount() const { return objects_.size(); }

    // Path from the scene root ("/GameManager/Canvas/Pause"; leading '/' optional);
    // a step "#N" takes child N; the first match wins. Finds inactive objects too.
    Ref<GameObject> Find(const std::string& path) const;
    // Depth first over every object, roots in order.
    void ForEachObject(const std::function<void(GameObject&)>& fn) const;

    // Until a scene is live its objects get no Awake/OnEnable: the loader fills
    // every field first, then GoLive wakes the active ones in hierarchy order.
    bool live() const { return live_; }
    void GoLive();
    // OnDisable and OnDestroy for everything, then the objects are freed.
    void Unload();

    // Engine bookkeeping.
    void AddRoot(GameObject& object, int index = -1);
    void RemoveRoot(GameObject& object);
    int RootIndex(const GameObject& object) const;
    // Hands an object and its descendants over to another scene, wiring kept.
    std::vector<std::unique_ptr<GameObject>> ReleaseTree(GameObject& root);
    void AdoptTree(std::vector<std::unique_ptr<GameObject>> objects);
    // After its callbacks ran. `wasChild`: it hung under another object of the branch being freed, so it is
    // no root (and the roots need not be searched for it).
    void FreeObject(GameObject& object, bool wasChild = false);

private:
    Engine* engine_;
    std::string name_;
    int buildIndex_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
};

// Follows one path step by step from the given children ("#N" = child N).
Ref<GameObject> FindByPath(const std::vector<GameObject*>& start, const std::string& path);

}  // namespace engine
