/*
 * Turns a box collider's size and the object's scale into a Bullet box, or logs the bad size and
 * returns null.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>
#include <fmt/format.h>

#include "engine/Fields.h"
#include "engine/physics/BulletGlue.h"

namespace engine {

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const glm::vec3& scale) const {
    if (!PositiveFinite(size.x) || !PositiveFinite(size.y) || !PositiveFinite(size.z)) {
        LogBadSize(fmt::format("size ({}, {}, {})", size.x, size.y, size.z));
        return nullptr;
    }
    // Bullet wants half extents. abs makes a mirrored scale harmless: size 2 under scale -3 gives
    // 3.
    const glm::vec3 half = 0.5f * size * glm::abs(scale);
    // Catches a zero scale or an overflow.
    if (!PositiveFinite(half.x) || !PositiveFinite(half.y) || !PositiveFinite(half.z)) {
        LogBadSize(fmt::format("scaled size ({}, {}, {})", 2 * half.x, 2 * half.y, 2 * half.z));
        return nullptr;
    }
    return std::make_unique<btBoxShape>(ToBt(half));
}

void BoxCollider::describe(Fields& f) {
    Collider::describe(f);
    f.field("size", &BoxCollider::size);
}

}  // namespace engine
