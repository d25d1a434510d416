#pragma once
// Glue between the engine's physics components and Bullet: conversions and the
// per-component Bullet state. Only the physics sources include this.
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Transform;

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& r) { return btTransform(ToBt(r), ToBt(p)); }

inline bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }
inline bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A capsule's radius and the length of its straight part after scaling: the
// radius takes the larger of the two cross axes, the height the lengthwise one.
struct CapsuleSize {
    float radius;
    float cylinder;
};
inline CapsuleSize ScaledCapsule(float radius, float height, int direction, const glm::vec3& scale) {
    const glm::vec3 s = glm::abs(scale);
    const int d = std::clamp(direction, 0, 2);
    const float along = s[d];
    const float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
    const float r = radius * across;
    return {r, std::max(0.0f, height * along - 2.0f * r)};
}

// Broadphase groups: who may pair with whom before the finer rules of the world's filter.
enum BodyGroup : int {
    GroupStatic = 1,     // colliders without a rigid body
    GroupDynamic = 2,    // simulated rigid bodies
    GroupKinematic = 4,  // kinematic rigid bodies and character movers
    GroupTrigger = 8,    // trigger volumes
};

// Stored as the user pointer of every Bullet object the world creates.
struct BodyTag {
    Collider* collider = nullptr;    // a collider's own object (static, trigger, character mover)
    Rigidbody* body = nullptr;       // a rigid body (its colliders are the compound's children)
    const void* ownerKey = nullptr;  // objects with the same key never touch
    bool moving = false;             // belongs to a rigid body or is a character mover
};

struct ColliderBinding {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // null while a child of the owner's compound
    BodyTag tag;
    Collider::ShapeKey key;
    glm::vec3 keyScale{0.0f};
    bool shapeTried = false;     // CreateShape ran for key/keyScale
    Rigidbody* owner = nullptr;  // registered rigid body it belongs to
    const Transform* resolvedParent = nullptr;
    int slot = -1;            // index in the world's collider list
    int triggerSlot = -1;     // index in the world's list of trigger volumes overlapping something
    Ref<Transform> listened;  // the transform told to report its changes to the collider
    int member = -1;          // child index in the owner's compound
    bool wasTrigger = false;  // trigger flag the attachment was made for
    bool dirty = false;       // attach afresh at the next step (its rigid body vanished)
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1, 0, 0, 0};
    glm::vec3 lastCenter{0.0f};
    bool poseKnown = false;
    bool poseErrorLogged = false;
    std::uint32_t generation = 0;  // raised on each registration
    // The transform's world version when its pose was last found equal to lastPos/lastRot (one
    // object of its own only): while it stays, a step need not read the pose again.
    std::uint64_t poseVersion = 0;
    bool poseVersionKnown = false;
};

struct RigidbodyBinding {
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    BodyTag tag;
    std::vector<Collider*> members;  // child i of the compound
    bool direct = false;             // one member placed at the centre of mass: its shape is the body's
    glm::vec3 centerOfMass{0.0f};    // in the object's frame (unscaled)
    int slot = -1;
    bool inWorld = false;
    // Settings the Bullet body was configured with.
    bool configured = false;
    float mass = 0, drag = 0, angularDrag = 0;
    bool useGravity = false, isKinematic = false;
    bool massErrorLogged = false;
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1, 0, 0, 0};
    bool poseKnown = false;
    bool poseErrorLogged = false;
    // Kept while the body is out of the world (object inactive).
    glm::vec3 pendingVelocity{0.0f};
    glm::vec3 pendingAngular{0.0f};
};

}  // namespace engine
