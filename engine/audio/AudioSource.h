#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipField.h"

namespace engine {

// Plays clips from a scene object. Its main clip plays through Play/Stop; one-shots
// play over it. Disabling the source, or deactivating its object, silences it.
class AudioSource : public Behaviour {
public:
    AudioSource() { receivesUpdates_ = false; }

    AudioClipPtr clip;
    float volume = 1.0f;      // 0..1, also scales one-shots that are already playing
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` each time the source becomes enabled
    bool mute = false;

    void Play();
    void Stop();  // the main clip and every one-shot
    // Plays `shot` once at volume × volumeScale, leaving the main clip alone.
    void PlayOneShot(const AudioClipPtr& shot, float volumeScale = 1.0f);
    bool isPlaying() const;  // the main clip or a one-shot is sounding

    // Loads the clip by name (see AudioClip::Load).
    void SetClip(const std::string& name) { clip = AudioClip::Load(name); }

    static void describe(Fields& f);

    void OnEnable() override;
    void OnDisable() override;

private:
    int voice_ = 0;
};

}  // namespace engine
