#pragma once
#include <glm/glm.hpp>
#include <limits>

#include "engine/Ref.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// What a ray hit.
struct RaycastHit {
    Ref<Collider> collider;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;

    Ref<Rigidbody> rigidbody() const;
    Ref<Transform> transform() const;  // the hit collider's transform
};

// Queries and settings of the physics world of the running engine.
class Physics {
public:
    // Layer masks: bit N stands for GameObject layer N.
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr int AllLayers = ~0;
    static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);
    static constexpr int LayerBit(int layer) { return layer >= 0 && layer < 32 ? int(1u << layer) : 0; }

    // Closest collider along the ray (direction need not be unit length) within
    // maxDistance whose object's layer is in layerMask. Trigger volumes are passed
    // through unless queryTriggers. A ray starting inside a collider does not hit it.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers, bool queryTriggers = false);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers, bool queryTriggers = false);

    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
};

}  // namespace engine
