#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/BulletGlue.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

int MaskOf(int group) {
    switch (group) {
        case GroupStatic:
            return GroupDynamic | GroupTrigger;
        case GroupKinematic:
            return GroupDynamic | GroupTrigger;
        default:
            return GroupStatic | GroupDynamic | GroupKinematic | GroupTrigger;
    }
}

const BodyTag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<const BodyTag*>(o->getUserPointer()) : nullptr;
}

// Pairs the broadphase keeps: the groups' own masks, then nothing between parts of one
// body or object, and trigger pairs only where something can move.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const BodyTag* t0 = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const BodyTag* t1 = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!t0 || !t1) return true;
        if (t0->ownerKey == t1->ownerKey) return false;
        const bool trigger = (p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & GroupTrigger;
        return !trigger || t0->moving || t1->moving;
    }
};

bool SamePose(const glm::vec3& p0, const glm::quat& r0, const glm::vec3& p1, const glm::quat& r1) {
    return p0 == p1 && r0 == r1;
}

// World pose of a collider's own Bullet object: the object's pose with the scaled
// centre as offset; a character mover's capsule stays upright.
btTransform ColliderPose(const Collider& c, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& scale) {
    const glm::vec3 offset = rot * (scale * c.center);
    if (c.IsCharacterMover()) return btTransform(btQuaternion::getIdentity(), ToBt(pos + offset));
    return btTransform(ToBt(rot), ToBt(pos + offset));
}

// Rough volume of a shape, to weight the centre of mass.
float VolumeOf(const btCollisionShape& shape) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 d = hi - lo;
    return std::max(1e-6f, d.x() * d.y() * d.z());
}

float DampingOf(float drag) { return std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f); }

btVector3 LinearFactor(RigidbodyConstraints c) {
    return {HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}
btVector3 AngularFactor(RigidbodyConstraints c) {
    return {HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

// Closest ray hit honouring the layer mask per collider (children of one body may
// sit on different layers) and, unless asked, passing through trigger volumes.
struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
    RayFilter(const btVector3& from, const btVector3& to, const PhysicsWorld& w, int mask, bool triggers)
        : ClosestRayResultCallback(from, to), world(w), layerMask(mask), queryTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!TagOf(o)) return false;
        return queryTriggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world.ColliderOf(r.m_collisionObject, child);
        if (!c || !(layerMask & Physics::LayerBit(c->gameObject().layer()))) return m_closestHitFraction;
        hit = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld& world;
    int layerMask;
    bool queryTriggers;
    Collider* hit = nullptr;
};

// A trigger volume overlaps what its shape meets in this step. Bullet keeps contact points from earlier
// steps and drops one only once it lies outside along its normal, so a point made as a visitor came in
// would still read as deep inside after it walked out the far side, until the boxes around the two shapes
// parted. Trigger pairs have no contact response, so nothing else reads those points. A pair Bullet will not
// test this step (both sides asleep) keeps what it had.
void TriggerNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const bool trigger = (pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) & GroupTrigger;
    if (trigger && pair.m_algorithm &&
        dispatcher.needsCollision(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                                  static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject))) {
        thread_local btManifoldArray manifolds;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

// Bullet's own bookkeeping of what each trigger volume overlaps, telling the world when a volume gains
// its first or loses its last overlap: a step then reads only volumes that overlap something.
struct PhysicsWorld::GhostPairs : btGhostPairCallback {
    explicit GhostPairs(PhysicsWorld& w) : world(w) {}
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
        btBroadphasePair* pair = btGhostPairCallback::addOverlappingPair(p0, p1);
        Note(p0);
        Note(p1);
        return pair;
    }
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* dispatcher) override {
        void* result = btGhostPairCallback::removeOverlappingPair(p0, p1, dispatcher);
        Note(p0);
        Note(p1);
        return result;
    }
    void Note(btBroadphaseProxy* proxy) {
        auto* ghost = btGhostObject::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
        const BodyTag* tag = ghost ? TagOf(ghost) : nullptr;
        if (tag && tag->collider) world.NoteOverlaps(*tag->collider, ghost->getNumOverlappingObjects() > 0);
    }
    PhysicsWorld& world;
};

namespace {
// Bullet re-fits the box of every awake object at the start of a step, walking every object in the world
// to find them. Only dynamic bodies (moved by the solver) and character movers (moved in their own sweeps)
// can have moved since they were last fitted: the world re-fits every other object itself whenever it
// moves one, kinematic bodies included (their zero mass makes them static to Bullet, so they are not in
// its list of non-static bodies). So only those two kinds are re-fitted here, awake ones in the world's
// own order, as Bullet would.
class StepWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void AddMover(btCollisionObject* mover) { movers_.push_back(mover); }
    void RemoveMover(btCollisionObject* mover) { std::erase(movers_, mover); }

    void updateAabbs() override {
        refit_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive()) refit_.push_back(m_nonStaticRigidBodies[i]);
        for (btCollisionObject* mover : movers_)
            if (mover->isActive()) refit_.push_back(mover);
        std::sort(refit_.begin(), refit_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        for (btCollisionObject* o : refit_) updateSingleAabb(o);
    }

private:
    std::vector<btCollisionObject*> movers_;
    std::vector<btCollisionObject*> refit_;  // scratch
};
}  // namespace

