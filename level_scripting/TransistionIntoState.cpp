/*
 * Lets a visitor entering the trigger volume either win the level or run a story step, as callType
 * decides. The win branch passes its settings to WinLevel. The story branch checks the tag, may
 * hand the goal on through checkNextState, then switches the marker off, freezes and places the
 * visitor and runs the generic step last. A visitor leaving the volume has the instructions
 * hidden, whatever its tag.
 */
#include "level_scripting/TransistionIntoState.h"

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelUtility.h"
#include "level_scripting/StoryTriggerSteps.h"

namespace Triggers {

using namespace StoryTriggerSteps;

void TransistionIntoState::describe(engine::Fields& f) {
    f.readOnly("PLAYER", &TransistionIntoState::PLAYER);
    f.field("m_Tag", &TransistionIntoState::m_Tag);
    f.field("detectionBase", &TransistionIntoState::detectionBase);
    f.field("callType", &TransistionIntoState::callType);
    f.field("methodCall", &TransistionIntoState::methodCall);
    f.field("particles", &TransistionIntoState::particles);
    f.field("RequirePosition", &TransistionIntoState::RequirePosition);
    f.field("showDoingWrongInfo", &TransistionIntoState::showDoingWrongInfo);
    f.field("isNextState", &TransistionIntoState::isNextState);
    f.field("updateArrow", &TransistionIntoState::updateArrow);
    f.field("m_NextState", &TransistionIntoState::m_NextState);
    f.field("instructionsText", &TransistionIntoState::instructionsText);
}

void TransistionIntoState::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& visitor = other.gameObject();
    if (callType == CallType::LEVEL_END)
        LevelEnd(visitor);
    else
        StoryStep(visitor);
}

void TransistionIntoState::LevelEnd(engine::GameObject& visitor) {
    WinLevel(visitor, detectionBase == DetectionBase::LAYER, m_Tag, PLAYER, particles, *this);
}

// A story step always judges the visitor by its tag, whatever detectionBase says.
void TransistionIntoState::StoryStep(engine::GameObject& visitor) {
    // A visitor with another tag ends here, so the marker stays on and the next state is not
    // activated; at most it gets the hint.
    if (!visitor.CompareTag(m_Tag)) {
        if (showDoingWrongInfo) ShowHint(instructionsText, *this);
        return;
    }
    if (isNextState) checkNextState(engine::Ref<engine::GameObject>(visitor));
    if (particles) particles->SetActive(false);
    // The freeze comes before the placing and the step after both, so the step starts with the
    // visitor already on its spot.
    Freeze(visitor, FreezeScope::OwnOrAncestor, *this);
    if (RequirePosition) {
        // Child 0 supplies both position and rotation. Without a child the error is logged and the
        // step still runs, with the visitor left where it stood.
        if (transform().childCount() > 0) {
            const engine::Transform& spot = transform().GetChild(0);
            visitor.transform().SetPositionAndRotation(spot.position(), spot.rotation());
        } else {
            engine::Log::Errorf("Triggers::TransistionIntoState on {}: RequirePosition needs a child 0 to place {} on",
                                gameObject().Path(), visitor.Path());
        }
    }
    RunGenericStep(methodCall == MethodCall::GENERIC_2_TRIGGER, *this);
}

void TransistionIntoState::checkNextState(engine::Ref<engine::GameObject> /*collidingObject*/) {
    // With no next state nothing is handed on, and this trigger is not taken off the mini map
    // either.
    if (!m_NextState) return;
    // Activation and the map marker do not depend on the level manager; without one, only the
    // arrow and the hiding of this trigger are skipped.
    m_NextState->SetActive(true);
    Utility::LevelUtility::ShowOnMiniMap(m_NextState);
    engine::Ref<engine::Transform> goal(&m_NextState->transform());
    if (Managers::LevelManager::instance) {
        if (updateArrow == UpdateArrow::UPDATE_VEHICLE_ARROW)
            Utility::CharacterUtil::SetPlayerArrowToLook(goal, true);
        else
            Utility::CharacterUtil::PlayerArrowToLook(goal, true);
        // Without a marker this logs and the trigger stays, able to fire again.
        Utility::LevelUtility::HideFromMiniMap(engine::Ref<engine::GameObject>(gameObject()));
    } else {
        engine::Log::Errorf("Triggers::TransistionIntoState on {}: there is no level manager for the chain to {}",
                            gameObject().Path(), m_NextState->Path());
    }
}

void TransistionIntoState::OnTriggerExit(engine::Collider& /*other*/) { HideInstructions(*this); }

}  // namespace Triggers
