/*
 * Holds a pose relative to the parent and derives world values from it on demand. World setters
 * convert their argument into the parent's space and store it as a local value; each local write
 * is followed by Changed, which marks the kept world values stale down the branch. The readers
 * then rebuild one value at a time, climbing to the parents and clearing only their own stale bit.
 * SetParent relinks the tree, keeping each moved object either in its parent's child list or among
 * its scene's roots.
 */
#define GLM_ENABLE_EXPERIMENTAL
#include "engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace engine {

namespace {
// Brings an angle into 0 to 360, with 360 left out: -90 gives 270. The last test is needed because
// a tiny negative such as -0.000001 rounds to exactly 360 once 360 is added.
float wrapDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
}
// Yaw about Y, then pitch about X, then roll about Z, as editors usually show angles.
glm::quat fromEuler(const glm::vec3& deg) {
    // The rightmost factor acts on a vector first, so this order must match the Y, X, Z order
    // toEuler takes apart.
    const glm::vec3 r = glm::radians(deg);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}
// Gives back the same rotation but not always the same numbers: a pitch of 100 with no yaw or roll
// reads as pitch 80, yaw 180, roll 180.
glm::vec3 toEuler(const glm::quat& q) {
    float yaw = 0, pitch = 0, roll = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), yaw, pitch, roll);
    return {wrapDegrees(glm::degrees(pitch)), wrapDegrees(glm::degrees(yaw)), wrapDegrees(glm::degrees(roll))};
}
// Scale acts first, then rotation, then translation, so the offset is neither turned nor scaled by
// this transform's own values.
glm::mat4 trs(const glm::vec3& p, const glm::quat& r, const glm::vec3& s) {
    return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}
}  // namespace

glm::vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = fromEuler(degrees);
    Changed();
}

// Everything is marked before the listeners run, so one that reads a world value here gets a new
// one. A child that is already fully stale is passed over with its whole branch.
void Transform::Changed() {
    stale_ = kAll;
    ++worldVersion_;
    for (TransformListener* listener : listeners_) listener->TransformChanged(*this);
    for (Transform* child : children_)
        if (child->stale_ != kAll) child->Changed();
}

// Each kept value is made exactly as the chain of parents would make it afresh.
const glm::mat4& Transform::WorldMatrix() const {
    if (stale_ & kMatrix) {
        const glm::mat4 m = trs(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->WorldMatrix() * m : m;
        stale_ &= static_cast<std::uint8_t>(~kMatrix);
    }
    return world_;
}

// Kept as a product of quaternions instead of being taken from the matrix, where scale would be
// mixed in.
const glm::quat& Transform::WorldRotation() const {
    if (stale_ & kRotation) {
        worldRotation_ = parent_ ? parent_->WorldRotation() * localRotation_ : localRotation_;
        stale_ &= static_cast<std::uint8_t>(~kRotation);
    }
    return worldRotation_;
}

// Needs a matrix that can be inverted, so no scale of 0 on an axis here or above.
const glm::mat4& Transform::InverseWorldMatrix() const {
    if (stale_ & kInverse) {
        inverseWorld_ = glm::inverse(WorldMatrix());
        stale_ &= static_cast<std::uint8_t>(~kInverse);
    }
    return inverseWorld_;
}

glm::mat4 Transform::worldToLocalMatrix() const { return InverseWorldMatrix(); }

// A root's local position is its world position. A child needs just its parent's matrix, so its
// own stays stale until asked for.
glm::vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    if (stale_ & kPosition) {
        worldPosition_ = glm::vec3(parent_->WorldMatrix() * glm::vec4(localPosition_, 1.0f));
        stale_ &= static_cast<std::uint8_t>(~kPosition);
    }
    return worldPosition_;
}
// Multiplied axis by axis, so the skew that a turned child gets under an unevenly scaled parent is
// not represented.
glm::vec3 Transform::lossyScale() const {
    if (stale_ & kScale) {
        worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
        stale_ &= static_cast<std::uint8_t>(~kScale);
    }
    return worldScale_;
}

// Under an unrotated root at x = 10 with scale 2, a world x of 14 is stored as local x = 2.
void Transform::SetPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? glm::vec3(parent_->InverseWorldMatrix() * glm::vec4(p, 1.0f)) : p;
    Changed();
}
// Takes the parent's rotation off from the left, undoing the product in WorldRotation. Normalizing
// keeps rounding errors from building up.
void Transform::SetRotation(const glm::quat& r) {
    const glm::quat n = glm::normalize(r);
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * n) : n;
    Changed();
}
glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(fromEuler(degrees)); }
// The order does not affect the result, as neither value enters the other's conversion. Listeners
// are told twice.
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    SetPosition(p);
    SetRotation(r);
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(InverseWorldMatrix() * glm::vec4(p, 1.0f));
}
// Rotation only, so the length is kept; TransformPoint also applies scale and position.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