struct BulletParts {
    explicit BulletParts(PhysicsWorld& w) : ghostPairs(w) {}
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    PhysicsWorld::GhostPairs ghostPairs;
    PairFilter filter;
    btSequentialImpulseConstraintSolver solver;
    StepWorld world{&dispatcher, &broadphase, &solver, &config};
    btManifoldArray manifolds;

    void Setup() {
        // Ghost objects learn their overlaps from the broadphase through this callback.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        dispatcher.setNearCallback(TriggerNearCallback);
        // Static colliders are refreshed one by one when they move.
        world.setForceUpdateAllAabbs(false);
        // Six solver passes, as the common engines default to; Bullet's ten buy stacking accuracy the game does not
        // need.
        world.getSolverInfo().m_numIterations = 6;
        // A moving box is re-fitted into the broadphase tree only once it leaves a box stretched by its own half
        // size ahead of it: a walker then re-fits every few steps instead of every other one. The narrowphase
        // still decides every contact and trigger overlap.
        broadphase.setVelocityPrediction(1.0f);
    }
};

PhysicsWorld::PhysicsWorld() : bt_(std::make_unique<BulletParts>(*this)) {
    bt_->Setup();
    bt_->world.setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    // Components outliving the world (not in the engine's usual order) must not point at it.
    for (Rigidbody* rb : bodies_) {
        RigidbodyBinding& b = rb->binding();
        if (b.inWorld) bt_->world.removeRigidBody(b.body.get());
        b.inWorld = false;
        b.body.reset();
        b.compound.reset();
        for (Collider* m : b.members) m->binding().member = -1;
        b.members.clear();
        b.slot = -1;
        rb->SetWorld(nullptr);
    }
    for (Collider* c : colliders_) {
        ColliderBinding& b = c->binding();
        StopListening(*c);
        if (b.object) bt_->world.removeCollisionObject(b.object.get());
        b.object.reset();
        b.triggerSlot = -1;
        b.shape.reset();
        b.shapeTried = false;
        b.owner = nullptr;
        b.member = -1;
        b.slot = -1;
        c->SetWorld(nullptr);
    }
    colliders_.clear();
    triggers_.clear();
    bodies_.clear();
}

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    if (auto* w = engine.GetSystem<PhysicsWorld>()) return *w;
    return engine.AddSystem(std::make_unique<PhysicsWorld>());
}

PhysicsWorld* PhysicsWorld::Find() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetSystem<PhysicsWorld>() : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return bt_->world; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    if (!Finite(g)) {
        Log::Errorf("Gravity ({}, {}, {}) is not finite; kept ({}, {}, {})", g.x, g.y, g.z, gravity_.x, gravity_.y,
                    gravity_.z);
        return;
    }
    gravity_ = g;
    bt_->world.setGravity(ToBt(g));
    for (Rigidbody* rb : bodies_) {
        RigidbodyBinding& b = rb->binding();
        if (!b.body) continue;
        b.body->setGravity(b.useGravity ? ToBt(g) : btVector3(0, 0, 0));
        b.body->activate(true);
    }
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) const {
    const BodyTag* tag = TagOf(object);
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    if (!tag->body) return nullptr;
    const auto& members = tag->body->binding().members;
    if (childIndex >= 0 && childIndex < static_cast<int>(members.size()))
        return members[static_cast<size_t>(childIndex)];
    return members.size() == 1 ? members.front() : nullptr;
}

// ---- colliders ----

Rigidbody* PhysicsWorld::ResolveOwner(const Collider& c) const {
    for (const GameObject* o = &c.gameObject(); o; o = o->ParentObject())
        for (const Ref<Rigidbody>& rb : o->GetComponents<Rigidbody>())
            if (Rigidbody* r = rb.TryGet(); r && r->world() == this) return r;
    return nullptr;
}

void PhysicsWorld::Register(Collider& c) {
    if (c.world()) return;
    c.SetWorld(this);
    ColliderBinding& b = c.binding();
    b.slot = static_cast<int>(colliders_.size());
    colliders_.push_back(&c);
    ++b.generation;
    b.poseKnown = false;
    b.poseErrorLogged = false;
    b.resolvedParent = c.transform().parent();
    b.owner = ResolveOwner(c);
    c.settled_ = false;
    b.listened = Ref<Transform>(c.transform());
    c.transform().AddListener(c);
    Attach(c);
    fresh_.emplace_back(c);
}

void PhysicsWorld::SyncFresh() {
    if (fresh_.empty()) return;
    std::vector<Ref<Collider>> fresh;
    fresh.swap(fresh_);
    for (const Ref<Collider>& ref : fresh)
        if (Collider* c = ref.TryGet(); c && c->world() == this) SyncCollider(*c);
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c.world() != this) return;
    ColliderBinding& b = c.binding();
    Detach(c);
    b.shape.reset();
    b.shapeTried = false;
    b.owner = nullptr;
    RemoveFromList(c);
}

void PhysicsWorld::RemoveFromList(Collider& c) {
    ColliderBinding& b = c.binding();
    const int slot = b.slot;
    if (slot >= 0 && slot < static_cast<int>(colliders_.size()) && colliders_[static_cast<size_t>(slot)] == &c) {
        colliders_[static_cast<size_t>(slot)] = colliders_.back();
        colliders_[static_cast<size_t>(slot)]->binding().slot = slot;
        colliders_.pop_back();
    }
    b.slot = -1;
    StopListening(c);
    c.SetWorld(nullptr);
}

