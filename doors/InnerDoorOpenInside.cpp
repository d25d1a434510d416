/*
 * Opens an inner door between two rooms from its inside. A visitor matching Tags gets the full
 * passage: the next room is shown, the countdown is armed, and shutDoor later hides the previous
 * room. One matching SimpleDoorTags only gets the door opened and shut through SimpeDoorShut. Both
 * work on the parts found in Start.
 */
#include "doors/InnerDoorOpenInside.h"

#include "doors/DoubleCheck.h"
#include "engine/Fields.h"
#include "engine/physics/Collider.h"

void InnerDoorOpenInside::describe(engine::Fields& f) {
    f.field("previousRoomItems", &InnerDoorOpenInside::previousRoomItems);
    f.field("nextRoomItems", &InnerDoorOpenInside::nextRoomItems);
    f.field("DCheck", &InnerDoorOpenInside::DCheck);
    f.field("outterDCheck", &InnerDoorOpenInside::outterDCheck);
    f.field("Tags", &InnerDoorOpenInside::Tags);
    f.field("SimpleDoorTags", &InnerDoorOpenInside::SimpleDoorTags);
    // What it found at start: the door's animation controller, its solid collider, the opposite trigger.
    f.readOnly<InnerDoorOpenInside>("animator", [](const InnerDoorOpenInside& d) { return d.parts_.animator; });
    f.readOnly<InnerDoorOpenInside>("solid", [](const InnerDoorOpenInside& d) { return d.parts_.solid; });
    f.readOnly<InnerDoorOpenInside>("opposite", [](const InnerDoorOpenInside& d) { return d.parts_.opposite; });
}

void InnerDoorOpenInside::Start() { parts_ = DoorParts::Find(gameObject(), true); }

void InnerDoorOpenInside::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject& visitor = other.gameObject();
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        if (!visitor.CompareTag(tag)) continue;
        parts_.SetBool("inside", true);
        parts_.SetOppositeActive(false);
        // This object is only made active, whereas DCheck below also has its component enabled and
        // its countdown started.
        if (engine::GameObject* o = outterDCheck.TryGet()) o->SetActive(true);
        if (engine::GameObject* o = DCheck.TryGet()) {
            if (auto check = o->GetComponent<DoubleCheck>()) {
                // Enabling comes with the start because a finished DoubleCheck has disabled
                // itself, and it counts only in its Update.
                check->SetEnabled(true);
                check->StartCountDown();
            }
        }
        // The next room appears at once and the previous one goes only in shutDoor, so both are
        // visible through the open door.
        if (engine::GameObject* o = nextRoomItems.TryGet()) o->SetActive(true);
        StartSequence(shutDoor());
        parts_.SetSolidEnabled(false);
    }
    // Checked independently of the first list: a visitor whose tag stands in both lists is served
    // by both loops and starts both sequences.
    const std::vector<std::string> simple = SimpleDoorTags;
    for (const std::string& tag : simple) {
        if (!visitor.CompareTag(tag)) continue;
        parts_.SetBool("inside", true);
        parts_.SetOppositeActive(false);
        StartSequence(SimpeDoorShut());
        parts_.SetSolidEnabled(false);
    }
}

engine::Sequence InnerDoorOpenInside::shutDoor() {
    co_await engine::Wait(5.0);
    parts_.SetBool("inside", false);
    parts_.SetOppositeActive(true);
    parts_.SetSolidEnabled(true);
    // Hidden only after the door bool has been lowered; an empty reference is skipped.
    if (engine::GameObject* o = previousRoomItems.TryGet()) o->SetActive(false);
}

// Uses the same five seconds as shutDoor but leaves the content of both rooms as it is.
engine::Sequence InnerDoorOpenInside::SimpeDoorShut() {
    co_await engine::Wait(5.0);
    parts_.SetOppositeActive(true);
    parts_.SetBool("inside", false);
}
