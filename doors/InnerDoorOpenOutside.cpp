/*
 * Opens the door when a tagged visitor enters and shuts it through a timed sequence.
 * OnTriggerEnter takes both trigger volumes and the solid collider out of play and switches the
 * next room on; shutDoor puts them back 5 s later and switches the previous room off. Visitors
 * matched by SimpleDoorTags take a shorter route without room switching. Both routes work on
 * parts_, which Start has to fill first.
 */
#include "doors/InnerDoorOpenOutside.h"

#include "doors/DoubleCheck.h"
#include "engine/Fields.h"
#include "engine/physics/Collider.h"

void InnerDoorOpenOutside::describe(engine::Fields& f) {
    f.field("previousRoomItems", &InnerDoorOpenOutside::previousRoomItems);
    f.field("nextRoomItems", &InnerDoorOpenOutside::nextRoomItems);
    f.field("outterDCheck", &InnerDoorOpenOutside::outterDCheck);
    f.field("innerDCheck", &InnerDoorOpenOutside::innerDCheck);
    f.field("doubleCheck", &InnerDoorOpenOutside::doubleCheck);
    f.field("Tags", &InnerDoorOpenOutside::Tags);
    f.field("SimpleDoorTags", &InnerDoorOpenOutside::SimpleDoorTags);
    // What it found at start: the door's animation controller, its solid collider, the opposite trigger.
    f.readOnly<InnerDoorOpenOutside>("animator", [](const InnerDoorOpenOutside& d) { return d.parts_.animator; });
    f.readOnly<InnerDoorOpenOutside>("solid", [](const InnerDoorOpenOutside& d) { return d.parts_.solid; });
    f.readOnly<InnerDoorOpenOutside>("opposite", [](const InnerDoorOpenOutside& d) { return d.parts_.opposite; });
}

void InnerDoorOpenOutside::Start() { parts_ = DoorParts::Find(gameObject(), false); }

void InnerDoorOpenOutside::SetOwnVolumeEnabled(bool enabled) {
    if (auto box = GetComponent<engine::BoxCollider>()) box->SetEnabled(enabled);
}

void InnerDoorOpenOutside::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& visitor = other.gameObject();
    // Loops over a copy: switching objects on below can run their callbacks, and a change to Tags
    // from there must not invalidate the loop.
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        if (!visitor.CompareTag(tag)) continue;
        parts_.SetBool("openDoor", true);
        parts_.SetOppositeActive(false);
        SetOwnVolumeEnabled(false);
        for (const auto* group : {&outterDCheck, &innerDCheck, &nextRoomItems})
            if (engine::GameObject* o = group->TryGet()) o->SetActive(true);
        if (nextRoomItems && doubleCheck) {
            if (auto check = doubleCheck->GetComponent<DoubleCheck>()) {
                check->SetEnabled(true);
                check->StartCountDown();
            }
        }
        // Runs shutDoor just to its first wait, so the solid collider goes off below well before
        // the sequence turns it on again.
        StartSequence(shutDoor(engine::Ref<engine::GameObject>(visitor)));
        parts_.SetSolidEnabled(false);
    }
    const std::vector<std::string> simple = SimpleDoorTags;
    for (const std::string& tag : simple) {
        if (!visitor.CompareTag(tag)) continue;
        parts_.SetBool("openDoor", true);
        StartSequence(SimpeDoorShut());
        parts_.SetSolidEnabled(false);
    }
}

engine::Sequence InnerDoorOpenOutside::shutDoor(engine::Ref<engine::GameObject> visitor) {
    co_await engine::Wait(2.0);
    // The visitor may have been destroyed during the wait, hence a Ref looked up again here.
    parts_.StepTowardsOpposite(visitor.TryGet());
    co_await engine::Wait(3.0);
    parts_.SetBool("openDoor", false);
    SetOwnVolumeEnabled(true);
    parts_.SetOppositeActive(true);
    parts_.SetSolidEnabled(true);
    // Comes last because a sequence ends when its object is deactivated, which would happen here
    // if the door lay under previousRoomItems.
    if (engine::GameObject* o = previousRoomItems.TryGet()) o->SetActive(false);
}

engine::Sequence InnerDoorOpenOutside::SimpeDoorShut() {
    co_await engine::Wait(5.0);
    parts_.SetBool("openDoor", false);
}