void PhysicsWorld::StopListening(Collider& c) {
    ColliderBinding& b = c.binding();
    // The transform goes first when its object is freed without callbacks: then there is nobody to tell.
    if (Transform* t = b.listened.TryGet()) t->RemoveListener(c);
    b.listened.Reset();
    c.settled_ = false;
}

void PhysicsWorld::Forget(Collider& c) {
    if (c.world() != this) return;
    ColliderBinding& b = c.binding();
    if (b.object) RemoveOwnObject(c);
    if (b.member >= 0 && b.owner) {
        // Rebuild the owner's compound from the children's current placements.
        RigidbodyBinding& rb = b.owner->binding();
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(rb.members.size()));
        std::vector<Collider*> kept;
        for (Collider* m : rb.members) {
            if (m == &c) continue;
            compound->addChildShape(rb.compound->getChildTransform(m->binding().member), m->binding().shape.get());
            m->binding().member = static_cast<int>(kept.size());
            kept.push_back(m);
        }
        rb.members = std::move(kept);
        rb.direct = false;
        if (rb.inWorld) bt_->world.removeRigidBody(rb.body.get());
        rb.body->setCollisionShape(compound.get());
        rb.compound = std::move(compound);
        if (rb.inWorld) {
            const int group = rb.isKinematic ? GroupKinematic : GroupDynamic;
            bt_->world.addRigidBody(rb.body.get(), group, MaskOf(group));
        }
    }
    b.member = -1;
    b.shape.reset();
    b.shapeTried = false;
    b.owner = nullptr;
    RemoveFromList(c);
}

// Puts the collider into Bullet as its fields and owner say: a child of the owner's
// compound, or an object of its own. Bad sizes (logged by CreateShape) or a pose
// that is not finite keep it out until they are mended.
void PhysicsWorld::Attach(Collider& c) {
    ColliderBinding& b = c.binding();
    c.settled_ = false;
    const glm::vec3 scale = c.transform().lossyScale();
    const Collider::ShapeKey key = c.shapeKey();
    if (!b.shapeTried || key != b.key || scale != b.keyScale) {
        b.shape = c.CreateShape(scale);
        b.key = key;
        b.keyScale = scale;
        b.shapeTried = true;
    }
    b.wasTrigger = c.isTrigger;
    b.lastCenter = c.center;
    if (!b.shape) return;
    if (b.owner && !c.isTrigger && !c.IsCharacterMover()) {
        RigidbodyBinding& rb = b.owner->binding();
        b.member = static_cast<int>(rb.members.size());
        rb.members.push_back(&c);
        RebuildCompound(*b.owner);
        return;
    }
    AddOwnObject(c);
}

void PhysicsWorld::Detach(Collider& c) {
    ColliderBinding& b = c.binding();
    c.settled_ = false;
    if (b.object) RemoveOwnObject(c);
    if (b.member >= 0 && b.owner) {
        auto& members = b.owner->binding().members;
        members.erase(std::remove(members.begin(), members.end(), &c), members.end());
        b.member = -1;
        RebuildCompound(*b.owner);
    }
    b.member = -1;
}

void PhysicsWorld::AddOwnObject(Collider& c) {
    ColliderBinding& b = c.binding();
    c.settled_ = false;
    const Transform& t = c.transform();
    const glm::vec3 pos = t.position();
    const glm::quat rot = t.rotation();
    if (!Finite(pos) || !Finite(rot)) {
        if (!b.poseErrorLogged)
            Log::Errorf("{} on '{}' has a position or rotation that is not finite; kept out of physics until it is",
                        c.TypeName(), c.gameObject().Path());
        b.poseErrorLogged = true;
        return;
    }
    b.poseErrorLogged = false;
    int group = GroupStatic;
    if (c.isTrigger) {
        b.object = std::make_unique<btGhostObject>();
        b.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        b.object->setActivationState(ACTIVE_TAG);  // awake for its first step (see SyncCollider)
        group = GroupTrigger;
    } else if (c.IsCharacterMover()) {
        b.object = std::make_unique<btCollisionObject>();
        b.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        b.object->setActivationState(DISABLE_DEACTIVATION);
        group = GroupKinematic;
    } else {
        b.object = std::make_unique<btCollisionObject>();
        b.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        b.object->setActivationState(ISLAND_SLEEPING);
    }
    b.tag =
        BodyTag{&c, nullptr, b.owner ? static_cast<const void*>(b.owner) : static_cast<const void*>(&c.gameObject()),
                b.owner != nullptr || c.IsCharacterMover()};
    b.object->setUserPointer(&b.tag);
    b.object->setCollisionShape(b.shape.get());
    b.object->setWorldTransform(ColliderPose(c, pos, rot, b.keyScale));
    bt_->world.addCollisionObject(b.object.get(), group, MaskOf(group));
    if (c.IsCharacterMover()) bt_->world.AddMover(b.object.get());
    b.lastPos = pos;
    b.lastRot = rot;
    b.poseKnown = true;
}

