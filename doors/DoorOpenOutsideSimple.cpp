/*
 * Opens a door once for the first tagged visitor and shows the room content. DoorStatus then
 * blocks any further opening, and nothing here shuts the door again. The animator and the collider
 * are fields of the component, not looked up at start.
 */
#include "doors/DoorOpenOutsideSimple.h"

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"

void DoorOpenOutsideSimple::describe(engine::Fields& f) {
    f.field("RoomItems", &DoorOpenOutsideSimple::RoomItems);
    f.field("DoorStatus", &DoorOpenOutsideSimple::DoorStatus);
    f.field("Tags", &DoorOpenOutsideSimple::Tags);
    f.field("animator", &DoorOpenOutsideSimple::animator);
    f.field("solid", &DoorOpenOutsideSimple::solid);
}

void DoorOpenOutsideSimple::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject* parent = gameObject().ParentObject();
    engine::Log::Info("Parent = " + (parent ? parent->name : std::string()));
    const engine::GameObject& visitor = other.gameObject();
    const std::vector<std::string> tags = Tags;
    for (const std::string& tag : tags) {
        // DoorStatus is tested inside the loop, so a tag listed twice still opens the door only
        // once.
        if (!visitor.CompareTag(tag) || DoorStatus) continue;
        if (engine::Animator* a = animator.TryGet()) a->SetBool("openDoor", true);
        if (engine::GameObject* o = RoomItems.TryGet()) o->SetActive(true);
        // A trigger volume does not block the way, so only a solid collider is switched off.
        if (engine::BoxCollider* c = solid.TryGet(); c && !c->isTrigger) c->SetEnabled(false);
        DoorStatus = true;
    }
}
