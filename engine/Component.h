#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

namespace engine {

class GameObject;
class Transform;
class Collider;

// Anything attached to a scene object. A component lives exactly as long as it
// stays on its object, so gameObject() is always valid on a live component.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    // Kept beside the object pointer: physics and scripts ask for it many times a frame, and the
    // object's transform never changes.
    Transform& transform() const { return *transform_; }
    const std::string& GetName() const override;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    // Qualified type name, e.g. "Managers::GameManagerMaster".
    const std::string& TypeName() const;

    template <class T>
    Ref<T> GetComponent() const;

    bool pendingDestroy = false;  // Destroy was called; it goes at the end of the frame

protected:
    Component() = default;

private:
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;
    mutable std::string typeName_;
};

// A component with an enabled flag and the engine's callbacks.
//
// Lifecycle, in order:
//   Awake      once, when the object is first active in the hierarchy (even if the
//              behaviour is disabled); at scene load after every object and field exists.
//   OnEnable   each time it becomes enabled while its object is active.
//   Start      once, before its first Update (at the start of the next update phase).
//   FixedUpdate, Update, LateUpdate  every frame while enabled and active.
//   OnTriggerEnter/OnTriggerExit, OnAnimatorIK  from physics and animation.
//   OnDisable  when it is disabled, its object deactivated, or before destruction.
//   OnDestroy  once, when destroyed (if it was ever awoken).
// Every call goes through one wrapper that logs an exception and goes on.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const { return enableNotified_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnAnimatorIK(int /*layer*/) {}

    // Runs the sequence now up to its first wait; it then goes on each frame until
    // it ends, this behaviour is destroyed, or its object is deactivated.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(const SequenceHandle& handle);
    void StopAllSequences();
    std::uint32_t SequenceEpoch() const { return sequenceEpoch_; }

    // Engine bookkeeping.
    void SyncState();
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    void MarkStarted() { started_ = true; }
    // Which of FixedUpdate, Update, LateUpdate and OnAnimatorIK its type overrides (UpdateCallback
    // bits): the engine and the animator list it only for those. All of them unless AddComponent<T>
    // could tell from the type.
    std::uint8_t updateCallbacks() const { return updateCallbacks_; }

protected:
    // Engine components that need no per-frame calls (colliders, renderers) clear this.
    bool receivesUpdates_ = true;

private:
    friend class GameObject;
    friend class Engine;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;
    bool destroyed_ = false;
    bool hadSequences_ = false;  // lets destruction skip the scan for its sequences
    std::uint8_t updateCallbacks_ = detail::kAllCallbacks;
    int updateSlots_[detail::kUpdatePhases] = {-1, -1, -1};  // index in the engine's list per phase
    std::uint32_t sequenceEpoch_ = 0;
};

template <class T>
Ref<T> Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
}  // namespace engine