void PhysicsWorld::RemoveOwnObject(Collider& c) {
    ColliderBinding& b = c.binding();
    c.settled_ = false;
    bt_->world.RemoveMover(b.object.get());
    bt_->world.removeCollisionObject(b.object.get());
    NoteOverlaps(c, false);  // its pairs went with it; this only makes sure
    b.object.reset();
}

void PhysicsWorld::NoteOverlaps(Collider& c, bool overlapping) {
    ColliderBinding& b = c.binding();
    const int slot = b.triggerSlot;
    const bool listed =
        slot >= 0 && slot < static_cast<int>(triggers_.size()) && triggers_[static_cast<size_t>(slot)] == &c;
    if (overlapping && !listed) {
        b.triggerSlot = static_cast<int>(triggers_.size());
        triggers_.push_back(&c);
    } else if (!overlapping && listed) {
        triggers_[static_cast<size_t>(slot)] = triggers_.back();
        triggers_[static_cast<size_t>(slot)]->binding().triggerSlot = slot;
        triggers_.pop_back();
        b.triggerSlot = -1;
    }
}

void PhysicsWorld::Reassign(Collider& c) {
    ColliderBinding& b = c.binding();
    Rigidbody* owner = ResolveOwner(c);
    if (owner == b.owner) return;
    Detach(c);
    b.owner = owner;
    Attach(c);
}

void PhysicsWorld::SyncCollider(Collider& c) {
    ColliderBinding& b = c.binding();
    const Transform& t = c.transform();
    // Most colliders stand still: with the same fields and a transform that did not change since
    // its pose last matched, there is nothing to push (what the full path below would find too).
    if (b.poseVersionKnown && t.worldVersion() == b.poseVersion && !b.dirty && b.member < 0 && b.object &&
        b.shape && b.poseKnown && t.parent() == b.resolvedParent && c.isTrigger == b.wasTrigger &&
        c.center == b.lastCenter && c.shapeKey() == b.key) {
        if (c.isTrigger && b.object->getActivationState() == ACTIVE_TAG) b.object->forceActivationState(ISLAND_SLEEPING);
        // Until its transform or a field changes, or the world changes it, the next step would find
        // the same: it may pass over it.
        c.settled_ = true;
        c.settledTrigger_ = c.isTrigger;
        c.settledCenter_ = c.center;
        c.settledKey_ = b.key;
        return;
    }
    c.settled_ = false;
    b.poseVersionKnown = false;
    if (b.dirty) {
        b.dirty = false;
        if (b.object) RemoveOwnObject(c);
        b.owner = ResolveOwner(c);
        Attach(c);
    }
    if (t.parent() != b.resolvedParent) {
        b.resolvedParent = t.parent();
        Reassign(c);
    }
    const glm::vec3 scale = t.lossyScale();
    if (c.isTrigger != b.wasTrigger || c.shapeKey() != b.key || scale != b.keyScale) {
        Detach(c);
        Attach(c);
        return;
    }
    if (!b.shape) return;  // inert: bad sizes
    if (b.member >= 0) {
        // A child of the owner's compound: follow changes of its place in the body.
        RigidbodyBinding& rb = b.owner->binding();
        btTransform rel;
        if (&c.gameObject() == &b.owner->gameObject()) {
            if (c.center == b.lastCenter) return;
            rel = btTransform(btQuaternion::getIdentity(), ToBt(scale * c.center - rb.centerOfMass));
        } else {
            const Transform& bodyT = b.owner->transform();
            const btTransform bodyPose = ToBt(bodyT.position(), bodyT.rotation());
            const btTransform pose = ColliderPose(c, t.position(), t.rotation(), scale);
            if (!Finite(ToGlm(pose.getOrigin()))) return;
            rel = btTransform(btQuaternion::getIdentity(), ToBt(-rb.centerOfMass)) * bodyPose.inverse() * pose;
        }
        b.lastCenter = c.center;
        const btTransform& now = rb.compound->getChildTransform(b.member);
        if ((now.getOrigin() - rel.getOrigin()).length2() > 1e-10f ||
            std::abs(now.getRotation().dot(rel.getRotation())) < 1.0f - 1e-6f) {
            if (rb.direct) {
                RebuildCompound(*b.owner);  // the centre of mass moves with it
                return;
            }
            rb.compound->updateChildTransform(b.member, rel);
            if (rb.inWorld) bt_->world.updateSingleAabb(rb.body.get());
        }
        return;
    }
    if (!b.object) {
        AddOwnObject(c);  // waiting for a finite pose
        return;
    }
    const glm::vec3 pos = t.position();
    const glm::quat rot = t.rotation();
    if (b.poseKnown && SamePose(pos, rot, b.lastPos, b.lastRot) && c.center == b.lastCenter) {
        // A volume that stands still sleeps: Bullet then skips it against sleeping bodies,
        // whose overlap cannot have changed, and keeps the manifolds it had.
        if (c.isTrigger && b.object->getActivationState() == ACTIVE_TAG)
            b.object->forceActivationState(ISLAND_SLEEPING);
        b.poseVersion = t.worldVersion();
        b.poseVersionKnown = true;
        return;
    }
    if (!Finite(pos) || !Finite(rot)) {
        if (!b.poseErrorLogged)
            Log::Errorf("{} on '{}' has a position or rotation that is not finite; it stays where it was", c.TypeName(),
                        c.gameObject().Path());
        b.poseErrorLogged = true;
        return;
    }
    b.poseErrorLogged = false;
    b.object->setWorldTransform(ColliderPose(c, pos, rot, scale));
    bt_->world.updateSingleAabb(b.object.get());
    if (c.isTrigger) b.object->forceActivationState(ACTIVE_TAG);
    b.lastPos = pos;
    b.lastRot = rot;
    b.lastCenter = c.center;
    b.poseKnown = true;
    b.poseVersion = t.worldVersion();
    b.poseVersionKnown = true;
}

