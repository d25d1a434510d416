#include "level_scripting/LevelBehaviours.h"

namespace Serialized {

void LevelBehaviours::describe(engine::Fields& f) {
    f.field("m_TalkButton", &LevelBehaviours::m_TalkButton);
    f.field("m_TalkPanel", &LevelBehaviours::m_TalkPanel);
    f.field("actionCount", &LevelBehaviours::actionCount);
    f.field("dialogs", &LevelBehaviours::dialogs);
    f.field("dialog", &LevelBehaviours::dialog);
}

}  // namespace Serialized