// A local delta is turned but not scaled: 1 along z moves one world unit forward, whatever the
// scale.
void Transform::Translate(const glm::vec3& delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}
// Multiplying on the left turns about the world's axes, on the right about the transform's own.
void Transform::Rotate(const glm::vec3& eulerDegrees, bool worldSpace) {
    const glm::quat q = fromEuler(eulerDegrees);
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

// `worldUp` may have any length except zero.
void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    if (glm::dot(dir, dir) < 1e-12f) return;  // looking at itself: keep the rotation
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // With up within about 0.8 degrees of the view line the cross product nearly vanishes, so
    // another axis stands in. Looking straight up, dir is (0,1,0) and up becomes (0,0,1); X is
    // taken when dir itself lies near Z.
    if (std::abs(glm::dot(glm::normalize(up), dir)) > 0.9999f) up = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    // Columns: right, up, forward (+Z looks at the target).
    const glm::vec3 right = glm::normalize(glm::cross(up, dir));
    // Both inputs are unit length and at right angles, so this needs no normalizing.
    const glm::vec3 realUp = glm::cross(dir, right);
    SetRotation(glm::quat_cast(glm::mat3(right, realUp, dir)));
}
void Transform::LookAt(const Transform& target, const glm::vec3& worldUp) { LookAt(target.position(), worldUp); }

// Adding a listener twice keeps one entry, so a change reaches it once.
void Transform::AddListener(TransformListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void Transform::RemoveListener(TransformListener& listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Errorf("Cannot parent '{}' under '{}': that is itself or one of its children", gameObject().Path(),
                    newParent->gameObject().Path());
        return;
    }
    // Read before any link is cut, since afterwards they would give the pose without the old
    // parent.
    const glm::vec3 pos = position();
    const glm::quat rot = rotation();
    const glm::vec3 scale = lossyScale();

    Scene& oldScene = gameObject().scene();
    if (parent_) {
        DetachFromParentNoNotify();
    } else {
        oldScene.RemoveRoot(gameObject());
    }
    if (newParent && &newParent->gameObject().scene() != &oldScene) {
        // Reparenting across scenes moves the whole branch into the parent's scene.
        newParent->gameObject().scene().AdoptTree(oldScene.ReleaseTree(gameObject()));
        // The object is about to become a child, so it must not stay among the new scene's roots.
        newParent->gameObject().scene().RemoveRoot(gameObject());
    }
    parent_ = newParent;
    // Must follow the new link: a listener told during the detach may have caused values to be
    // kept that were worked out without a parent.
    Changed();
    GameObject::StructureChanged();
    if (newParent)
        newParent->children_.push_back(this);
    else
        gameObject().scene().AddRoot(gameObject());

    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        const glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
        // A world scale of 6 under a parent scale of 2 gives 3; under a parent scale of 0 the
        // world number is used as it is.
        auto div = [](float a, float b) { return std::abs(b) < 1e-12f ? a : a / b; };
        localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
        // The scale was written directly, so the values kept since SetRotation must be marked
        // again.
        Changed();
    }
    gameObject().RefreshHierarchy();
}

// Leaves the object in no list at all; the caller must give it a parent or add it to the roots.
// Local values stay, so the world pose may jump.
void Transform::DetachFromParentNoNotify() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
    Changed();
    GameObject::StructureChanged();
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range(fmt::format("Transform child out of bounds: index {} of '{}' which has {} children",
                                            index, gameObject().Path(), childCount()));
    return *children_[static_cast<size_t>(index)];
}

Ref<Transform> Transform::Find(const std::string& path) const {
    std::vector<GameObject*> kids;
    // Sibling order is preserved, which a "#N" step depends on.
    for (Transform* t : children_) kids.push_back(&t->gameObject());
    Ref<GameObject> found = FindByPath(kids, path);
    return found ? Ref<Transform>(found->transform()) : Ref<Transform>();
}

int Transform::GetSiblingIndex() const {
    const std::vector<GameObject*>* roots = parent_ ? nullptr : &gameObject().scene().roots();
    if (roots) return gameObject().scene().RootIndex(gameObject());
    const auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// The index counts places after this transform is taken out: in A, B, C, moving A to 1 gives B, A,
// C. For a child, -1 becomes 0 and 5 becomes 2 here. World values do not depend on order, so
// Changed is not called.
void Transform::SetSiblingIndex(int index) {
    GameObject::StructureChanged();
    if (!parent_) {
        Scene& s = gameObject().scene();
        s.RemoveRoot(gameObject());
        s.AddRoot(gameObject(), index);
        return;
    }
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}
// For a child, the clamp cuts this huge index down to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

}  // namespace engine
