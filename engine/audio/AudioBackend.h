#pragma once
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// One sound the audio system asks a backend to play.
struct AudioVoice {
    int id = 0;
    AudioClipPtr clip;         // never empty; the backend keeps it while the voice plays
    float volume = 1.0f;       // the source's volume (× the one-shot scale), 0 when muted; before master volume
    bool loop = false;
    bool oneShot = false;
    std::string sourcePath;    // the audio source's object, for logs and tests
};

// Where sound goes: the window's device, or nowhere (the silent backend). The audio
// system decides what plays and when a voice ends; a backend only mixes.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void StartVoice(const AudioVoice& voice) = 0;
    virtual void StopVoice(int id) = 0;
    virtual void SetVoiceVolume(int id, float volume) = 0;
    virtual void SetMasterVolume(float volume) = 0;
};

}  // namespace engine
