/*
 * Passes whatever enters the volume to the DoorManager found at start, with true marking this side
 * of the door.
 */
#include "doors/InSide.h"

#include "doors/DoorManager.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"

namespace DoorSystem {

void InSide::describe(engine::Fields& f) { f.field("doorManager", &InSide::doorManager); }

void InSide::Start() {
    // Overwrites whatever the described field held before, so the hierarchy decides which door is
    // served.
    doorManager = gameObject().GetComponentInParent<DoorManager>();
    if (!doorManager) engine::Log::Error("Door's parent does not contains DoorManager.");
}

void InSide::OnTriggerEnter(engine::Collider& other) {
    if (DoorManager* door = doorManager.TryGet()) door->ServeVisitor(other.gameObject(), true);  // none: reported at start
}

}  // namespace DoorSystem
