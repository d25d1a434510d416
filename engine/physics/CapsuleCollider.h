#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule around `center`: `height` is the full length including both caps
// (a height below twice the radius makes it a sphere), `direction` the local axis
// it lies along (0 = X, 1 = Y, 2 = Z).
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    static void describe(Fields& f);  // the collider's fields and radius, height, direction

    ShapeKey shapeKey() const override { return {radius, height, 0, direction}; }
};

}  // namespace engine
