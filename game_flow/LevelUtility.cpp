/*
 * Helpers for level scripts that pass each request on to the game manager or level manager
 * instance. Group lookups and instruction texts finish within the call. The talk pop-up, the map
 * marker's removal and the success hand-off run as sequences started on one of those managers, so
 * they are still under way when the call returns. A sequence that touches an object again after a
 * wait first tests that it still exists.
 */
#include "game_flow/LevelUtility.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/ui/Text.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"

namespace Utility {

using engine::Log;
using engine::Ref;
using engine::GameObject;
using Managers::GameManagerMaster;
using Managers::LevelManager;

namespace {
void NoMarker(const Ref<GameObject>& item) {
    Log::Error("No Map Marker Script on " + (item ? item->name : std::string("(none)")));
}
}  // namespace

// A level outside 1..10 gives an empty reference silently, while a missing manager, group or child
// is logged too. Callers must test the result. In a group of three children, 0 to 2 are found and
// 3 is logged as missing.
Ref<GameObject> LevelUtility::levelSpecificChild(int level, int child) {
    if (level < 1 || level > 10) return {};
    if (!LevelManager::instance) {
        Log::Errorf("levelSpecificChild({}, {}): there is no level manager", level, child);
        return {};
    }
    Ref<GameObject> group = LevelManager::instance->getLevelGroup(level);
    if (!group) {
        Log::Errorf("levelSpecificChild({}, {}): the level manager has no group for level {}", level, child, level);
        return {};
    }
    auto& t = group->transform();
    if (child < 0 || child >= t.childCount()) {
        Log::Errorf("levelSpecificChild({}, {}): {} has only {} children", level, child, group->Path(), t.childCount());
        return {};
    }
    return Ref<GameObject>(t.GetChild(child).gameObject());
}

void LevelUtility::setInstructions(const std::string& instruct, bool startInstruction) {
    GameManagerMaster::instance->setInstructions(instruct);
    if (startInstruction) GameManagerMaster::instance->setStartInfo(instruct);
}

// With makeActive false the group is only stored and its active state stays as it was; the
// reference is dereferenced only when makeActive is true.
void LevelUtility::setCurrentLevelSpecifitcs(Ref<GameObject> LevelSpecifics, bool makeActive) {
    LevelManager::instance->CLevelSpecifics = LevelSpecifics;
    if (makeActive) LevelSpecifics->SetActive(true);
}

// Needs the text line as child 0 of the talk panel, with a Text on it. The line is filled and
// switched on here, but the panel opens only after startdelay, in Instructions. A standard
// exception on the way is logged and goes no further, so the calling script carries on without the
// pop-up.
void LevelUtility::ShowTalk(float startdelay, const std::string& text, float maxduration) {
    try {
        GameManagerMaster& manager = *GameManagerMaster::instance;
        Ref<GameObject> panel = manager.m_TalkPanel;
        auto& line = panel->transform().GetChild(0).gameObject();
        auto label = line.GetComponent<engine::Text>();
        if (!label) throw std::runtime_error(fmt::format("{} has no Text", line.Path()));
        label->text = text;  // a pop-up already open shows the new text at once
        if (!line.activeInHierarchy()) line.SetActive(true);
        manager.StartSequence(Instructions(panel, startdelay, maxduration));
    } catch (const std::exception& e) {
        Log::Error(e.what());
    }
}

engine::Sequence LevelUtility::Instructions(Ref<GameObject> panel, float delay, float duration) {
    co_await engine::Wait(delay);
    // The panel may have been destroyed during the wait, so it is tested again before use, here
    // and after the second wait.
    if (!panel) co_return;
    panel->SetActive(true);
    co_await engine::Wait(duration);
    if (panel) HideTalk(panel);
}

// Switches off the text line as well as the panel, which is why ShowTalk switches the line on
// again.
void LevelUtility::HideTalk(Ref<GameObject> m_TalkPanel) {
    auto& t = m_TalkPanel->transform();
    if (t.childCount() > 0) t.GetChild(0).gameObject().SetActive(false);
    m_TalkPanel->SetActive(false);
}

void LevelUtility::ShowOnMiniMap(Ref<GameObject> item) {
    auto marker = item ? item->GetComponent<engine::MiniMapMarker>() : Ref<engine::MiniMapMarker>();
    if (!marker) {
        NoMarker(item);
        return;
    }
    marker->isActive = true;
}

void LevelUtility::HideFromMiniMap(Ref<GameObject> item) {
    if (!item || !item->GetComponent<engine::MiniMapMarker>()) {
        NoMarker(item);
        return;
    }
    // Runs on the level manager, not on the item, because the sequence ends by deactivating the
    // item.
    LevelManager::instance->StartSequence(MiniMapInvisiable(item));
}

engine::Sequence LevelUtility::MiniMapInvisiable(Ref<GameObject> item) {
    auto marker = item->GetComponent<engine::MiniMapMarker>();
    if (marker) marker->isActive = false;
    co_await engine::Wait(1.0);
    if (!item) co_return;
    // The item is deactivated below even if it has no marker.
    if (marker) {
        marker->sprite.clear();
        marker->SetEnabled(false);
    }
    item->SetActive(false);
}

void LevelUtility::TriggerSuccess() {
    LevelManager& manager = *LevelManager::instance;
    manager.StartSequence(manager.successWait());
}

}  // namespace Utility
