#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "npc/DialogSystem.h"

namespace Serialized {

// The story hub of a level, held by value in the level manager (`lbehaviours`) and filled in the
// editor. The story steps and callbacks come with the level scripting; until then they do nothing.
struct LevelBehaviours {
    engine::Ref<engine::GameObject> m_TalkButton;  // the talk button handed to the dialog system
    engine::Ref<engine::GameObject> m_TalkPanel;   // the dialog panel handed to the dialog system
    int actionCount = 0;                           // story step counter of the current level
    std::vector<Dialog::DialogSystem> dialogs;     // the level's conversations, lines authored in the editor
    int dialog = 0;                                // index of the current conversation in `dialogs`

    void GenericTrigger() {}
    void TalkWrapper2() {}
    void DialogClosed() {}
    void AfterCutSceneLogic() {}
    void AfterSoundPlayed() {}
    void PickUpAction(engine::Ref<engine::GameObject> /*item*/) {}
    void ItemPlaceAction(engine::Ref<engine::GameObject> /*Item*/) {}
    void UncarryAction(engine::Ref<engine::GameObject> /*Item*/) {}
    void ItemStatechangeAction(engine::Ref<engine::GameObject> /*Item*/) {}
    void PerformAnimationAction() {}
    void Generic2Trigger() {}
    void AIMeetDestination() {}
    void AIPickUpAction(engine::Ref<engine::GameObject> /*item*/) {}
    void AIItemPlaceAction(engine::Ref<engine::GameObject> /*Item*/) {}
    void AIPerformAnimationAction(engine::Ref<engine::GameObject> /*CallingAI*/, glm::vec3 /*position*/,
                                  glm::quat /*rotation*/) {}
    void PlayerSitOnVehicle() {}
    void SelfieTakenWith(engine::Ref<engine::GameObject> /*Person*/) {}

    static void describe(engine::Fields& f);
};

}  // namespace Serialized
