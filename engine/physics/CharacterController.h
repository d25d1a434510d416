#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// What a Move touched, as bit flags.
enum CollisionFlags : int {
    CollisionNone = 0,
    CollisionSides = 1,
    CollisionAbove = 2,
    CollisionBelow = 4,
};

// The character capsule mover: an upright capsule (world +Y, whatever the object's
// rotation) that Move() carries through the world by Bullet sweeps, sliding along
// walls, climbing steps up to stepOffset and slopes up to slopeLimit. It is a
// collider too: trigger volumes see it, rays hit it, falling bodies land on it; like
// the mover of common engines it is stopped by rigid bodies and does not shove them.
// Colliders on its own object and below it (a carried item, a hooked trolley) are
// not in its way.
//
// Gravity: Move(delta) goes exactly where it is told unless useGravity is set;
// then each Move also falls under the world's gravity, with a fall speed that
// builds up while airborne and resets on landing. SimpleMove always falls.
// isGrounded is true when the last Move touched ground below, so a mover that is
// never moved down (no gravity, no downward delta) does not report ground.
class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;       // full height including both caps
    float slopeLimit = 45.0f;  // steepest walkable slope, degrees
    float stepOffset = 0.3f;   // highest step climbed without jumping
    float skinWidth = 0.02f;   // gap kept to surfaces
    bool useGravity = false;   // Move adds the fall under gravity (see above)

    // Moves by `delta` (world units); returns CollisionFlags of what it touched.
    int Move(const glm::vec3& delta);
    // Moves at `speed` (units per second, the vertical part ignored) for this
    // frame's deltaTime and falls under gravity; returns isGrounded.
    bool SimpleMove(const glm::vec3& speed);

    bool isGrounded() const { return (lastFlags_ & CollisionBelow) != 0; }
    int collisionFlags() const { return lastFlags_; }
    // Actual motion of the last Move, per second of that frame.
    glm::vec3 velocity() const { return velocity_; }
    float fallSpeed() const { return fallSpeed_; }
    // After a teleport: forget the fall speed and the last contacts.
    void ResetMotion();

    // The collider's fields, the sizes and limits above, and read-only isGrounded and velocity.
    static void describe(Fields& f);

    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    ShapeKey shapeKey() const override { return {radius, height, 0, 0}; }
    bool IsCharacterMover() const override { return true; }

    void OnDisable() override;

private:
    int MoveBy(const glm::vec3& delta);

    int lastFlags_ = CollisionNone;
    glm::vec3 velocity_{0.0f};
    float fallSpeed_ = 0.0f;
    bool warnedInactive_ = false;
};

}  // namespace engine
