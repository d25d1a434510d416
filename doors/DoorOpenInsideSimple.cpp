/*
 * Opens a door from its inside for the "Player" tag and shuts it five seconds later.
 * OnTriggerEnter changes the animator bool, the opposite trigger and the solid collider, and
 * shutDoor restores them, both through the parts found in Start.
 */
#include "doors/DoorOpenInsideSimple.h"

#include "engine/Fields.h"
#include "engine/physics/Collider.h"

void DoorOpenInsideSimple::describe(engine::Fields& f) {
    f.field("RoomItems", &DoorOpenInsideSimple::RoomItems);
    // What it found at start: the door's animation controller, its solid collider, the opposite trigger.
    f.readOnly<DoorOpenInsideSimple>("animator", [](const DoorOpenInsideSimple& d) { return d.parts_.animator; });
    f.readOnly<DoorOpenInsideSimple>("solid", [](const DoorOpenInsideSimple& d) { return d.parts_.solid; });
    f.readOnly<DoorOpenInsideSimple>("opposite", [](const DoorOpenInsideSimple& d) { return d.parts_.opposite; });
}

void DoorOpenInsideSimple::Start() { parts_ = DoorParts::Find(gameObject(), true); }

void DoorOpenInsideSimple::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    parts_.SetBool("inside", true);
    // Kept off until shutDoor, so the player leaving through the door does not set off the trigger
    // on the other side.
    parts_.SetOppositeActive(false);
    StartSequence(shutDoor());
    parts_.SetSolidEnabled(false);
}

engine::Sequence DoorOpenInsideSimple::shutDoor() {
    co_await engine::Wait(5.0);
    parts_.SetBool("inside", false);
    parts_.SetOppositeActive(true);
    parts_.SetSolidEnabled(true);
    // Switched off only after the wait, so the room stays visible while the door is open.
    if (engine::GameObject* o = RoomItems.TryGet()) o->SetActive(false);
}
