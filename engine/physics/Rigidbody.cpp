/*
 * Keeps one object's settings for the simulation and passes velocities and forces on to its Bullet
 * body. Enabling registers the component with the engine's PhysicsWorld. Both world_ and the body
 * in the binding may be null, so each use of them is guarded. Velocities are also stored in the
 * binding as pending values, which the getters return while there is no body. Moves go through the
 * transform instead, and the world picks them up at its next step.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Velocity with the frozen axes of `c` taken out (linear or angular bits).
glm::vec3 Masked(const glm::vec3& v, RigidbodyConstraints c, bool angular) {
    // The flag bits run in axis order from 2 (linear) or 16 (angular), so shifting the base by the
    // axis index finds the right one. With FreezePositionY (4), 2 << 1 matches, and (3, 5, 1)
    // becomes (3, 0, 1).
    const int base = angular ? 16 : 2;
    glm::vec3 out = v;
    for (int axis = 0; axis < 3; ++axis)
        if (static_cast<int>(c) & (base << axis)) out[axis] = 0.0f;
    return out;
}

bool CheckFinite(const Rigidbody& rb, const glm::vec3& v, const char* what) {
    if (Finite(v)) return true;
    Log::Errorf("{} of Rigidbody on '{}' is not a finite vector ({}, {}, {}); ignored", what, rb.gameObject().Path(),
                v.x, v.y, v.z);
    return false;
}
}  // namespace

Rigidbody::Rigidbody() : binding_(std::make_unique<RigidbodyBinding>()) { receivesUpdates_ = false; }

Rigidbody::~Rigidbody() {
    // Forget rather than Unregister, since the transform may already be gone when a component is
    // freed without OnDisable.
    if (world_) world_->Forget(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(gameObject().scene().engine()).Register(*this); }

void Rigidbody::OnDisable() {
    if (world_) world_->Unregister(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    if (world_) world_->ApplySettings(*this);
    // The getters return pending values unmasked, so frozen axes have to be cleared here as well.
    binding_->pendingVelocity = Masked(binding_->pendingVelocity, c, false);
    binding_->pendingAngular = Masked(binding_->pendingAngular, c, true);
}

glm::vec3 Rigidbody::velocity() const {
    if (binding_->body) return Masked(ToGlm(binding_->body->getLinearVelocity()), constraints_, false);
    return binding_->pendingVelocity;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (!CheckFinite(*this, v, "Velocity")) return;
    const glm::vec3 m = Masked(v, constraints_, false);
    // Stored even when a body exists. For a kinematic body this is the only effect, as Bullet's
    // velocity is left alone.
    binding_->pendingVelocity = m;
    if (binding_->body && !isKinematic) {
        binding_->body->setLinearVelocity(ToBt(m));
        // Setting a velocity does not wake a sleeping Bullet body, so it is activated explicitly.
        binding_->body->activate(true);
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (binding_->body) return Masked(ToGlm(binding_->body->getAngularVelocity()), constraints_, true);
    return binding_->pendingAngular;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!CheckFinite(*this, w, "Angular velocity")) return;
    const glm::vec3 m = Masked(w, constraints_, true);
    binding_->pendingAngular = m;
    if (binding_->body && !isKinematic) {
        binding_->body->setAngularVelocity(ToBt(m));
        binding_->body->activate(true);
    }
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!CheckFinite(*this, force, "Force")) return;
    if (world_) world_->RefreshSettings(*this);  // a mass set a moment ago counts
    btRigidBody* body = binding_->body.get();
    if (!body || isKinematic || !binding_->inWorld) return;  // as in common engines: nothing to push
    // Bullet keeps the inverse mass. An inverse of 0.5 gives m = 2, so an Acceleration of 3 is
    // applied as a force of 6.
    const float m = 1.0f / body->getInvMass();
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            body->applyCentralForce(ToBt(force * m));
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            // Writing the velocity directly bypasses Bullet's linear factor, so frozen axes are
            // masked out by hand.
            body->setLinearVelocity(body->getLinearVelocity() + ToBt(Masked(force, constraints_, false)));
            break;
    }
    body->activate(true);
}

void Rigidbody::MovePosition(const glm::vec3& position) {
    if (!CheckFinite(*this, position, "MovePosition target")) return;
    transform().SetPosition(position);  // the next step follows (kinematic) or teleports (dynamic)
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    // A quaternion of nearly zero length describes no rotation and cannot be normalised.
    if (!Finite(rotation) || glm::length(rotation) < 1e-6f) {
        Log::Errorf("MoveRotation of Rigidbody on '{}' got an invalid rotation; ignored", gameObject().Path());
        return;
    }
    transform().SetRotation(rotation);
}

bool Rigidbody::IsSleeping() const { return binding_->body && binding_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    if (binding_->body) binding_->body->activate(true);
}

void Rigidbody::describe(Fields& f) {
    f.field("mass", &Rigidbody::mass);
    f.field("drag", &Rigidbody::drag);
    f.field("angularDrag", &Rigidbody::angularDrag);
    f.field("useGravity", &Rigidbody::useGravity);
    f.field("isKinematic", &Rigidbody::isKinematic);
    f.field("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints);
    f.field("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity);
    f.field("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::SetAngularVelocity);
}

}  // namespace engine