void PhysicsWorld::PlaceCharacter(CharacterController& mover) {
    ColliderBinding& b = mover.binding();
    if (mover.world() != this || !b.object) return;
    mover.settled_ = false;
    const Transform& t = mover.transform();
    const glm::vec3 pos = t.position();
    const glm::quat rot = t.rotation();
    if (!Finite(pos) || !Finite(rot)) return;
    b.object->setWorldTransform(ColliderPose(mover, pos, rot, b.keyScale));
    bt_->world.updateSingleAabb(b.object.get());
    b.lastPos = pos;
    b.lastRot = rot;
    b.lastCenter = mover.center;
    b.poseKnown = true;
}

// ---- rigid bodies ----

void PhysicsWorld::Register(Rigidbody& rb) {
    if (rb.world()) return;
    rb.SetWorld(this);
    RigidbodyBinding& b = rb.binding();
    b.slot = static_cast<int>(bodies_.size());
    bodies_.push_back(&rb);
    b.compound = std::make_unique<btCompoundShape>(false, 1);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.tag = BodyTag{nullptr, &rb, &rb, true};
    b.body->setUserPointer(&b.tag);
    b.configured = false;
    b.poseKnown = false;
    b.poseErrorLogged = false;
    b.inWorld = false;
    // Colliders below that now belong to this body (nearer than any owner they had).
    for (const Ref<Collider>& ref : rb.gameObject().GetComponentsInChildren<Collider>(false))
        if (Collider* c = ref.TryGet(); c && c->world() == this) Reassign(*c);
    if (!b.inWorld) RebuildCompound(rb);
    if (b.inWorld && !rb.isKinematic) {
        b.body->setLinearVelocity(ToBt(b.pendingVelocity));
        b.body->setAngularVelocity(ToBt(b.pendingAngular));
    }
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
    if (rb.world() != this) return;
    RigidbodyBinding& b = rb.binding();
    if (b.body) {
        b.pendingVelocity = ToGlm(b.body->getLinearVelocity());
        b.pendingAngular = ToGlm(b.body->getAngularVelocity());
    }
    if (b.inWorld) bt_->world.removeRigidBody(b.body.get());
    b.inWorld = false;
    const int slot = b.slot;
    if (slot >= 0 && slot < static_cast<int>(bodies_.size()) && bodies_[static_cast<size_t>(slot)] == &rb) {
        bodies_[static_cast<size_t>(slot)] = bodies_.back();
        bodies_[static_cast<size_t>(slot)]->binding().slot = slot;
        bodies_.pop_back();
    }
    b.slot = -1;
    rb.SetWorld(nullptr);  // from here on ResolveOwner passes over it
    for (Collider* m : b.members) m->binding().member = -1;
    b.members.clear();
    // Its colliders go back to static (or to a rigid body further up).
    std::vector<Collider*> orphans;
    for (Collider* c : colliders_)
        if (c->binding().owner == &rb) orphans.push_back(c);
    for (Collider* c : orphans) {
        ColliderBinding& cb = c->binding();
        if (cb.object) RemoveOwnObject(*c);
        cb.owner = ResolveOwner(*c);
        Attach(*c);
    }
    b.body.reset();
    b.compound.reset();
}

void PhysicsWorld::Forget(Rigidbody& rb) {
    if (rb.world() != this) return;
    RigidbodyBinding& b = rb.binding();
    if (b.inWorld) bt_->world.removeRigidBody(b.body.get());
    b.inWorld = false;
    const int slot = b.slot;
    if (slot >= 0 && slot < static_cast<int>(bodies_.size()) && bodies_[static_cast<size_t>(slot)] == &rb) {
        bodies_[static_cast<size_t>(slot)] = bodies_.back();
        bodies_[static_cast<size_t>(slot)]->binding().slot = slot;
        bodies_.pop_back();
    }
    b.slot = -1;
    rb.SetWorld(nullptr);
    for (Collider* c : colliders_) {
        ColliderBinding& cb = c->binding();
        if (cb.owner != &rb) continue;
        cb.owner = nullptr;
        cb.member = -1;
        cb.dirty = true;  // re-attached (as static or to another body) at the next step
        c->settled_ = false;
    }
    b.members.clear();
    b.body.reset();
    b.compound.reset();
}

