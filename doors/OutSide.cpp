/*
 * Passes whatever enters the volume to the DoorManager found at start, with false marking this
 * side of the door.
 */
#include "doors/OutSide.h"

#include "doors/DoorManager.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"

namespace DoorSystem {

void OutSide::describe(engine::Fields& f) { f.field("doorManager", &OutSide::doorManager); }

void OutSide::Start() {
    // Overwrites whatever the described field held before, so the hierarchy decides which door is
    // served.
    doorManager = gameObject().GetComponentInParent<DoorManager>();
    if (!doorManager) engine::Log::Error("Door's parent does not contains DoorManager.");
}

void OutSide::OnTriggerEnter(engine::Collider& other) {
    if (DoorManager* door = doorManager.TryGet()) door->ServeVisitor(other.gameObject(), false);  // none: reported at start
}

}  // namespace DoorSystem
