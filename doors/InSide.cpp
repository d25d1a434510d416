#include "doors/InSide.h"

#include <vector>

#include "doors/DoorManager.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"

namespace DoorSystem {

void InSide::describe(engine::Fields& f) { f.field("doorManager", &InSide::doorManager); }

void InSide::Start() {
    doorManager = gameObject().GetComponentInParent<DoorManager>();
    if (!doorManager) engine::Log::Error("Door's parent does not contains DoorManager.");
}

void InSide::OnTriggerEnter(engine::Collider& other) {
    DoorManager* door = doorManager.TryGet();
    if (!door) return;  // reported at start
    engine::GameObject& visitor = other.gameObject();
    // Every matching entry is served, so a tag listed twice starts two passages.
    const std::vector<Serialized::TagWithState> tags = door->Tags;
    for (const auto& entry : tags) {
        if (!visitor.CompareTag(entry.Tag)) continue;
        if (entry.hasState)
            door->PullInSideTriggerEnter(visitor);
        else
            door->PullInSideTriggerNonStateEnter(visitor);
    }
}

}  // namespace DoorSystem
