/*
 * Stores the level after the finished one under the caller's key and raises "SavedQuest" to at
 * least that number: finishing level 4 stores 5.
 */
#include "front_end/CLProgress.h"

#include <limits>

#include "engine/Log.h"
#include "engine/SettingsStore.h"

using namespace engine;

void CLProgress::updateLevel(const std::string& key, int currentLevel) {
    // Adding 1 here would overflow, so nothing is stored and getUpdatedLevel returns the old
    // value.
    if (currentLevel == std::numeric_limits<int>::max()) {
        Log::Errorf("CLProgress: level {} under \"{}\" has no next level", currentLevel, key);
        return;
    }
    SettingsStore& store = SettingsStore::Current();
    const int next = currentLevel + 1;
    store.SetInt(key, next);
    if (store.GetInt("SavedQuest") < next) store.SetInt("SavedQuest", next);  // never lowered
}

int CLProgress::getUpdatedLevel(const std::string& key, int currentLevel) {
    updateLevel(key, currentLevel);
    return SettingsStore::Current().GetInt(key);
}
