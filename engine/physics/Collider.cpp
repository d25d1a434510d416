#include "engine/physics/Collider.h"

#include <atomic>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextColliderId{1};
}

Collider::Collider() : binding_(std::make_unique<ColliderBinding>()), id_(g_nextColliderId++) {
    receivesUpdates_ = false;
}

Collider::~Collider() {
    // Normally OnDisable has taken it out already; objects freed without callbacks
    // (made during a scene unload) must not leave a pointer behind in the world.
    if (world_) world_->Forget(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(gameObject().scene().engine()).Register(*this); }

void Collider::OnDisable() {
    if (world_) world_->Unregister(*this);
}

Ref<Rigidbody> Collider::attachedRigidbody() const { return Ref<Rigidbody>(binding_->owner); }

bool Collider::inWorld() const { return world_ && (binding_->object != nullptr || binding_->member >= 0); }

void Collider::LogBadSize(const std::string& what) const {
    Log::Errorf("{} on '{}' has an invalid {}: sizes must be positive; it takes no part in physics until mended",
                TypeName(), gameObject().Path(), what);
}

void Collider::describe(Fields& f) {
    f.field("center", &Collider::center);
    f.field("isTrigger", &Collider::isTrigger);
}

}  // namespace engine
