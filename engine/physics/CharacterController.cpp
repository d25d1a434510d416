/*
 * Moves an upright capsule through the physics world by sweeping it, without simulating it as a
 * body. Move and SimpleMove turn their input and the accumulated fall speed into one displacement,
 * and MoveBy carries it out: push out of overlaps, go up, go across (stepping over low obstacles),
 * go down, then write the object's position. The three Bullet callbacks at the top decide what
 * counts as an obstacle for the sweeps, the overlap test and the ground ray. The contact flags
 * MoveBy collects are returned to its caller, kept in lastFlags_, and used to stop the fall.
 */
#include "engine/physics/CharacterController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Upper bound on the surfaces one slide can deflect from; motion still left after the last pass is
// dropped.
constexpr int kSlideIterations = 4;
// Each pass resolves just the deepest overlap, so a capsule stuck in several things needs more
// than one.
constexpr int kRecoverIterations = 4;

bool InHierarchy(const Collider& c, const Transform& root) { return c.transform().IsChildOf(root); }

// Closest surface in the way of the swept capsule. Skips trigger volumes, the
// mover's own object and everything below it, and surfaces it is leaving anyway.
struct SweepFilter : btCollisionWorld::ClosestConvexResultCallback {
    // The two points must differ, because their difference is normalized; the sweep lambda in
    // MoveBy returns early for tiny distances before building this.
    SweepFilter(const btVector3& from, const btVector3& to, const PhysicsWorld& w, const CharacterController& m)
        : ClosestConvexResultCallback(from, to), world(w), mover(m), direction((to - from).normalized()) {}

    // Replaces Bullet's group and mask test. A collider's own object can be judged here, but a
    // rigid body may have many colliders, so its children are checked in addSingleResult, once the
    // child hit is known.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == mover.binding().object.get()) return false;
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        const auto* tag = static_cast<const BodyTag*>(o->getUserPointer());
        if (!tag) return false;
        if (tag->collider) return !InHierarchy(*tag->collider, mover.transform());
        return tag->body && tag->body != mover.binding().owner;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning the current closest fraction leaves the result as it was, so the hit is
        // ignored. A capsule gliding over a flat floor has a dot product of 0 with the floor's
        // normal, and without this test the floor would block it.
        if (n.dot(direction) > -1e-4f) return m_closestHitFraction;  // moving away from it or along it
        // For a compound shape Bullet passes the child's index in m_triangleIndex.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world.ColliderOf(r.m_hitCollisionObject, child);
        if (c && InHierarchy(*c, mover.transform())) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const PhysicsWorld& world;
    const CharacterController& mover;
    btVector3 direction;
};

// Deepest penetration of the capsule into something solid (not its own hierarchy).
struct PenetrationProbe : btCollisionWorld::ContactResultCallback {
    PenetrationProbe(const PhysicsWorld& w, const CharacterController& m) : world(w), mover(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        const auto* tag = static_cast<const BodyTag*>(o->getUserPointer());
        if (!tag) return false;
        if (tag->collider) return !InHierarchy(*tag->collider, mover.transform());
        return tag->body && tag->body != mover.binding().owner;
    }
    // The outcome is left in `deepest` and `push`; Bullet does not use the return value. The mover
    // can be either object of the pair, so the other one's child index and the normal's sign
    // depend on the order.
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const bool selfFirst = w0->getCollisionObject() == mover.binding().object.get();
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = world.ColliderOf(other, selfFirst ? index1 : index0);
        if (c && InHierarchy(*c, mover.transform())) return 0;
        // Bullet's distance is negative for overlap. As `deepest` starts at 0, surfaces that are
        // merely close do not count.
        const float depth = -cp.getDistance();
        if (depth > deepest) {
            deepest = depth;
            // The normal points from the second object to the first: out of the other one when we come first.
            push = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
    const PhysicsWorld& world;
    const CharacterController& mover;
    float deepest = 0.0f;
    btVector3 push{0, 0, 0};
};

// First solid surface straight below, for judging where a step lands.
struct GroundProbe : btCollisionWorld::ClosestRayResultCallback {
    GroundProbe(const btVector3& from, const btVector3& to, const PhysicsWorld& w, const CharacterController& m)
        : ClosestRayResultCallback(from, to), world(w), mover(m) {}
    // The ray starts at the capsule's centre, so the mover's own object has to be left out or it
    // could be taken for ground.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == mover.binding().object.get()) return false;
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        const auto* tag = static_cast<const BodyTag*>(o->getUserPointer());
        if (!tag) return false;
        if (tag->collider) return !InHierarchy(*tag->collider, mover.transform());
        return tag->body && tag->body != mover.binding().owner;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world.ColliderOf(r.m_collisionObject, child);
        if (c && InHierarchy(*c, mover.transform())) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld& world;
    const CharacterController& mover;
};

// Result of one capsule sweep. `fraction` refers to the whole swept length, skin included; the
// defaults mean that nothing was in the way.
struct Sweep {
    bool hit = false;
    float fraction = 1.0f;
    glm::vec3 normal{0.0f};
};

}  // namespace

