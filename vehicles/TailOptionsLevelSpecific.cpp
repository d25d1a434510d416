/*
 * Watches a tailgate while isChecking is set, switching the stored item's collider by the
 * animator's "open" bool through the base class, and offers a pull operation that switches it off.
 */
#include "vehicles/TailOptionsLevelSpecific.h"

#include "engine/Log.h"
#include "game_flow/LevelState.h"

void TailOptionsLevelSpecific::Update() {
    if (!isChecking) return;
    const int level = Utility::LevelState::CurrentLevel;
    if (animator->GetBool("open"))
        SetItemReachable(true);
    else if (level == 1 || level == 4)
        SetItemReachable(false);
}

void TailOptionsLevelSpecific::PullExit() {
    engine::Log::Debug("Pulled Trigger");
    SetItemReachable(false);
}

void TailOptionsLevelSpecific::describe(engine::Fields& f) {
    TailOptions::describe(f);
    f.op("PullExit", &TailOptionsLevelSpecific::PullExit);
}