// Makes a fresh compound of the members (children relative to the centre of mass)
// and puts the body back into the world with it.
void PhysicsWorld::RebuildCompound(Rigidbody& rb) {
    RigidbodyBinding& b = rb.binding();
    if (!b.body) return;
    if (b.inWorld) bt_->world.removeRigidBody(b.body.get());
    b.inWorld = false;

    const Transform& bt = rb.transform();
    const glm::vec3 bodyPos = bt.position();
    const glm::quat bodyRot = bt.rotation();
    if (!Finite(bodyPos) || !Finite(bodyRot)) {
        if (!b.poseErrorLogged)
            Log::Errorf(
                "Rigidbody on '{}' has a position or rotation that is not finite; kept out of physics until it is",
                rb.gameObject().Path());
        b.poseErrorLogged = true;
        return;
    }
    const btTransform bodyInv = ToBt(bodyPos, bodyRot).inverse();
    std::vector<btTransform> rel;
    rel.reserve(b.members.size());
    glm::vec3 com(0.0f);
    float total = 0.0f;
    for (Collider* m : b.members) {
        const Transform& mt = m->transform();
        btTransform r;
        if (&m->gameObject() == &rb.gameObject())
            r = btTransform(btQuaternion::getIdentity(), ToBt(m->binding().keyScale * m->center));
        else
            r = bodyInv * ColliderPose(*m, mt.position(), mt.rotation(), m->binding().keyScale);
        if (!Finite(ToGlm(r.getOrigin()))) r = btTransform::getIdentity();
        const float w = VolumeOf(*m->binding().shape);
        com += w * ToGlm(r.getOrigin());
        total += w;
        rel.push_back(r);
    }
    if (total > 0.0f) com /= total;
    b.centerOfMass = com;

    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.members.size()));
    const btTransform shift(btQuaternion::getIdentity(), ToBt(-com));
    for (size_t i = 0; i < b.members.size(); ++i) {
        compound->addChildShape(shift * rel[i], b.members[i]->binding().shape.get());
        b.members[i]->binding().member = static_cast<int>(i);
    }
    // A lone collider at the centre of mass needs no compound around it (cheaper contacts).
    const btTransform& only = b.members.size() == 1 ? compound->getChildTransform(0) : btTransform::getIdentity();
    b.direct =
        b.members.size() == 1 && only.getOrigin().length2() < 1e-12f && std::abs(only.getRotation().w()) > 1.0f - 1e-6f;
    b.body->setCollisionShape(b.direct ? b.members.front()->binding().shape.get() : compound.get());
    b.compound = std::move(compound);

    b.configured = false;
    ConfigureBody(rb);
    const btTransform pose = ToBt(bodyPos, bodyRot) * btTransform(btQuaternion::getIdentity(), ToBt(com));
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.lastPos = bodyPos;
    b.lastRot = bodyRot;
    b.poseKnown = true;
    b.poseErrorLogged = false;
    const int group = rb.isKinematic ? GroupKinematic : GroupDynamic;
    bt_->world.addRigidBody(b.body.get(), group, MaskOf(group));
    b.inWorld = true;
    b.body->activate(true);
}

// Mass, damping, gravity, kinematic flag and constraints from the component's fields.
void PhysicsWorld::ConfigureBody(Rigidbody& rb) {
    RigidbodyBinding& b = rb.binding();
    btRigidBody& body = *b.body;
    float mass = rb.mass;
    if (!PositiveFinite(mass)) {
        if (!b.massErrorLogged)
            Log::Errorf("Rigidbody on '{}' has mass {}; a mass must be positive, 1 is used", rb.gameObject().Path(),
                        mass);
        b.massErrorLogged = true;
        mass = 1.0f;
    } else {
        b.massErrorLogged = false;
    }
    const float drag = std::isfinite(rb.drag) ? std::max(0.0f, rb.drag) : 0.0f;
    const float angularDrag = std::isfinite(rb.angularDrag) ? std::max(0.0f, rb.angularDrag) : 0.0f;

    int flags =
        body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        if (!b.members.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    body.setDamping(DampingOf(drag), DampingOf(angularDrag));
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.useGravity ? ToBt(gravity_) : btVector3(0, 0, 0));
    b.mass = rb.mass;  // the field as given, so a bad value is not reported again each step
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.useGravity = rb.useGravity;
    b.isKinematic = rb.isKinematic;
    b.configured = true;
    ApplySettings(rb);
}

void PhysicsWorld::ApplySettings(Rigidbody& rb) {
    RigidbodyBinding& b = rb.binding();
    if (!b.body) return;
    const RigidbodyConstraints c = rb.constraints();
    btRigidBody& body = *b.body;
    const btVector3 lin = LinearFactor(c);
    const btVector3 ang = AngularFactor(c);
    body.setLinearFactor(lin);
    body.setAngularFactor(ang);
    body.setLinearVelocity(body.getLinearVelocity() * lin);
    body.setAngularVelocity(body.getAngularVelocity() * ang);
}

void PhysicsWorld::RefreshSettings(Rigidbody& rb) {
    RigidbodyBinding& b = rb.binding();
    if (!b.body) return;
    auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    const bool changed = !b.configured || !same(b.mass, rb.mass) || !same(b.drag, rb.drag) ||
                         !same(b.angularDrag, rb.angularDrag) || b.useGravity != rb.useGravity ||
                         b.isKinematic != rb.isKinematic;
    // Kinematic and dynamic bodies sit in different broadphase groups: go round the world again.
    if (changed || !b.inWorld) RebuildCompound(rb);
}

void PhysicsWorld::Refresh(Collider& c) {
    if (c.world() == this) SyncCollider(c);
}

