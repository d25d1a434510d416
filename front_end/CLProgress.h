#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"

// Level progress as the game manager stores it when a level is finished: the next level becomes the one
// the play scene starts, and "SavedQuest" is raised so that its button is unlocked.
class CLProgress : public engine::Behaviour {
public:
    CLProgress() { receivesUpdates_ = false; }

    void updateLevel(const std::string& key, int currentLevel);
    // As updateLevel; returns the value now stored under `key`.
    int getUpdatedLevel(const std::string& key, int currentLevel);

    static void describe(engine::Fields& f) {
        f.op("updateLevel", &CLProgress::updateLevel);
        f.op("getUpdatedLevel", &CLProgress::getUpdatedLevel);  // answers the stored value
    }
};
