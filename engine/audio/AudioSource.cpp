/*
 * Plays a source's sounds through the audio system. voice_ remembers only the main clip's voice;
 * one-shot ids are dropped, and StopAll finds those voices by their source. Starting a sound may
 * add an audio system, while stopping or asking uses Find and creates nothing.
 */
#include "engine/audio/AudioSource.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/audio/AudioSystem.h"

namespace engine {

void AudioSource::describe(Fields& f) {
    f.field("clip", &AudioSource::clip);
    f.field("volume", &AudioSource::volume);
    f.field("loop", &AudioSource::loop);
    f.field("playOnAwake", &AudioSource::playOnAwake);
    f.field("mute", &AudioSource::mute);
    f.readOnly("isPlaying", &AudioSource::isPlaying);
    f.op("Play", &AudioSource::Play);
    f.op("Stop", &AudioSource::Stop);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warningf("Can not play a disabled audio source on '{}'", gameObject().Path());
        return;
    }
    if (!clip) {
        Log::Errorf("Audio source on '{}' has no clip to play", gameObject().Path());
        return;
    }
    AudioSystem& audio = AudioSystem::Get();
    // Playing again restarts the clip instead of layering it. If the old voice has already ended,
    // its id is unknown and Stop ignores it.
    if (voice_) audio.Stop(voice_);
    // loop is taken over at this moment; changing it later affects the next Play, unlike volume
    // and mute.
    voice_ = audio.Start(*this, clip, 1.0f, loop, false);
}

void AudioSource::Stop() {
    if (auto* audio = AudioSystem::Find()) audio->StopAll(*this);
    voice_ = 0;
}

void AudioSource::PlayOneShot(const AudioClipPtr& shot, float volumeScale) {
    if (!shot) {
        Log::Errorf("PlayOneShot on '{}' was called without a clip", gameObject().Path());
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warningf("Can not play a disabled audio source on '{}'", gameObject().Path());
        return;
    }
    AudioSystem::Get().Start(*this, shot, volumeScale, false, true);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* audio = AudioSystem::Find();
    return audio && audio->AnyPlaying(*this);
}

void AudioSource::OnEnable() {
    // Checking the clip here keeps a source without one from logging Play's error whenever it is
    // enabled.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
