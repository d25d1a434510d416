#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

class Transform;

// Told each time a transform's world values may have changed (the same moments its worldVersion
// rises). The physics world listens to the transforms of its colliders, so that a step can pass
// over the many that stand still.
class TransformListener {
public:
    virtual void TransformChanged(Transform& transform) = 0;

protected:
    ~TransformListener() = default;
};

// Position, rotation and scale relative to the parent, and the ordered children.
// World values are computed from the chain of parents when first asked and kept until a local
// value (of this transform or one above it) or the parent changes: physics, scripts and the
// renderer read them many times a frame for transforms that mostly stand still.
class Transform : public Component {
public:
    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        Changed();
    }
    void SetLocalRotation(const glm::quat& r) {
        localRotation_ = glm::normalize(r);
        Changed();
    }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        Changed();
    }
    glm::vec3 localEulerAngles() const;  // degrees
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    glm::quat rotation() const { return parent_ ? WorldRotation() : localRotation_; }
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& r);
    glm::vec3 eulerAngles() const;  // degrees
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);

    glm::vec3 forward() const;  // +Z
    glm::vec3 right() const;    // +X
    glm::vec3 up() const;       // +Y

    glm::mat4 localToWorldMatrix() const { return WorldMatrix(); }
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

    void Translate(const glm::vec3& delta, bool worldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
    // Turn so that forward points at the target (world up unless given).
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    void LookAt(const Transform& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    Transform* parent() const { return parent_; }
    Transform& root();
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    // A parent in another scene, or one below this transform, is refused with an error.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(children_.size()); }
    // Checked: an index out of range throws std::out_of_range naming this object.
    Transform& GetChild(int index) const;
    // Descendant by relative path "a/b/c" (a step "#N" takes child N); none if missing.
    Ref<Transform> Find(const std::string& path) const;
    bool IsChildOf(const Transform& other) const;  // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    const std::vector<Transform*>& children() const { return children_; }

    // Engine bookkeeping.
    void DetachFromParentNoNotify();
    // Raised whenever the world values may have changed (a local value here or above, or the parent):
    // the same number means the same world pose as when it was read.
    std::uint64_t worldVersion() const { return worldVersion_; }
    // A listener stays until removed; one that dies first must remove itself. Listeners must not
    // add or remove listeners from inside TransformChanged.
    void AddListener(TransformListener& listener);
    void RemoveListener(TransformListener& listener);

private:
    // Kept world values that are out of date. Working out any kept value of a child works out one
    // of its parent's first, so a transform with every bit set has descendants with every bit set:
    // marking a branch stops where it meets one.
    enum Stale : std::uint8_t { kMatrix = 1, kRotation = 2, kScale = 4, kPosition = 8, kInverse = 16, kAll = 31 };
    void Changed();
    const glm::mat4& WorldMatrix() const;
    const glm::mat4& InverseWorldMatrix() const;
    const glm::quat& WorldRotation() const;

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::vector<TransformListener*> listeners_;
    mutable glm::mat4 world_{1.0f};
    mutable glm::mat4 inverseWorld_{1.0f};
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale_{1.0f};
    mutable std::uint8_t stale_ = kAll;
    std::uint64_t worldVersion_ = 0;
};

}  // namespace engine
