/*
 * Builds game objects around a Transform each one owns, finds them by tag or path across the
 * loaded scenes, and carries active state down the hierarchy. Changes to objects, components or
 * scene membership call StructureChanged, and the tag lookup compares structureVersion_ to decide
 * whether its cached lists still hold. Activation flows from parent to child, and each Behaviour
 * is told through SyncState. Destruction requests are handed to the engine; RemoveComponentNow
 * does the actual freeing of a component.
 */
#include "engine/GameObject.h"

#include <unordered_map>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

namespace engine {

// The Transform is wired by hand because Attach rejects Transforms. transform_ is a plain pointer
// into components_, which owns it, and the Transform's own transform_ points to itself.
GameObject::GameObject(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    t->transform_ = transform_;
    components_.push_back(std::move(t));
    StructureChanged();
}

GameObject::~GameObject() {
    Life()->lastName = name;
    StructureChanged();
}

GameObject& GameObject::Create(const std::string& name, Transform* parent) {
    // A child always starts in its parent's scene; the active scene matters only for roots.
    Scene& scene = parent ? parent->gameObject().scene() : Engine::Get().activeScene();
    return scene.CreateObject(name, parent);
}

namespace {
// Per tag, the objects carrying it in the loaded scenes in search order, active or not: scripts look
// for tagged objects every frame, and the scenes seldom change in between.
struct TagIndex {
    std::uint64_t version = 0;
    std::vector<Scene*> scenes;
    std::vector<Ref<GameObject>> objects;
};
}  // namespace

// The returned list is the cache itself, so a later call with the same tag may refill it while a
// caller is still iterating. Copy it before running code that could look up tags.
const std::vector<Ref<GameObject>>& GameObject::Tagged(const std::string& tag) {
    static std::unordered_map<std::string, TagIndex> indexes;
    std::vector<Scene*> scenes = Engine::Get().scenes().loadedScenes();
    TagIndex& index = indexes[tag];
    // An empty scene list marks an index that was never built. Scenes are compared in order too,
    // since going from [A, B] to [B, A] changes which object comes first.
    if (index.scenes.empty() || index.version != structureVersion_ || index.scenes != scenes) {
        index.objects.clear();
        for (Scene* s : scenes)
            s->ForEachObject([&](GameObject& o) {
                if (o.CompareTag(tag)) index.objects.emplace_back(o);
            });
        index.version = structureVersion_;
        index.scenes = std::move(scenes);
    }
    return index.objects;
}

Ref<GameObject> GameObject::FindWithTag(const std::string& tag) {
    // The index also holds inactive objects, so activity is tested at each query and toggling it
    // needs no rebuild.
    for (const Ref<GameObject>& ref : Tagged(tag))
        if (const GameObject* o = ref.TryGet(); o && o->activeInHierarchy()) return ref;
    return {};
}

std::vector<Ref<GameObject>> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    std::vector<Ref<GameObject>> out;
    for (const Ref<GameObject>& ref : Tagged(tag))
        if (const GameObject* o = ref.TryGet(); o && o->activeInHierarchy()) out.push_back(ref);
    return out;
}

Ref<GameObject> GameObject::Find(const std::string& path) {
    // When several scenes contain the path, the first loaded one wins.
    for (Scene* s : Engine::Get().scenes().loadedScenes())
        if (auto r = s->Find(path)) return r;
    return {};
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Errorf("Layer {} of '{}' is outside 0..31; kept {}", layer, Path(), layer_);
        return;
    }
    layer_ = layer;
}

// Under an inactive parent this changes only activeSelf_; the object stays inactive in the
// hierarchy until the parent is activated.
void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    RefreshHierarchy();
}

