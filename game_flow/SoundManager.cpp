/*
 * Plays a numbered cue once and, after the clip's length has passed, tells the level manager's
 * behaviours record that it ended. Each request runs as its own sequence, so the wait never holds
 * up the caller. Awake claims the shared instance, and Start fetches the audio source that the
 * cues play on.
 */
#include "game_flow/SoundManager.h"

#include <cstddef>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "game_flow/LevelManager.h"

namespace Managers {

void SoundManager::Awake() {
    // A second manager destroys itself and leaves the first one in the shared instance; the return
    // keeps it from taking the slot over.
    if (instance && instance.Get() != this) {
        engine::Destroy(*this);
        return;
    }
    instance = this;
}

void SoundManager::Start() {
    m_AudioSource = GetComponent<engine::AudioSource>();
    if (!m_AudioSource)
        engine::Log::Error("Audio Source Not found on " + gameObject().name + " " +
                           "the object has no engine::AudioSource component");
}

void SoundManager::PlaySound(int sound) { StartSequence(PlayingSound(sound)); }

engine::Sequence SoundManager::PlayingSound(int sound) {
    // A cue the scene does not provide is the calling script's mistake: say so and play nothing.
    if (sound < 0 || static_cast<std::size_t>(sound) >= clips.size() || !clips[static_cast<std::size_t>(sound)]) {
        engine::Log::Errorf("SoundManager on {}: no clip for cue {} ({} clips)", gameObject().name, sound,
                            clips.size());
        co_return;
    }
    if (!m_AudioSource) {
        engine::Log::Errorf("SoundManager on {}: cue {} has no audio source to play on", gameObject().name, sound);
        co_return;
    }
    const engine::AudioClipPtr clip = clips[static_cast<std::size_t>(sound)];
    m_AudioSource->PlayOneShot(clip);
    co_await engine::Wait(clip->length());
    // Looked up only after the wait, so the report goes to the level manager that exists when the
    // cue ends.
    if (LevelManager::instance)
        LevelManager::instance->lbehaviours.AfterSoundPlayed();
    else
        engine::Log::Error("SoundManager: cue " + std::to_string(sound) + " ended with no level manager to tell");
}

void SoundManager::describe(engine::Fields& f) {
    f.field("clips", &SoundManager::clips);
    f.readOnly("m_AudioSource", &SoundManager::m_AudioSource);
    f.op("PlaySound", &SoundManager::PlaySound);
}

}  // namespace Managers
