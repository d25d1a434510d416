#pragma once
#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

namespace Utility {

// Helpers every level script uses to reach the play scene: instruction text, the talk pop-up,
// map markers, the level groups and the success hand-off. Everything goes through the game
// manager's and level manager's instances, so nothing here outlives a scene.
class LevelUtility {
public:
    // Child `child` of level `level`'s group (1..10); none for any other level or a missing child.
    static engine::Ref<engine::GameObject> levelSpecificChild(int level, int child);
    static void setInstructions(const std::string& instruct, bool startInstruction);
    static void setCurrentLevelSpecifitcs(engine::Ref<engine::GameObject> LevelSpecifics, bool makeActive);

    // Shows `text` on the talk pop-up after `startdelay` seconds for `maxduration` seconds.
    static void ShowTalk(float startdelay, const std::string& text, float maxduration);
    static void HideTalk(engine::Ref<engine::GameObject> m_TalkPanel);

    static void ShowOnMiniMap(engine::Ref<engine::GameObject> item);
    // Hides the marker at once and retires the item a second later.
    static void HideFromMiniMap(engine::Ref<engine::GameObject> item);

    static void TriggerSuccess();

    static engine::Sequence Instructions(engine::Ref<engine::GameObject> panel, float delay, float duration);
    static engine::Sequence MiniMapInvisiable(engine::Ref<engine::GameObject> item);
};

}  // namespace Utility