std::unique_ptr<btCollisionShape> CharacterController::CreateShape(const glm::vec3& scale) const {
    if (!PositiveFinite(radius) || !PositiveFinite(height)) {
        LogBadSize(fmt::format("radius {} and height {}", radius, height));
        return nullptr;
    }
    // The axis is fixed to Y. ScaledCapsule already keeps the straight part from going below zero,
    // so the check after it tests that part just for being finite.
    const CapsuleSize c = ScaledCapsule(radius, height, 1, scale);
    if (!PositiveFinite(c.radius) || !std::isfinite(c.cylinder)) {
        LogBadSize(fmt::format("scaled radius {}", c.radius));
        return nullptr;
    }
    return std::make_unique<btCapsuleShape>(c.radius, c.cylinder);
}

// Clearing warnedInactive_ allows one new warning for moves tried during this disabled spell.
void CharacterController::OnDisable() {
    Collider::OnDisable();
    lastFlags_ = CollisionNone;
    velocity_ = glm::vec3(0.0f);
    warnedInactive_ = false;
}

// Forgets the accumulated fall, so the next move under gravity starts from rest instead of
// carrying on at the old speed.
void CharacterController::ResetMotion() {
    fallSpeed_ = 0.0f;
    lastFlags_ = CollisionNone;
    velocity_ = glm::vec3(0.0f);
}

// `delta` is a distance, not a speed; gravity's share is added on top. With gravity -10 and dt
// 0.1, the first call falls 0.1 and the second 0.2. Each call adds a full dt of gravity, so two
// calls in one frame advance the fall twice.
int CharacterController::Move(const glm::vec3& delta) {
    if (!Finite(delta)) {
        Log::Errorf("CharacterController.Move on '{}' got ({}, {}, {}), which is not finite; not moved",
                    gameObject().Path(), delta.x, delta.y, delta.z);
        return CollisionNone;
    }
    glm::vec3 motion = delta;
    const float dt = Time::deltaTime;
    if (useGravity && world()) {
        fallSpeed_ += world()->gravity().y * dt;
        motion.y += fallSpeed_ * dt;
    }
    const int flags = MoveBy(motion);
    if (useGravity) {
        // Just the speed directed into the surface is cleared. Without this the fall speed would
        // keep growing while standing, and walking off a ledge would begin at that speed.
        if ((flags & CollisionBelow) && fallSpeed_ < 0.0f) fallSpeed_ = 0.0f;
        if ((flags & CollisionAbove) && fallSpeed_ > 0.0f) fallSpeed_ = 0.0f;
    }
    return flags;
}

