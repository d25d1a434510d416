/*
 * Keeps a behaviour's callbacks in step with its state. SetEnabled ends in SyncState, which
 * compares what should be on with what was last announced and calls Awake, OnEnable or OnDisable
 * to close the gap. Those callbacks may change the state again, so flags are set before a callback
 * and read afresh after it.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {

Component::~Component() {
    if (gameObject_) Life()->lastName = gameObject_->name;
}

const std::string& Component::GetName() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(const std::string& t) const { return gameObject_->CompareTag(t); }

const std::string& Component::TypeName() const {
    // Worked out on the first call and then kept; typeid on *this gives the derived type.
    if (typeName_.empty()) typeName_ = DemangledTypeName(typeid(*this));
    return typeName_;
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    SyncState();
}

void Behaviour::SyncState() {
    if (destroyed_) return;
    GameObject& go = gameObject();
    Engine& engine = go.scene().engine();
    auto live = [&] { return go.scene().live() && go.activeInHierarchy(); };

    if (live() && !awoken_) {
        awoken_ = true;
        Engine::Invoke(*this, "Awake", [&] { Awake(); });
        if (destroyed_) return;
    }
    // Read again here, because Awake may have disabled or deactivated this behaviour.
    const bool on = live() && enabled_ && !pendingDestroy;
    if (on && !enableNotified_) {
        enableNotified_ = true;
        Engine::Invoke(*this, "OnEnable", [&] { OnEnable(); });
        if (!enableNotified_ || destroyed_) return;  // OnEnable turned it off again
        if (!started_) engine.QueueStart(*this);
        if (receivesUpdates_) engine.RegisterUpdate(*this);
    } else if (!on && enableNotified_) {
        // Cleared before OnDisable runs, so a nested SyncState from inside it does not announce
        // the same change twice.
        enableNotified_ = false;
        engine.UnregisterUpdate(*this);
        Engine::Invoke(*this, "OnDisable", [&] { OnDisable(); });
    }
    // Sequences end with their object's deactivation (not with a disabled component).
    if (awoken_ && !go.activeInHierarchy()) StopAllSequences();
}

SequenceHandle Behaviour::StartSequence(Sequence sequence) {
    return gameObject().scene().engine().StartSequence(*this, std::move(sequence));
}

void Behaviour::StopSequence(const SequenceHandle& handle) {
    if (handle && !handle->done) handle->stopped = true;
}

void Behaviour::StopAllSequences() { ++sequenceEpoch_; }

}  // namespace engine
