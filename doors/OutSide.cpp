#include "doors/OutSide.h"

#include <vector>

#include "doors/DoorManager.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"

namespace DoorSystem {

void OutSide::describe(engine::Fields& f) { f.field("doorManager", &OutSide::doorManager); }

void OutSide::Start() {
    doorManager = gameObject().GetComponentInParent<DoorManager>();
    if (!doorManager) engine::Log::Error("Door's parent does not contains DoorManager.");
}

void OutSide::OnTriggerEnter(engine::Collider& other) {
    DoorManager* door = doorManager.TryGet();
    if (!door) return;  // reported at start
    engine::GameObject& visitor = other.gameObject();
    // Every matching entry is served, so a tag listed twice starts two passages.
    const std::vector<Serialized::TagWithState> tags = door->Tags;
    for (const auto& entry : tags) {
        if (!visitor.CompareTag(entry.Tag)) continue;
        if (entry.hasState)
            door->PullOutSideTriggerEnter(visitor);
        else
            door->PullOutSideTriggerNonStateEnter(visitor);
    }
}

}  // namespace DoorSystem