// `speed` is in units per second and its y is ignored: height comes from the fall speed alone,
// whatever useGravity says.
bool CharacterController::SimpleMove(const glm::vec3& speed) {
    if (!Finite(speed)) {
        Log::Errorf("CharacterController.SimpleMove on '{}' got ({}, {}, {}), which is not finite; not moved",
                    gameObject().Path(), speed.x, speed.y, speed.z);
        return isGrounded();
    }
    const float dt = Time::deltaTime;
    if (world()) fallSpeed_ += world()->gravity().y * dt;
    const int flags = MoveBy(glm::vec3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
    if ((flags & CollisionBelow) && fallSpeed_ < 0.0f) fallSpeed_ = 0.0f;
    return isGrounded();
}

int CharacterController::MoveBy(const glm::vec3& delta) {
    PhysicsWorld* w = world();
    ColliderBinding& b = binding();
    if (w) {
        // Both calls come before the binding is tested; `b` is a reference, so the checks below
        // see the refreshed shape and object.
        w->PrepareQuery();
        w->Refresh(*this);  // a capsule resized a moment ago moves with its new size
    }
    if (!w || !b.object || !b.shape) {
        if (!warnedInactive_)
            Log::Warningf("CharacterController.Move on '{}' ignored: the mover is disabled, inactive or has a bad size",
                          gameObject().Path());
        warnedInactive_ = true;
        return CollisionNone;
    }
    Transform& t = transform();
    const glm::vec3 objectStart = t.position();
    const glm::quat rot = t.rotation();
    if (!Finite(objectStart) || !Finite(rot)) {
        Log::Errorf("CharacterController on '{}' has a position that is not finite; not moved", gameObject().Path());
        return CollisionNone;
    }
    btDiscreteDynamicsWorld& bw = w->bullet();
    auto* capsule = static_cast<btConvexShape*>(b.shape.get());
    // The centre offset turns with the object, but the sweeps use an identity rotation, so the
    // capsule itself stays upright. keyScale is the scale the shape was made for.
    const glm::vec3 start = objectStart + rot * (b.keyScale * center);  // capsule centre
    const float skin = std::isfinite(skinWidth) ? std::clamp(skinWidth, 0.0f, 1.0f) : 0.0f;
    const float limit = std::isfinite(slopeLimit) ? std::clamp(slopeLimit, 0.0f, 90.0f) : 45.0f;
    // A surface is walkable when its normal's y reaches this value. A limit of 45 degrees gives
    // about 0.707, so a 60 degree slope (0.5) is too steep; the small margin admits slopes exactly
    // at the limit.
    const float minWalkableY = std::cos(glm::radians(limit)) - 1e-4f;
    const float step = std::isfinite(stepOffset) ? std::max(0.0f, stepOffset) : 0.0f;

    auto sweep = [&](const glm::vec3& from, const glm::vec3& to) {
        Sweep s;
        const btVector3 f = ToBt(from), e = ToBt(to);
        if ((e - f).length2() < 1e-14f) return s;
        SweepFilter filter(f, e, *w, *this);
        bw.convexSweepTest(capsule, btTransform(btQuaternion::getIdentity(), f),
                           btTransform(btQuaternion::getIdentity(), e), filter);
        if (filter.hasHit()) {
            s.hit = true;
            s.fraction = filter.m_closestHitFraction;
            s.normal = glm::normalize(ToGlm(filter.m_hitNormalWorld));
        }
        return s;
    };
    // Coarser than the walkable test: an 80 degree slope has a normal y of about 0.17 and still
    // counts as below, though it may be too steep to stand on.
    auto classify = [](const glm::vec3& n) {
        if (n.y > 0.1f) return int(CollisionBelow);
        if (n.y < -0.1f) return int(CollisionAbove);
        return int(CollisionSides);
    };
    // Collide and slide: move until something is in the way, then go on along it.
    // Horizontal moves treat steep surfaces as walls; a downward move stops on walkable ground.
    auto slide = [&](glm::vec3 pos, const glm::vec3& motion, bool vertical, int& flags) {
        glm::vec3 remaining = motion;
        for (int i = 0; i < kSlideIterations; ++i) {
            const float len = glm::length(remaining);
            if (len < 1e-6f) break;
            const glm::vec3 dir = remaining / len;
            // Looks further than the motion by the skin width, so the capsule can stop that far
            // before a surface.
            const Sweep s = sweep(pos, pos + dir * (len + skin));
            if (!s.hit) {
                pos += remaining;
                break;
            }
            // With len 1, skin 0.08 and a hit at fraction 0.5, the capsule travels 0.54 - 0.08 =
            // 0.46. A surface already nearer than the skin gives 0, not a step back.
            const float travel = std::clamp(s.fraction * (len + skin) - skin, 0.0f, len);
            pos += dir * travel;
            flags |= classify(s.normal);
            const bool walkable = s.normal.y >= minWalkableY;
            remaining = dir * (len - travel);
            // Otherwise gravity would make a standing character creep down gentle slopes.
            if (vertical && remaining.y < 0.0f && walkable) break;
            glm::vec3 n = s.normal;
            if (!vertical && !walkable && n.y > 0.0f) {
                // Flattening the normal turns a steep slope into an upright wall, so walking
                // against it cannot lift the capsule. A normal that is almost vertical has no
                // usable flat part and is kept.
                n.y = 0.0f;
                n = glm::dot(n, n) > 1e-8f ? glm::normalize(n) : s.normal;
            }
            // Removes the part that points into the surface: (1, 0, 0) against the normal (-0.6,
            // 0, 0.8) becomes (0.64, 0, 0.48).
            remaining -= n * glm::dot(remaining, n);
            // Stops once the deflected motion no longer advances the original one, which avoids
            // bouncing back and forth in corners.
            if (glm::dot(remaining, motion) <= 0.0f) break;
        }
        return pos;
    };

    // Walkable ground under the capsule's centre within `reach` below its bottom.
    const float halfHeight = static_cast<const btCapsuleShape*>(capsule)->getHalfHeight() +
                             static_cast<const btCapsuleShape*>(capsule)->getRadius();
    auto groundBelow = [&](const glm::vec3& centre, float reach) {
        const btVector3 from = ToBt(centre);
        const btVector3 to = ToBt(centre - glm::vec3(0.0f, halfHeight + reach, 0.0f));
        GroundProbe probe(from, to, *w, *this);
        bw.rayTest(from, to, probe);
        return probe.hasHit() && probe.m_hitNormalWorld.normalized().y() >= minWalkableY;
    };

    // Out of anything the capsule was put into (a teleport, a bigger capsule).
    glm::vec3 pos = start;
    btCollisionObject* self = b.object.get();
    for (int i = 0; i < kRecoverIterations; ++i) {
        // contactTest takes the pose from the object itself, so it has to be moved to the current
        // position before each test.
        self->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
        PenetrationProbe probe(*w, *this);
        bw.contactTest(self, probe);
        if (probe.deepest <= 1e-4f) break;
        // The extra 1e-4 leaves a small gap, so the next pass does not find the same contact
        // again.
        pos += ToGlm(probe.push) * (probe.deepest + 1e-4f);
    }

    int flags = CollisionNone;
    // Rising comes before the horizontal part, so a jump can clear an edge within the same move.
    if (delta.y > 0.0f) pos = slide(pos, glm::vec3(0.0f, delta.y, 0.0f), true, flags);

    const glm::vec3 horizontal(delta.x, 0.0f, delta.z);
    if (glm::dot(horizontal, horizontal) > 1e-12f) {
        int flatFlags = CollisionNone;
        const glm::vec3 flat = slide(pos, horizontal, false, flatFlags);
        glm::vec3 chosen = flat;
        int chosenFlags = flatFlags;
        // Distance gained along the wanted direction, times the wanted length. For a motion of 2
        // that got 1 far, this is 2 against a `wanted` of 4, or half the way.
        auto progress = [&](const glm::vec3& p) {
            return glm::dot(glm::vec3(p.x - pos.x, 0, p.z - pos.z), horizontal);
        };
        const float wanted = glm::dot(horizontal, horizontal);
        if (step > 0.0f && isGrounded() && progress(flat) < 0.99f * wanted) {
            // Blocked on the ground: try over it (up, across, back down), keeping that only
            // if it got further and there is walkable ground under the capsule afterwards.
            int ignored = CollisionNone;
            // A ceiling may cut the climb short; touching it is not reported, since this is just a
            // trial.
            const glm::vec3 raised = slide(pos, glm::vec3(0.0f, step, 0.0f), true, ignored);
            int stepFlags = CollisionNone;
            const glm::vec3 across = slide(raised, horizontal, false, stepFlags);
            int downFlags = CollisionNone;
            const float climbed = raised.y - pos.y;
            // Goes down by the height really climbed plus the skin: after a climb of 0.2 with skin
            // 0.05 it searches 0.25 down. Finding nothing there leaves downFlags without
            // CollisionBelow, and the step is rejected.
            const glm::vec3 landed = slide(across, glm::vec3(0.0f, -climbed - skin, 0.0f), true, downFlags);
            if ((downFlags & CollisionBelow) && progress(landed) > progress(flat) + 1e-4f &&
                groundBelow(landed, step + 2.0f * skin)) {
                chosen = landed;
                // These replace the flags of the blocked flat attempt, so the edge stepped over is
                // not reported as a side hit by that attempt.
                chosenFlags = (stepFlags & ~CollisionBelow) | downFlags;
            }
        }
        pos = chosen;
        flags |= chosenFlags;
    }

    // Falling comes last and starts from where the horizontal part ended, so the ground found is
    // that of the new place.
    if (delta.y < 0.0f) pos = slide(pos, glm::vec3(0.0f, delta.y, 0.0f), true, flags);

    // Measured between capsule centres and then added to the object's position, so the centre
    // offset cancels out. It includes any push out of an overlap.
    const glm::vec3 moved = pos - start;
    t.SetPosition(objectStart + moved);
    w->PlaceCharacter(*this);
    const float dt = Time::deltaTime;
    // The speed really achieved, not the one asked for: walking straight into a wall gives about
    // zero. Under a dt of 0 it is zero instead of a division by zero.
    velocity_ = dt > 0.0f ? moved / dt : glm::vec3(0.0f);
    lastFlags_ = flags;
    return flags;
}

void CharacterController::describe(Fields& f) {
    Collider::describe(f);
    f.field("radius", &CharacterController::radius);
    f.field("height", &CharacterController::height);
    f.field("slopeLimit", &CharacterController::slopeLimit);
    f.field("stepOffset", &CharacterController::stepOffset);
    f.field("skinWidth", &CharacterController::skinWidth);
    f.field("useGravity", &CharacterController::useGravity);
    // These two are results of moving rather than settings, hence read-only.
    f.readOnly("isGrounded", &CharacterController::isGrounded);
    f.readOnly("velocity", &CharacterController::velocity);
}

}  // namespace engine
