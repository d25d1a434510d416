/*
 * Ends the level or runs a story step when a visitor enters the volume, with callType choosing
 * between them. A win is left entirely to WinLevel, while a story step needs the matching tag and
 * may record a pose on the level manager before the generic step runs.
 */
#include "level_scripting/TriggerLevelEnd.h"

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "game_flow/LevelManager.h"
#include "level_scripting/StoryTriggerSteps.h"

namespace Triggers {

using namespace StoryTriggerSteps;

void TriggerLevelEnd::describe(engine::Fields& f) {
    f.readOnly("PLAYER", &TriggerLevelEnd::PLAYER);
    f.field("m_Tag", &TriggerLevelEnd::m_Tag);
    f.field("detectionBase", &TriggerLevelEnd::detectionBase);
    f.field("callType", &TriggerLevelEnd::callType);
    f.field("methodCall", &TriggerLevelEnd::methodCall);
    f.field("particles", &TriggerLevelEnd::particles);
    f.field("RequirePosition", &TriggerLevelEnd::RequirePosition);
    f.field("showDoingWrongInfo", &TriggerLevelEnd::showDoingWrongInfo);
    f.field("instructionsText", &TriggerLevelEnd::instructionsText);
}

void TriggerLevelEnd::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& visitor = other.gameObject();
    if (callType == CallType::LEVEL_END) {
        WinLevel(visitor, detectionBase == DetectionBase::LAYER, m_Tag, PLAYER, particles, *this);
        return;
    }

    // The story step looks at the tag alone; detectionBase counts only for the win above.
    if (!visitor.CompareTag(m_Tag)) {
        if (showDoingWrongInfo) ShowHint(instructionsText, *this);
        return;
    }
    if (particles) particles->SetActive(false);
    Freeze(visitor, FreezeScope::OwnIfPresent, *this);
    if (RequirePosition) {
        // Only remembered: this trigger leaves the visitor where it is.
        if (transform().childCount() == 0) {
            // This error does not stop the trigger: the generic step below still runs, just
            // without a recorded pose.
            engine::Log::Errorf("Triggers::TriggerLevelEnd on {}: RequirePosition needs a child 0", gameObject().Path());
        } else if (auto manager = OwningLevelManager(*this)) {
            const engine::Transform& spot = transform().GetChild(0);
            // Stored before RunGenericStep, so a step that reads PlayerPosNRot finds this
            // trigger's pose. If no owning manager is found, nothing is stored.
            manager->PlayerPosNRot = {spot.position(), spot.rotation()};
        }
    }
    RunGenericStep(methodCall == MethodCall::GENERIC_2_TRIGGER, *this);
}

void TriggerLevelEnd::OnTriggerExit(engine::Collider& /*other*/) { HideInstructions(*this); }

}  // namespace Triggers