void GameObject::RefreshHierarchy() {
    const Transform* p = transform_->parent();
    // Reads the parent's stored flag, so parents must be refreshed before their children.
    const bool now = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    const bool changed = now != activeInHierarchy_;
    // Stored before the callbacks run, so they already see the new state.
    activeInHierarchy_ = now;
    if (changed) {
        // Callbacks may add or remove components and children: walk over handles.
        std::vector<Ref<Component>> behaviours;
        for (const auto& c : components_)
            if (dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(c.get());
        for (auto& c : behaviours)
            if (auto* b = dynamic_cast<Behaviour*>(c.TryGet())) b->SyncState();
    }
    // Collected after the callbacks, so children they added are included.
    std::vector<Ref<GameObject>> kids;
    for (GameObject* k : ChildObjects()) kids.emplace_back(k);
    for (auto& k : kids)
        if (auto* o = k.TryGet()) o->RefreshHierarchy();
}

// Unlike RefreshHierarchy, this recomputes no flags and syncs behaviours even where nothing
// changed.
void GameObject::SyncBehaviours() {
    std::vector<Ref<Component>> behaviours;
    for (const auto& c : components_)
        if (dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(c.get());
    for (auto& c : behaviours)
        if (auto* b = dynamic_cast<Behaviour*>(c.TryGet())) b->SyncState();
    std::vector<Ref<GameObject>> kids;
    for (GameObject* k : ChildObjects()) kids.emplace_back(k);
    for (auto& k : kids)
        if (auto* o = k.TryGet()) o->SyncBehaviours();
}

std::string GameObject::Path() const {
    std::string path;
    // Walks upwards and prepends: for B under A, "/B" becomes "/A/B". Siblings sharing a name
    // share a path.
    for (const Transform* t = transform_; t; t = t->parent()) path = "/" + t->gameObject().name + path;
    return path;
}

bool GameObject::IsPendingDestroy(const Component& c) const { return c.pendingDestroy; }

std::vector<GameObject*> GameObject::ChildObjects() const {
    std::vector<GameObject*> out;
    out.reserve(transform_->children().size());
    for (Transform* t : transform_->children()) out.push_back(&t->gameObject());
    return out;
}

GameObject* GameObject::ParentObject() const {
    return transform_->parent() ? &transform_->parent()->gameObject() : nullptr;
}

Component& GameObject::Attach(std::unique_ptr<Component> component, std::uint8_t updateCallbacks) {
    Component& ref = *component;
    if (dynamic_cast<Transform*>(component.get())) {
        Log::Errorf("'{}' already has a Transform; a second one is not added", Path());
        // Keep the caller's reference valid by parking it as an inert, destroyed-at-frame-end component.
    }
    component->gameObject_ = this;
    component->transform_ = transform_;
    // Must precede SyncState below, which may already run the behaviour's code.
    if (auto* b = dynamic_cast<Behaviour*>(&ref)) b->updateCallbacks_ = updateCallbacks;
    components_.push_back(std::move(component));
    StructureChanged();
    // transform_ still points to the original, and the extra one is never synced.
    if (dynamic_cast<Transform*>(&ref)) {
        scene_->engine().QueueDestroy(ref);
        return ref;
    }
    if (auto* b = dynamic_cast<Behaviour*>(&ref)) b->SyncState();
    return ref;
}

void GameObject::RemoveComponentNow(Component& c) {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() == &c) {
            // Ownership moves out first, so the component's destructor runs when components_ no
            // longer lists it.
            std::unique_ptr<Component> dying = std::move(*it);
            components_.erase(it);
            StructureChanged();
            return;  // freed here, after it left the list
        }
    }
}

void Destroy(GameObject& object) { object.scene().engine().QueueDestroy(object); }
void Destroy(Component& component) { component.gameObject().scene().engine().QueueDestroy(component); }
void Destroy(const Ref<GameObject>& object) {
    if (auto* o = object.TryGet()) Destroy(*o);
}
void DestroyImmediate(GameObject& object) { object.scene().engine().DestroyNow(object); }

void DontDestroyOnLoad(GameObject& object) {
    // The whole tree moves, so passing a child also takes its ancestors and siblings along.
    GameObject& root = object.transform().root().gameObject();
    Scene& from = root.scene();
    Scene& to = from.engine().scenes().persistentScene();
    if (&from == &to) return;
    to.AdoptTree(from.ReleaseTree(root));
    // The set of loaded scenes may be unchanged by the move, so the tag indexes need this to
    // notice it.
    GameObject::StructureChanged();
}

}  // namespace engine
