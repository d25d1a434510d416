/*
 * Opens a door from its outside for tagged visitors, shows the room behind it and starts that
 * room's DoubleCheck countdown. OnTriggerEnter switches off this volume, the opposite trigger and
 * the solid collider; shutDoor nudges the visitor on the way and later restores all three.
 */
#include "doors/DoorOpenOutside.h"

#include "doors/DoubleCheck.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"

void DoorOpenOutside::describe(engine::Fields& f) {
    f.field("RoomItems", &DoorOpenOutside::RoomItems);
    f.field("Tags", &DoorOpenOutside::Tags);
    // What it found at start: the door's animation controller, its solid collider, the opposite trigger.
    f.readOnly<DoorOpenOutside>("animator", [](const DoorOpenOutside& d) { return d.parts_.animator; });
    f.readOnly<DoorOpenOutside>("solid", [](const DoorOpenOutside& d) { return d.parts_.solid; });
    f.readOnly<DoorOpenOutside>("opposite", [](const DoorOpenOutside& d) { return d.parts_.opposite; });
}

void DoorOpenOutside::Start() { parts_ = DoorParts::Find(gameObject(), false); }

// Switches only the collider, not the whole object. Without a box collider nothing happens.
void DoorOpenOutside::SetOwnVolumeEnabled(bool enabled) {
    if (auto box = GetComponent<engine::BoxCollider>()) box->SetEnabled(enabled);
}

void DoorOpenOutside::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject* parent = gameObject().ParentObject();
    // An object without a parent logs an empty name. The line is written for any visitor, before
    // the tags are compared.
    engine::Log::Info("Parent = " + (parent ? parent->name : std::string()));
    engine::GameObject& visitor = other.gameObject();
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        if (!visitor.CompareTag(tag)) continue;
        parts_.SetBool("openDoor", true);
        parts_.SetOppositeActive(false);
        SetOwnVolumeEnabled(false);
        if (engine::GameObject* room = RoomItems.TryGet()) {
            room->SetActive(true);
            if (auto t = room->transform().Find("DoubleCheck"))
                if (auto check = t->gameObject().GetComponent<DoubleCheck>()) {
                    // DoubleCheck disables itself when it finishes, so it has to be enabled again
                    // as well as set counting. Its time goes on from what was left.
                    check->SetEnabled(true);
                    check->count = true;
                }
        }
        StartSequence(shutDoor(engine::Ref<engine::GameObject>(visitor)));
        parts_.SetSolidEnabled(false);
    }
}

engine::Sequence DoorOpenOutside::shutDoor(engine::Ref<engine::GameObject> visitor) {
    co_await engine::Wait(2.0);
    // Comes two seconds after the opening, with the door still open. The visitor may be gone by
    // then, in which case a null pointer is passed.
    parts_.StepTowardsOpposite(visitor.TryGet());
    co_await engine::Wait(3.0);
    parts_.SetBool("openDoor", false);
    SetOwnVolumeEnabled(true);
    parts_.SetOppositeActive(true);
    parts_.SetSolidEnabled(true);
}
