/*
 * Counts down while armed and switches the room content off if no tagged visitor has entered in
 * time. Update spends the time, OnTriggerEnter records the visitor, and both end through Finish,
 * which disables the component until a door enables it again.
 */
#include "doors/DoubleCheck.h"

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"

void DoubleCheck::describe(engine::Fields& f) {
    f.field("count", &DoubleCheck::count);
    f.field("time", &DoubleCheck::time);
    f.field("RoomItems", &DoubleCheck::RoomItems);
    f.field("PlayerEntered", &DoubleCheck::PlayerEntered);
    f.field("Tags", &DoubleCheck::Tags);
    f.op("StartCountDown", &DoubleCheck::StartCountDown);
}

void DoubleCheck::StartCountDown() { count = true; }

void DoubleCheck::Finish() {
    count = false;
    SetEnabled(false);  // the countdown stops here
}

void DoubleCheck::Update() {
    // Stops once time has reached -1, so the value does not fall without end.
    if (count && time > -1.0f) time -= engine::Time::deltaTime;
    // Needs a value below zero: with 0.25 s frames, 10 s reach exactly 0 after 40 frames and the
    // 41st switches the content off.
    if (!PlayerEntered && time < 0.0f) {
        engine::Log::Info("Update Items Off.");
        if (engine::GameObject* o = RoomItems.TryGet()) o->SetActive(false);
        Finish();
    }
}

void DoubleCheck::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject& visitor = other.gameObject();
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        if (!visitor.CompareTag(tag)) continue;
        PlayerEntered = true;
        if (time < 0.0f) {
            engine::Log::Info("Items Off.");
            if (engine::GameObject* o = RoomItems.TryGet()) o->SetActive(false);
            Finish();
        } else if (time > 0.0f) {
            // Arriving with 4 s left stops the countdown and keeps the content on; the 4 s remain
            // for the next arming.
            Finish();
        }
    }
}
