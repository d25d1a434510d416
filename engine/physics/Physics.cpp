/*
 * Thin static front: ray queries and gravity go straight to the world from PhysicsWorld::Get(),
 * which checks their values, while a RaycastHit finds its body and transform through the collider
 * reference when asked.
 */
#include "engine/physics/Physics.h"

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Ref<Rigidbody> RaycastHit::rigidbody() const {
    // A hit can outlive its collider: TryGet then gives null and the result is an empty Ref. The
    // body is the collider's owner now, not at the time of the ray.
    Collider* c = collider.TryGet();
    return c ? c->attachedRigidbody() : Ref<Rigidbody>();
}

Ref<Transform> RaycastHit::transform() const {
    Collider* c = collider.TryGet();
    return c ? Ref<Transform>(c->transform()) : Ref<Transform>();
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool queryTriggers) {
    return PhysicsWorld::Get().Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggers);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, int layerMask,
                      bool queryTriggers) {
    RaycastHit ignored;
    return PhysicsWorld::Get().Raycast(origin, direction, ignored, maxDistance, layerMask, queryTriggers);
}

glm::vec3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::SetGravity(const glm::vec3& g) { PhysicsWorld::Get().SetGravity(g); }

}  // namespace engine