void PhysicsWorld::SyncBody(Rigidbody& rb) {
    RigidbodyBinding& b = rb.binding();
    if (!b.body) return;
    RefreshSettings(rb);
    if (!b.inWorld) return;
    const Transform& t = rb.transform();
    const glm::vec3 pos = t.position();
    const glm::quat rot = t.rotation();
    if (!b.poseKnown || !SamePose(pos, rot, b.lastPos, b.lastRot)) {
        if (!Finite(pos) || !Finite(rot)) {
            if (!b.poseErrorLogged)
                Log::Errorf("Rigidbody on '{}' has a position or rotation that is not finite; it stays where it was",
                            rb.gameObject().Path());
            b.poseErrorLogged = true;
            return;
        }
        b.poseErrorLogged = false;
        const btTransform pose = ToBt(pos, rot) * btTransform(btQuaternion::getIdentity(), ToBt(b.centerOfMass));
        b.body->setWorldTransform(pose);
        if (!rb.isKinematic || !b.poseKnown) b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
        bt_->world.updateSingleAabb(b.body.get());
        b.lastPos = pos;
        b.lastRot = rot;
        b.poseKnown = true;
    }
    if (rb.constraints() != RigidbodyConstraints::None && !rb.isKinematic) {
        // A velocity set after freezing must not move a frozen axis either.
        b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
        b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
    }
}

void PhysicsWorld::WriteBack(Rigidbody& rb) {
    RigidbodyBinding& b = rb.binding();
    if (!b.inWorld || rb.isKinematic || !b.body->isActive()) return;
    const btTransform pose =
        b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b.centerOfMass));
    const glm::vec3 pos = ToGlm(pose.getOrigin());
    const glm::quat rot = ToGlm(pose.getRotation());
    if (!Finite(pos) || !Finite(rot)) return;
    Transform& t = rb.transform();
    t.SetPositionAndRotation(pos, rot);
    // Keep what the transform reads back, so only a script's move counts as a teleport.
    b.lastPos = t.position();
    b.lastRot = t.rotation();
}

bool PhysicsWorld::Teleport(GameObject& object, const glm::vec3& position) {
    if (!Finite(position)) {
        Log::Errorf("Teleport of '{}' to ({}, {}, {}) refused: not a finite position", object.Path(), position.x,
                    position.y, position.z);
        return false;
    }
    object.transform().SetPosition(position);
    for (const Ref<Rigidbody>& ref : object.GetComponents<Rigidbody>()) {
        Rigidbody* rb = ref.TryGet();
        if (!rb || rb->world() != this) continue;
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        SyncBody(*rb);
    }
    for (const Ref<CharacterController>& ref : object.GetComponents<CharacterController>()) {
        if (CharacterController* cc = ref.TryGet()) {
            cc->ResetMotion();
            PlaceCharacter(*cc);
        }
    }
    return true;
}

// ---- the step ----

void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    fresh_.clear();
    // In list order, as a full pass would: Bullet's broadphase depends on the order of updates.
    for (size_t i = 0; i < colliders_.size(); ++i)
        if (Collider& c = *colliders_[i]; !c.StillSettled()) SyncCollider(c);
    for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
    bt_->world.stepSimulation(dt, 0);
    for (Rigidbody* rb : bodies_) WriteBack(*rb);
    UpdateTriggers();
}

bool PhysicsWorld::PairCounts(const Collider& a, const Collider& b) const {
    const ColliderBinding& ba = a.binding();
    const ColliderBinding& bb = b.binding();
    if (ba.owner && ba.owner == bb.owner) return false;
    if (a.isTrigger && b.isTrigger) return ba.owner || bb.owner;
    return ba.owner || bb.owner || a.IsCharacterMover() || b.IsCharacterMover();
}

void PhysicsWorld::CollectOverlaps(Collider& trigger, std::vector<Touch>& out) {
    auto* ghost = static_cast<btGhostObject*>(trigger.binding().object.get());
    btOverlappingPairCache* cache = bt_->world.getPairCache();
    for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
        const btCollisionObject* other = ghost->getOverlappingObject(i);
        const BodyTag* tag = TagOf(other);
        if (!tag) continue;
        // The world's narrowphase already ran on this pair during the step: read its manifolds.
        btBroadphasePair* pair =
            cache->findPair(ghost->getBroadphaseHandle(), const_cast<btBroadphaseProxy*>(other->getBroadphaseHandle()));
        if (!pair || !pair->m_algorithm) continue;
        bt_->manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(bt_->manifolds);
        for (int m = 0; m < bt_->manifolds.size(); ++m) {
            const btPersistentManifold* manifold = bt_->manifolds[m];
            const bool ghostFirst = manifold->getBody0() == ghost;
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint& pt = manifold->getContactPoint(p);
                if (pt.getDistance() >= 0.0f) continue;
                Collider* c = ColliderOf(other, ghostFirst ? pt.m_index1 : pt.m_index0);
                if (!c || c == &trigger || !PairCounts(trigger, *c)) continue;
                const bool triggerFirst = trigger.id() < c->id();
                Collider& a = triggerFirst ? trigger : *c;
                Collider& b = triggerFirst ? *c : trigger;
                out.push_back({a.id(), b.id(), &a, &b});
                if (tag->collider) break;  // one point names a lone collider; compounds may touch with several
            }
        }
    }
}

