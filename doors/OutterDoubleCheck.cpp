/*
 * Runs a delayed switch-off that can be called back: SwitchOffRoom keeps the handle of the waiting
 * sequence in pending_, and a tagged visitor entering stops it through that handle.
 */
#include "doors/OutterDoubleCheck.h"

#include "engine/Fields.h"
#include "engine/physics/Collider.h"

void OutterDoubleCheck::describe(engine::Fields& f) {
    f.field("RoomItems", &OutterDoubleCheck::RoomItems);
    f.field("Tags", &OutterDoubleCheck::Tags);
    f.op("SwitchOffRoom", &OutterDoubleCheck::SwitchOffRoom);
}

void OutterDoubleCheck::SwitchOffRoom() { pending_ = StartSequence(DisableAllItems()); }

engine::Sequence OutterDoubleCheck::DisableAllItems() {
    co_await engine::Wait(6.0);
    if (engine::GameObject* o = RoomItems.TryGet()) o->SetActive(false);
}

void OutterDoubleCheck::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject& visitor = other.gameObject();
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        if (!visitor.CompareTag(tag)) continue;
        if (pending_) StopSequence(pending_);
        pending_.reset();
        // Covers a visitor who comes after the 6 s have run out, when the room is already off.
        if (engine::GameObject* o = RoomItems.TryGet(); o && !o->activeInHierarchy()) o->SetActive(true);
    }
}
