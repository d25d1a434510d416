#pragma once

namespace Utility {

// Which level is being played, whether it was just cleared and how often it failed.
// Process-wide on purpose: the fail counter has to survive the reload of a restart.
class LevelState {
public:
    static inline int CurrentLevel = 0;  // 1..10, written by the game manager at start

    static void MakelevelCleared() { level = true; }
    static void levelUncleared() { level = false; }
    static bool levelCleared() { return level; }

    static void increasefailCounter() { ++failCounter; }
    static int getfailCounter() { return failCounter; }
    static void resetfailCounter() { failCounter = 0; }

private:
    static inline bool level = false;     // set by the level manager's success sequence
    static inline int failCounter = 0;    // failures since the last skip offer
};

}  // namespace Utility
