#pragma once
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace Serialized {

// The story hub of a level, held by value in the level manager (`lbehaviours`) and filled in the
// editor. The story steps and callbacks come with the level scripting; until then they do nothing.
struct LevelBehaviours {
    engine::Ref<engine::GameObject> m_TalkButton;  // the talk button handed to the dialog system
    engine::Ref<engine::GameObject> m_TalkPanel;   // the dialog panel handed to the dialog system
    int actionCount = 0;                           // story step counter of the current level

    void GenericTrigger() {}
    void TalkWrapper2() {}
    void DialogClosed() {}
    void AfterCutSceneLogic() {}
    void AfterSoundPlayed() {}

    static void describe(engine::Fields& f);
};

}  // namespace Serialized
