/*
 * The static instance decides at Start which component stays: the first claims it, others destroy
 * their object.
 */
#include "game_flow/AudioManager.h"

#include "engine/Fields.h"
#include "engine/GameObject.h"

void AudioManager::Start() {
    if (instance && instance.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void AudioManager::describe(engine::Fields&) {}
