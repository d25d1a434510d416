/*
 * Builds the Bullet sphere for a collider from its radius and the object's scale, or logs the bad
 * size and returns null.
 */
#include "engine/physics/SphereCollider.h"

#include <btBulletCollisionCommon.h>
#include <fmt/format.h>

#include "engine/Fields.h"
#include "engine/physics/BulletGlue.h"

namespace engine {

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(const glm::vec3& scale) const {
    // Mirrored axes count by size: radius 0.5 at scale (1, -3, 2) gives 1.5.
    const glm::vec3 s = glm::abs(scale);
    const float r = radius * std::max({s.x, s.y, s.z});
    if (!PositiveFinite(radius) || !PositiveFinite(r)) {
        LogBadSize(fmt::format("radius {}", PositiveFinite(radius) ? r : radius));
        return nullptr;
    }
    return std::make_unique<btSphereShape>(r);
}

void SphereCollider::describe(Fields& f) {
    Collider::describe(f);
    f.field("radius", &SphereCollider::radius);
}

}  // namespace engine
