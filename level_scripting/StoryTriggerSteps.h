#pragma once
// The steps both story triggers share: freezing a visitor, finding their level manager, running a
// generic story step and the instruction-panel hint.
#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {
class Behaviour;
}
namespace Managers {
class LevelManager;
}

namespace Triggers::StoryTriggerSteps {

enum class FreezeScope {
    OwnOrAncestor,     // the visitor's rigid body, else the nearest ancestor's; none is logged
    OwnRequired,       // only the visitor's own; none is a scene error
    OwnIfPresent,      // only the visitor's own; none is fine
};

// Freezes all motion of the visitor's rigid body as `scope` says.
void Freeze(engine::GameObject& visitor, FreezeScope scope, const engine::Behaviour& trigger);

// The level manager on the trigger's object or above it; none is logged.
engine::Ref<Managers::LevelManager> OwningLevelManager(const engine::Behaviour& trigger);

// The level-end visitor test: by tag (the visitor's or its nearest ancestor's body is frozen) or by the
// player's layer (only its own body counts). The right visitor hides the marker, is frozen and wins.
void WinLevel(engine::GameObject& visitor, bool byLayer, const std::string& tag, int playerLayer,
              const engine::Ref<engine::GameObject>& marker, const engine::Behaviour& trigger);

// GenericTrigger() (second == false) or Generic2Trigger() of the level behaviours.
void RunGenericStep(bool second, const engine::Behaviour& trigger);

// The wrong visitor's hint on the instruction panel, which is opened.
void ShowHint(const std::string& text, const engine::Behaviour& trigger);
// Instruction panel off, joystick and up button on.
void HideInstructions(const engine::Behaviour& trigger);

}  // namespace Triggers::StoryTriggerSteps
