/*
 * Builds a Bullet capsule along the chosen local axis from radius, height and scale, or logs the
 * bad values and returns null.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletCollisionCommon.h>
#include <fmt/format.h>

#include "engine/Fields.h"
#include "engine/physics/BulletGlue.h"

namespace engine {

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const glm::vec3& scale) const {
    if (direction < 0 || direction > 2) {
        LogBadSize(fmt::format("direction {} (0, 1 or 2 for X, Y, Z)", direction));
        return nullptr;
    }
    if (!PositiveFinite(radius) || !PositiveFinite(height)) {
        LogBadSize(fmt::format("radius {} and height {}", radius, height));
        return nullptr;
    }
    // With radius 0.5, height 2, direction 1 and scale (2, 3, 1), the radius becomes 0.5 * 2 = 1
    // and the straight part 2 * 3 - 2 * 1 = 4.
    const CapsuleSize c = ScaledCapsule(radius, height, direction, scale);
    // A straight part of zero is accepted and gives a sphere.
    if (!PositiveFinite(c.radius) || !(c.cylinder >= 0.0f) || !std::isfinite(c.cylinder)) {
        LogBadSize(fmt::format("scaled radius {} and height {}", c.radius, c.cylinder + 2 * c.radius));
        return nullptr;
    }
    switch (direction) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(c.radius, c.cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(c.radius, c.cylinder);
        // Direction 1: the range check above leaves no other value, and Bullet's plain capsule
        // lies along Y.
        default:
            return std::make_unique<btCapsuleShape>(c.radius, c.cylinder);
    }
}

void CapsuleCollider::describe(Fields& f) {
    Collider::describe(f);
    f.field("radius", &CapsuleCollider::radius);
    f.field("height", &CapsuleCollider::height);
    f.field("direction", &CapsuleCollider::direction);
}

}  // namespace engine
