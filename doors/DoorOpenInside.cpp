/*
 * Opens a door from its inside for tagged visitors and shuts it by a timed sequence.
 * OnTriggerEnter raises the animator bool, switches the opposite trigger and the solid collider
 * off and starts shutDoor, which undoes all three after the wait. Both work on the parts that
 * Start collects.
 */
#include "doors/DoorOpenInside.h"

#include "engine/Fields.h"
#include "engine/physics/Collider.h"

void DoorOpenInside::describe(engine::Fields& f) {
    f.field("RoomItems", &DoorOpenInside::RoomItems);
    f.field("Tags", &DoorOpenInside::Tags);
    f.field("doorOpened", &DoorOpenInside::doorOpened);
    // What it found at start: the door's animation controller, its solid collider, the opposite trigger.
    f.readOnly<DoorOpenInside>("animator", [](const DoorOpenInside& d) { return d.parts_.animator; });
    f.readOnly<DoorOpenInside>("solid", [](const DoorOpenInside& d) { return d.parts_.solid; });
    f.readOnly<DoorOpenInside>("opposite", [](const DoorOpenInside& d) { return d.parts_.opposite; });
}

void DoorOpenInside::Start() { parts_ = DoorParts::Find(gameObject(), true); }

void DoorOpenInside::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject& visitor = other.gameObject();
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        if (!visitor.CompareTag(tag)) continue;
        parts_.SetBool("inside", true);
        // The visitor is about to walk into the outside trigger, which would otherwise open the
        // door a second time for the same passage.
        parts_.SetOppositeActive(false);
        doorOpened = true;
        StartSequence(shutDoor());
        parts_.SetSolidEnabled(false);
    }
}

engine::Sequence DoorOpenInside::shutDoor() {
    co_await engine::Wait(5.0);
    parts_.SetBool("inside", false);
    parts_.SetOppositeActive(true);
    parts_.SetSolidEnabled(true);
    if (engine::GameObject* o = RoomItems.TryGet()) {
        o->SetActive(false);
        // Falls together with the room content; with RoomItems empty the flag stays set after the
        // door has shut.
        doorOpened = false;
    }
}
