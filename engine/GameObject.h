#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/Ref.h"

namespace engine {

class Component;
class Behaviour;
class Engine;
class Transform;
class Scene;

namespace detail {
// The callbacks a behaviour type may override that the engine calls on a list of their own: the three
// per-frame phases (one bit and one engine list each) and the animator's IK pass.
enum UpdateCallback : std::uint8_t {
    kFixedUpdateCallback = 1,
    kUpdateCallback = 2,
    kLateUpdateCallback = 4,
    kAnimatorIKCallback = 8,
};
inline constexpr std::uint8_t kAllUpdateCallbacks = 7;  // the three phases
inline constexpr std::uint8_t kAllCallbacks = kAllUpdateCallbacks | kAnimatorIKCallback;
inline constexpr int kUpdatePhases = 3;

// The callbacks T overrides. A callback counts as inherited only when lookup finds Behaviour's own
// (empty) one; one declared anywhere below it, or one out of reach here (a private override), counts
// as overridden, so nothing that does work is ever left out.
template <class T>
constexpr std::uint8_t UpdateCallbacksOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return kAllCallbacks;
    } else {
        using Inherited = void (Behaviour::*)();
        using InheritedIK = void (Behaviour::*)(int);
        std::uint8_t bits = 0;
        if constexpr (requires { &T::FixedUpdate; }) {
            if (!std::is_same_v<decltype(&T::FixedUpdate), Inherited>) bits |= kFixedUpdateCallback;
        } else {
            bits |= kFixedUpdateCallback;
        }
        if constexpr (requires { &T::Update; }) {
            if (!std::is_same_v<decltype(&T::Update), Inherited>) bits |= kUpdateCallback;
        } else {
            bits |= kUpdateCallback;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if (!std::is_same_v<decltype(&T::LateUpdate), Inherited>) bits |= kLateUpdateCallback;
        } else {
            bits |= kLateUpdateCallback;
        }
        if constexpr (requires { &T::OnAnimatorIK; }) {
            if (!std::is_same_v<decltype(&T::OnAnimatorIK), InheritedIK>) bits |= kAnimatorIKCallback;
        } else {
            bits |= kAnimatorIKCallback;
        }
        return bits;
    }
}

// Whether a component of dynamic type `type` is a T, remembered per type: dynamic_cast compares type
// names, and GetComponent asks it for every component an object has. The answer for a type never
// changes; a full table only means asking dynamic_cast again.
template <class T>
struct ComponentTypeTest {
    static constexpr std::size_t kSlots = 64;
    const std::type_info* types[kSlots] = {};
    bool answers[kSlots] = {};

    template <class C>
    T* Cast(C* c) {
        const std::type_info* type = &typeid(*c);
        std::size_t slot = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots;
        for (int probe = 0; probe < 8; ++probe, slot = (slot + 1) % kSlots) {
            if (types[slot] == type) return answers[slot] ? static_cast<T*>(c) : nullptr;
            if (!types[slot]) {
                T* t = dynamic_cast<T*>(c);
                types[slot] = type;
                answers[slot] = t != nullptr;
                return t;
            }
        }
        return dynamic_cast<T*>(c);
    }
};
template <class T, class C>
T* ComponentCast(C* c) {
    if constexpr (std::is_base_of_v<C, T> && std::is_polymorphic_v<T>) {
        thread_local ComponentTypeTest<T> test;
        return test.Cast(c);
    } else {
        return dynamic_cast<T*>(c);
    }
}
}  // namespace detail

// An entity of a scene: name, tag, layer, active flag, a transform and components.
// The scene owns it; everything else holds Ref<GameObject>.
class GameObject : public Object {
public:
    // Creates an object in the engine's active scene (or under `parent`, in the parent's scene).
    static GameObject& Create(const std::string& name, Transform* parent = nullptr);
    // The first active object with the tag in the loaded scenes (active scene first).
    static Ref<GameObject> FindWithTag(const std::string& tag);
    static std::vector<Ref<GameObject>> FindGameObjectsWithTag(const std::string& tag);
    // Object by path ("/A/B", "A/B/#2") in the loaded scenes, active or not.
    static Ref<GameObject> Find(const std::string& path);
    // Raised whenever an object is made or freed, gains or loses a component, changes its tag, or moves
    // in a hierarchy (parent, sibling order, scene): a cache of a search over the scenes stays valid while
    // this and the loaded scenes stay the same.
    static std::uint64_t structureVersion() { return structureVersion_; }
    static void StructureChanged() { ++structureVersion_; }

    ~GameObject() override;

    std::string name;

    const std::string& GetName() const override { return name; }
    const std::string& tag() const { return tag_; }
    void SetTag(const std::string& tag) {
        tag_ = tag;
        StructureChanged();
    }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31; anything else is logged and ignored

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }
    std::string Path() const;  // "/Root/Child"

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned), detail::UpdateCallbacksOf<T>());
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component) {
        return Attach(std::move(component), detail::kAllCallbacks);
    }

    template <class T>
    Ref<T> GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentCast<T>(c.get()); t && !IsPendingDestroy(*c)) return Ref<T>(t);
        return {};
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (const auto& c : components_)
            if (auto* t = detail::ComponentCast<T>(c.get()); t && !IsPendingDestroy(*c)) out.emplace_back(t);
        return out;
    }
    // Depth first from this object, in child order.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Engine bookkeeping.
    bool pendingDestroy = false;
    bool IsPendingDestroy(const Component& c) const;
    void RefreshHierarchy();  // recompute activeInHierarchy below here and notify behaviours
    void SyncBehaviours();    // bring every behaviour below here up to date
    void RemoveComponentNow(Component& c);
    void SetScene(Scene* scene) { scene_ = scene; }
    std::vector<GameObject*> ChildObjects() const;
    GameObject* ParentObject() const;

private:
    friend class Scene;
    GameObject(Scene& scene, std::string name);
    Component& Attach(std::unique_ptr<Component> component, std::uint8_t updateCallbacks);
    static const std::vector<Ref<GameObject>>& Tagged(const std::string& tag);

    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    Scene* scene_;
    int sceneSlot_ = -1;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    static inline std::uint64_t structureVersion_ = 0;
};

// Removed at the end of the frame (children with it); OnDisable and OnDestroy run then.
void Destroy(GameObject& object);
void Destroy(Component& component);
void Destroy(const Ref<GameObject>& object);
// Removed at once (loader, tests, scene unload).
void DestroyImmediate(GameObject& object);
// Moves a root object (or the root of its hierarchy) into the scene that survives loads.
void DontDestroyOnLoad(GameObject& object);

}  // namespace engine

namespace engine {
template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return {};
    if (auto own = GetComponent<T>()) return own;
    for (GameObject* child : ChildObjects())
        if (auto r = child->GetComponentInChildren<T>(includeInactive)) return r;
    return {};
}
template <class T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Ref<T>> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (auto& r : GetComponents<T>()) out.push_back(r);
    for (GameObject* child : ChildObjects())
        for (auto& r : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(r);
    return out;
}
template <class T>
Ref<T> GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->ParentObject())
        if (auto r = o->GetComponent<T>()) return r;
    return {};
}
}  // namespace engine
