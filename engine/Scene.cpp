#include "engine/Scene.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Engine.h"

namespace engine {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { Unload(); }

GameObject& Scene::CreateObject(const std::string& objectName, Transform* parent) {
    std::unique_ptr<GameObject> owned(new GameObject(*this, objectName));
    GameObject& object = *owned;
    object.sceneSlot_ = static_cast<int>(objects_.size());
    objects_.push_back(std::move(owned));
    // A root for a moment even with a parent: SetParent then takes it off the end of the roots at once,
    // where looking for an object that is not there would walk all of them.
    AddRoot(object);
    if (parent && &parent->gameObject().scene() == this) {
        object.transform().SetParent(parent, false);  // also refreshes the active state
    } else {
        if (parent) object.transform().SetParent(parent, false);
        object.RefreshHierarchy();
    }
    return object;
}

void Scene::AddRoot(GameObject& object, int index) {
    // A negative or too large index means append: with 3 roots, both -1 and 5 become 3.
    if (index < 0 || index > static_cast<int>(roots_.size())) index = static_cast<int>(roots_.size());
    roots_.insert(roots_.begin() + index, &object);
}

void Scene::RemoveRoot(GameObject& object) {
    // The last root first: an unload takes them from the end, so a scene of many roots unloads in linear time.
    if (!roots_.empty() && roots_.back() == &object) {
        roots_.pop_back();
        return;
    }
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
}

int Scene::RootIndex(const GameObject& object) const {
    auto it = std::find(roots_.begin(), roots_.end(), &object);
    return it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin());
}

namespace {
bool parseChildIndex(const std::string& step, int& index) {
    if (step.size() < 2 || step[0] != '#') return false;
    char* end = nullptr;
    long v = std::strtol(step.c_str() + 1, &end, 10);
    // "#12" gives 12, while "#2x" and "#-1" are refused and then matched as names. The cap also
    // keeps the value within int.
    if (*end != '\0' || v < 0 || v > 1000000) return false;
    index = static_cast<int>(v);
    return true;
}

Ref<GameObject> findSteps(const std::vector<GameObject*>& level, const std::vector<std::string>& steps, size_t i) {
    const std::string& step = steps[i];
    auto descend = [&](GameObject* o) -> Ref<GameObject> {
        if (i + 1 == steps.size()) return Ref<GameObject>(o);
        return findSteps(o->ChildObjects(), steps, i + 1);
    };
    int index = 0;
    if (parseChildIndex(step, index)) {
        // An index step past the last child ends this branch; it is not tried again as a name.
        if (index >= static_cast<int>(level.size())) return {};
        return descend(level[static_cast<size_t>(index)]);
    }
    for (GameObject* o : level)
        if (o->name == step)
            if (auto r = descend(o)) return r;  // first full match, trying later namesakes too
    return {};
}
}  // namespace

Ref<GameObject> FindByPath(const std::vector<GameObject*>& start, const std::string& path) {
    std::vector<std::string> steps;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        // Empty steps are skipped, so "/A//B/" gives just A and B. A path with no steps must
        // return below, since findSteps reads steps[i] unchecked.
        if (next > pos) steps.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    if (steps.empty()) return {};
    return findSteps(start, steps, 0);
}

Ref<GameObject> Scene::Find(const std::string& path) const { return FindByPath(roots_, path); }

void Scene::ForEachObject(const std::function<void(GameObject&)>& fn) const {
    // Pushed in reverse so that the first root, and later the first child, is popped first. The
    // stack holds plain pointers, so fn must not free the object it is given or one still waiting.
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        fn(*o);
        const auto& kids = o->transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
}

void Scene::GoLive() {
    if (live_) return;
    live_ = true;
    // Collected as Refs before any is woken, because callbacks may destroy objects or change the
    // hierarchy; TryGet then skips the dead ones.
    std::vector<Ref<Component>> behaviours;
    ForEachObject([&](GameObject& o) {
        for (const auto& c : o.components())
            if (dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(c.get());
    });
    // Each behaviour gets Awake then OnEnable, in hierarchy and component order.
    for (auto& c : behaviours)
        if (auto* b = dynamic_cast<Behaviour*>(c.TryGet())) b->SyncState();
}

void Scene::Unload() {
    // Not live any more: objects made by OnDisable/OnDestroy during the unload are never woken,
    // so nothing of this scene can stay registered with the engine after it is freed.
    live_ = false;
    // Last root first: each one leaves the end of the list (a scene of 100,000 roots would otherwise take
    // minutes to unload).
    for (int round = 0; round < 4 && !roots_.empty(); ++round) {
        std::vector<Ref<GameObject>> roots(roots_.rbegin(), roots_.rend());
        for (auto& r : roots)
            if (auto* o = r.TryGet()) engine_->DestroyNow(*o);
    }
    roots_.clear();
    objects_.clear();
}

std::vector<std::unique_ptr<GameObject>> Scene::ReleaseTree(GameObject& root) {
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // A parent is added before its descendants, so the root comes out first, as AdoptTree
        // expects.
        tree.push_back(o);
        for (Transform* t : o->transform().children()) stack.push_back(&t->gameObject());
    }
    if (!root.transform().parent()) RemoveRoot(root);
    std::vector<std::unique_ptr<GameObject>> out;
    for (GameObject* o : tree) {
        // Read here and not while gathering the tree, because an earlier removal may have moved
        // this object to another slot.
        const int slot = o->sceneSlot_;
        out.push_back(std::move(objects_[static_cast<size_t>(slot)]));
        // The last object fills the gap: taking slot 1 of 5 moves the object in slot 4 to slot 1.
        // If the slot is itself the last, it is already empty and must not be dereferenced.
        if (slot != static_cast<int>(objects_.size()) - 1) {
            objects_[static_cast<size_t>(slot)] = std::move(objects_.back());
            objects_[static_cast<size_t>(slot)]->sceneSlot_ = slot;
        }
        objects_.pop_back();
    }
    return out;
}

void Scene::AdoptTree(std::vector<std::unique_ptr<GameObject>> objects) {
    if (objects.empty()) return;
    GameObject* root = objects.front().get();
    for (auto& o : objects) {
        o->scene_ = this;
        o->sceneSlot_ = static_cast<int>(objects_.size());
        objects_.push_back(std::move(o));
    }
    if (!root->transform().parent()) AddRoot(*root);
    // In a scene that is not live yet, waking is left to GoLive.
    if (live_) {
        root->RefreshHierarchy();
        root->SyncBehaviours();  // a branch coming from a scene that was not live yet wakes here
    }
}

void Scene::FreeObject(GameObject& object, bool wasChild) {
    const int slot = object.sceneSlot_;
    if (slot < 0 || slot >= static_cast<int>(objects_.size()) || objects_[static_cast<size_t>(slot)].get() != &object) return;
    std::unique_ptr<GameObject> dying = std::move(objects_[static_cast<size_t>(slot)]);
    if (slot != static_cast<int>(objects_.size()) - 1) {
        objects_[static_cast<size_t>(slot)] = std::move(objects_.back());
        objects_[static_cast<size_t>(slot)]->sceneSlot_ = slot;
    }
    objects_.pop_back();
    if (!wasChild && !object.transform().parent()) RemoveRoot(object);
}

}  // namespace engine
