#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Transform.h"

class btCollisionShape;

namespace engine {

class Fields;
class PhysicsWorld;
class Rigidbody;
struct ColliderBinding;

// A collision volume on a scene object: solid, or a trigger volume that reports
// visitors with OnTriggerEnter/OnTriggerExit. Without a Rigidbody on the object
// (or an ancestor) it is static and follows its transform; with one it is part of
// that body. Fields may be changed at any time; the world picks changes up at the
// next physics step (a collider added this frame, and a character mover about to
// move, already before). A zero or negative size is logged and leaves the collider
// out of the world until it is mended; so does a position that is not finite.
//
// Trigger rules (who is told, and when):
//   - A pair counts when one side is a trigger, the other is a collider that is not
//     part of the same rigid body, and at least one side moves: it belongs to a
//     Rigidbody (kinematic ones too) or is a CharacterController. Static scenery
//     touching a static trigger volume never reports.
//   - Two triggers report only when one of them belongs to a Rigidbody.
//   - Both sides are told, "other" being the other collider: the behaviours on each
//     collider's object, and on its rigid body's object when that is another one.
//     Disabled behaviours are told too (they may enable themselves); behaviours on
//     inactive or dying objects are not.
//   - Enter: after the physics step in which the volumes first overlap, including
//     a collider enabled or activated inside a volume.
//   - Leave: after the step in which they stop overlapping, or in which either
//     collider was disabled or its object deactivated (a collider switched off and
//     on again within one frame gets a leave and a fresh enter).
//   - Destruction sends no leave: there is no collider left to name as "other"
//     (a destroyed visitor's volume hears nothing; deactivate it first if it must).
//   - Pairs are delivered in a fixed order (colliders by creation), the trigger's
//     side first, leaves before enters; every call goes through Engine::Invoke.
class Collider : public Behaviour, private TransformListener {
public:
    Collider();
    ~Collider() override;

    glm::vec3 center{0.0f};  // in the object's local space
    bool isTrigger = false;

private:
    friend class PhysicsWorld;
    // Raised by the world when a step found nothing to push, with the fields it saw then; lowered
    // by any change of the transform and by the world's own changes. A step passes over a settled
    // collider whose fields still match. Kept beside the fields: for the many colliders that stand
    // still, that check is all a step reads.
    bool settled_ = false;
    bool settledTrigger_ = false;
    glm::vec3 settledCenter_{0.0f};

public:
    // The rigid body this collider belongs to (its object's or the nearest
    // ancestor's), none when static or not in the world.
    Ref<Rigidbody> attachedRigidbody() const;
    // In the physics world right now (enabled, active, with valid sizes).
    bool inWorld() const;
    // Unique for the life of the process; orders trigger pairs deterministically.
    std::uint64_t id() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;
    static void describe(Fields& f);  // center, isTrigger

    // ---- physics world bookkeeping ----
    // Bullet shape for the current fields at the given world scale, or null
    // after logging why (bad sizes).
    virtual std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const = 0;
    // The numbers that decide the shape; a change rebuilds it.
    struct ShapeKey {
        float a = 0, b = 0, c = 0;
        int d = 0;
        bool operator==(const ShapeKey&) const = default;
    };
    virtual ShapeKey shapeKey() const = 0;
    virtual bool IsCharacterMover() const { return false; }
    ColliderBinding& binding() const { return *binding_; }
    PhysicsWorld* world() const { return world_; }
    void SetWorld(PhysicsWorld* world) { world_ = world; }

protected:
    // Logs "<what> of <type> on '<path>' ...": the common wording for bad sizes.
    void LogBadSize(const std::string& what) const;

private:
    void TransformChanged(Transform&) override { settled_ = false; }
    bool StillSettled() const {
        return settled_ && isTrigger == settledTrigger_ && center == settledCenter_ && shapeKey() == settledKey_;
    }

    ShapeKey settledKey_;
    std::unique_ptr<ColliderBinding> binding_;
    PhysicsWorld* world_ = nullptr;
    std::uint64_t id_;
};

}  // namespace engine
