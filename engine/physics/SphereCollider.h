#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere of `radius` around `center`; scaled by the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    static void describe(Fields& f);  // the collider's fields and radius

    ShapeKey shapeKey() const override { return {radius, 0, 0, 0}; }
};

}  // namespace engine