void PhysicsWorld::UpdateTriggers() {
    std::vector<Touch> current;
    for (Collider* c : triggers_)
        if (c->isTrigger && c->binding().object && c->binding().wasTrigger) CollectOverlaps(*c, current);
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end(),
                              [](const Touch& x, const Touch& y) { return x.idA == y.idA && x.idB == y.idB; }),
                  current.end());
    if (current.empty() && pairs_.empty()) return;

    auto made = [](const Touch& t) {
        return Pair{
            t.idA, t.idB, Ref<Collider>(t.a), Ref<Collider>(t.b), t.a->binding().generation, t.b->binding().generation};
    };
    std::vector<Pair> next, leaves, enters;
    next.reserve(current.size());
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < current.size()) {
        if (j == current.size() || (i < pairs_.size() && current[j] > pairs_[i])) {
            leaves.push_back(std::move(pairs_[i++]));
        } else if (i == pairs_.size() || current[j] < pairs_[i]) {
            enters.push_back(made(current[j++]));
            next.push_back(enters.back());
        } else {
            // Still touching; but a collider switched off and on again in between met it afresh.
            const Touch& t = current[j];
            if (pairs_[i].genA != t.a->binding().generation || pairs_[i].genB != t.b->binding().generation) {
                leaves.push_back(std::move(pairs_[i]));
                enters.push_back(made(t));
                next.push_back(enters.back());
            } else {
                next.push_back(std::move(pairs_[i]));
            }
            ++i;
            ++j;
        }
    }
    pairs_ = std::move(next);
    for (const Pair& p : leaves) Deliver(p, false);
    for (const Pair& p : enters) Deliver(p, true);
}

namespace {
bool Receives(const Behaviour& b) {
    const GameObject& go = b.gameObject();
    return b.awoken() && !b.pendingDestroy && !go.pendingDestroy && go.activeInHierarchy();
}

// Tells the behaviours on `self`'s object (and its rigid body's object) about `other`.
void Tell(const Ref<Collider>& self, const Ref<Collider>& other, bool enter) {
    Collider* s = self.TryGet();
    if (!s) return;
    std::vector<Ref<GameObject>> objects{Ref<GameObject>(s->gameObject())};
    if (Rigidbody* rb = s->binding().owner; rb && &rb->gameObject() != &s->gameObject())
        objects.emplace_back(rb->gameObject());
    for (const Ref<GameObject>& objectRef : objects) {
        GameObject* object = objectRef.TryGet();
        if (!object) continue;
        std::vector<Ref<Behaviour>> receivers;
        for (const auto& comp : object->components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get())) receivers.emplace_back(b);
        for (const Ref<Behaviour>& ref : receivers) {
            Behaviour* b = ref.TryGet();
            Collider* o = other.TryGet();
            if (!o) return;
            if (!b || !Receives(*b)) continue;
            if (enter)
                Engine::Invoke(*b, "OnTriggerEnter", [b, o] { b->OnTriggerEnter(*o); });
            else
                Engine::Invoke(*b, "OnTriggerExit", [b, o] { b->OnTriggerExit(*o); });
        }
    }
}
}  // namespace

void PhysicsWorld::Deliver(const Pair& pair, bool enter) {
    Collider* a = pair.a.TryGet();
    Collider* b = pair.b.TryGet();
    if (!a || !b) return;  // destroyed: nobody left to name as "other"
    // The trigger's side hears first.
    if (a->isTrigger || !b->isTrigger) {
        Tell(pair.a, pair.b, enter);
        Tell(pair.b, pair.a, enter);
    } else {
        Tell(pair.b, pair.a, enter);
        Tell(pair.a, pair.b, enter);
    }
}

void PhysicsWorld::SceneUnloaded(Scene&) {
    // The scene's colliders left the world in their OnDisable; drop what still names them.
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const Pair& p) { return !p.a || !p.b; }),
                 pairs_.end());
    fresh_.erase(std::remove_if(fresh_.begin(), fresh_.end(), [](const Ref<Collider>& c) { return !c; }), fresh_.end());
}

// ---- queries ----

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask, bool queryTriggers) {
    hit = RaycastHit{};
    if (!Finite(origin) || !Finite(direction) || glm::dot(direction, direction) < 1e-12f || std::isnan(maxDistance)) {
        Log::Errorf("Raycast from ({}, {}, {}) along ({}, {}, {}) over {} is not a usable ray; nothing is hit",
                    origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, maxDistance);
        return false;
    }
    if (maxDistance <= 0.0f) return false;
    SyncFresh();
    // Bullet needs an end point: "infinite" is as far as float positions stay meaningful.
    const float length = std::min(maxDistance, 1.0e5f);
    const glm::vec3 dir = glm::normalize(direction);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    RayFilter filter(from, to, *this, layerMask, queryTriggers);
    bt_->world.rayTest(from, to, filter);
    if (!filter.hasHit() || !filter.hit) return false;
    hit.collider = Ref<Collider>(filter.hit);
    hit.point = ToGlm(filter.m_hitPointWorld);
    const glm::vec3 n = ToGlm(filter.m_hitNormalWorld);
    hit.normal = glm::dot(n, n) > 0.0f ? glm::normalize(n) : n;
    hit.distance = filter.m_closestHitFraction * length;
    return true;
}

}  // namespace engine
