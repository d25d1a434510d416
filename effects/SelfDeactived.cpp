#include "effects/SelfDeactived.h"

#include "effects/PathParticlePointer.h"
#include "engine/kits/MiniMapMarker.h"

void SelfDeactived::describe(engine::Fields& f) {
    f.field("b_RemoveMaker", &SelfDeactived::b_RemoveMaker);
    f.field("m_Tag", &SelfDeactived::m_Tag);
}

void SelfDeactived::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag(m_Tag)) return;
    if (auto trail = gameObject().GetComponentInParent<PathParticlePointer>()) trail->PullTrigger();
    if (!b_RemoveMaker) {
        gameObject().SetActive(false);
        return;
    }
    if (auto marker = GetComponent<engine::MiniMapMarker>()) {
        marker->isActive = false;
        StartSequence(RemoveIt());
    }
}

// Deactivating its own object ends this sequence (sequences stop with their object),
// so the marker stays off the map through the shown flag cleared before it started.
engine::Sequence SelfDeactived::RemoveIt() {
    gameObject().SetActive(false);
    co_await engine::Wait(1.0);
    if (auto marker = GetComponent<engine::MiniMapMarker>()) marker->isActive = false;
    co_await engine::Wait(1.0);
    if (auto marker = GetComponent<engine::MiniMapMarker>()) marker->SetEnabled(false);
    co_await engine::Wait(1.0);
}
