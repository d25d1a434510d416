#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Ref.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace engine {

class Collider;
class Rigidbody;
class CharacterController;
struct RaycastHit;
struct BulletParts;

// The Bullet world behind colliders, rigid bodies, character movers and ray casts.
// Each fixed step: transforms of static colliders, triggers, character movers and
// kinematic bodies go to Bullet (and a dynamic body whose transform a script moved
// is teleported), Bullet steps, dynamic bodies write their pose back to their
// transforms, then trigger enters and leaves are delivered (rules in Collider.h).
class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's physics world, added when the engine has none yet.
    static PhysicsWorld& Of(Engine& engine);
    static PhysicsWorld& Get() { return Of(Engine::Get()); }
    // The running engine's world if there is one; never adds.
    static PhysicsWorld* Find();

    void FixedStep(float dt) override;
    void SceneUnloaded(Scene& scene) override;

    glm::vec3 gravity() const { return gravity_; }
    void SetGravity(const glm::vec3& g);

    // Closest hit along the ray within maxDistance on the layers of layerMask;
    // trigger volumes only when queryTriggers. Bad input is logged and misses.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance, int layerMask,
                 bool queryTriggers);

    // Moves an object (and its rigid body or character mover) at once; a rigid body
    // also loses its velocity. False (logged) for a position that is not finite.
    bool Teleport(GameObject& object, const glm::vec3& position);

    // ---- bookkeeping for the components ----
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    // For components freed without OnDisable (made during a scene unload): out of
    // Bullet without touching their (possibly already freed) transforms.
    void Forget(Collider& collider);
    void Forget(Rigidbody& body);
    // Brings colliders registered this frame up to date (before a query or a move).
    void PrepareQuery() { SyncFresh(); }
    // Pushes a character mover's capsule to Bullet after it moved.
    void PlaceCharacter(CharacterController& mover);
    // Applies the constraints now.
    void ApplySettings(Rigidbody& body);
    // Applies changed fields now rather than at the next step (before a force, before a move).
    void RefreshSettings(Rigidbody& body);
    void Refresh(Collider& collider);
    btDiscreteDynamicsWorld& bullet();
    // The collider a Bullet object (and compound child index, -1 if none) stands for.
    Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;

    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t bodyCount() const { return bodies_.size(); }
    std::size_t triggerPairCount() const { return pairs_.size(); }

    struct GhostPairs;  // Bullet's pair callback (BulletGlue types only)

private:
    struct Pair {
        std::uint64_t idA, idB;  // idA < idB
        Ref<Collider> a, b;
        std::uint32_t genA, genB;
        bool operator<(const Pair& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
    };
    // An overlap found in this step (colliders alive throughout the search).
    struct Touch {
        std::uint64_t idA, idB;
        Collider* a;
        Collider* b;
        bool operator<(const Touch& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
        bool operator<(const Pair& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
        bool operator>(const Pair& o) const { return idA != o.idA ? idA > o.idA : idB > o.idB; }
    };
    void SyncCollider(Collider& c);
    void SyncFresh();
    void SyncBody(Rigidbody& rb);
    void WriteBack(Rigidbody& rb);
    void Attach(Collider& c);
    void Detach(Collider& c);
    void AddOwnObject(Collider& c);
    void RemoveOwnObject(Collider& c);
    void RemoveFromList(Collider& c);
    void StopListening(Collider& c);
    void NoteOverlaps(Collider& c, bool overlapping);
    void RebuildCompound(Rigidbody& rb);
    void ConfigureBody(Rigidbody& rb);
    Rigidbody* ResolveOwner(const Collider& c) const;
    void Reassign(Collider& c);
    void UpdateTriggers();
    void CollectOverlaps(Collider& trigger, std::vector<Touch>& out);
    bool PairCounts(const Collider& a, const Collider& b) const;
    void Deliver(const Pair& pair, bool enter);

    std::unique_ptr<BulletParts> bt_;
    std::vector<Collider*> colliders_;
    // Colliders whose trigger volume in Bullet overlaps something, in no particular order (the overlaps
    // found are sorted before anything is delivered). Kept by GhostPairs as Bullet pairs them.
    std::vector<Collider*> triggers_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Pair> pairs_;  // sorted
    // Registered since the last step: queries look at them first, so a collider made
    // and set up by code this frame is already where its fields say.
    std::vector<Ref<Collider>> fresh_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
};

}  // namespace engine
