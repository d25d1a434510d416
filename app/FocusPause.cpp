/*
 * Mutes the listener when focus is first lost and asks PausePlayScene for a pause; on return the
 * saved volume comes back only if that call reported no pause.
 */
#include "app/FocusPause.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/audio/AudioListener.h"
#include "game_flow/GameManagerMaster.h"

namespace app {

void FocusPause::Changed(bool focused) {
    if (!focused) {
        // A repeated loss must stop here: going on would save the muted 0 as volumeBefore_, and
        // the return would then restore silence.
        if (away_) return;
        away_ = true;
        volumeBefore_ = engine::AudioListener::volume;
        engine::AudioListener::volume = 0.0f;
        paused_ = PausePlayScene();
    } else if (away_) {
        away_ = false;
        if (!paused_) engine::AudioListener::volume = volumeBefore_;
    }
}

bool FocusPause::PausePlayScene() {
    if (engine_.scenes().activeScene().name() != "MainScene") return false;
    Managers::GameManagerMaster* manager = Managers::GameManagerMaster::instance.TryGet();
    if (!manager) return false;
    // Paused by the player already: opening the pop-up again would only click and ask for another banner.
    if (const engine::GameObject* pause = manager->pause.TryGet(); pause && pause->activeSelf()) return true;
    manager->PauseMenu();
    return true;
}

}  // namespace app
