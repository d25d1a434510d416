#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box of `size` (full edge lengths, in local units) around `center`.
class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};

    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    static void describe(Fields& f);  // the collider's fields and size

    ShapeKey shapeKey() const override { return {size.x, size.y, size.z, 0}; }
};

}  // namespace engine
