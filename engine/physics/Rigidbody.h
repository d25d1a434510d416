#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <utility>

#include "engine/Component.h"

namespace engine {

class Fields;
class PhysicsWorld;
struct RigidbodyBinding;
template <class E>
struct EnumNames;

// Axes a rigid body may not move or turn about (world axes), as bit flags.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

template <>
struct EnumNames<RigidbodyConstraints> {
    static constexpr bool flags = true;
    static constexpr std::pair<RigidbodyConstraints, const char*> values[] = {
        {RigidbodyConstraints::None, "None"},
        {RigidbodyConstraints::FreezePositionX, "FreezePositionX"},
        {RigidbodyConstraints::FreezePositionY, "FreezePositionY"},
        {RigidbodyConstraints::FreezePositionZ, "FreezePositionZ"},
        {RigidbodyConstraints::FreezeRotationX, "FreezeRotationX"},
        {RigidbodyConstraints::FreezeRotationY, "FreezeRotationY"},
        {RigidbodyConstraints::FreezeRotationZ, "FreezeRotationZ"},
        {RigidbodyConstraints::FreezePosition, "FreezePosition"},
        {RigidbodyConstraints::FreezeRotation, "FreezeRotation"},
        {RigidbodyConstraints::FreezeAll, "FreezeAll"},
    };
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Makes the colliders of its object, and of descendants without a rigid body of
// their own, one simulated body. Dynamic bodies are moved by Bullet and write
// their pose to the transform; a script that moves the transform teleports the
// body. Kinematic bodies follow their transform and push dynamic ones. Added or
// removed at run time, the colliders switch between static and this body.
// Setting changes (fields) take effect at the next physics step; constraints,
// velocity and forces act at once. The centre of mass is the volume-weighted
// centre of its solid colliders.
class Rigidbody : public Behaviour {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1.0f;          // > 0; anything else is logged and 1 is used
    float drag = 0.0f;          // linear slowing, per second
    float angularDrag = 0.05f;  // turning slowing, per second
    bool useGravity = true;
    bool isKinematic = false;

    RigidbodyConstraints constraints() const { return constraints_; }
    // Frozen axes lose their velocity at once.
    void SetConstraints(RigidbodyConstraints c);

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const glm::vec3& w);
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // Kinematic bodies get there over the next step; dynamic ones are teleported.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    // mass, drag, angularDrag, useGravity, isKinematic, constraints, velocity, angularVelocity
    static void describe(Fields& f);

    // ---- physics world bookkeeping ----
    RigidbodyBinding& binding() const { return *binding_; }
    PhysicsWorld* world() const { return world_; }
    void SetWorld(PhysicsWorld* world) { world_ = world; }

private:
    std::unique_ptr<RigidbodyBinding> binding_;
    PhysicsWorld* world_ = nullptr;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
};

}  // namespace engine
