#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

// Sound out of SDL2's audio device. The engine changes voices on the main thread while SDL's
// audio thread mixes them in its callback; one mutex guards the voice list and the master
// volume, held only for a few multiplications a sample, never while the main thread waits on
// anything else. A voice that is not looping ends at its clip's end by itself; the audio system
// stops it a frame later, which is harmless.
class SdlAudioBackend final : public AudioBackend {
public:
    // Opens the default output device (stereo, 32-bit float; SDL converts to what the device takes)
    // and starts it. None when there is no device; `whyNot` then says why.
    static std::unique_ptr<SdlAudioBackend> Open(std::string& whyNot);
    // The device backend, or when there is none the silent backend, after logging why once per
    // process (a game restarting its audio should not repeat itself).
    static std::unique_ptr<AudioBackend> OpenOrSilent();

    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void StartVoice(const AudioVoice& voice) override;
    void StopVoice(int id) override;
    void SetVoiceVolume(int id, float volume) override;
    void SetMasterVolume(float volume) override;

    // Stops or restarts the device's callback (paused: the device plays silence).
    void SetPaused(bool paused);

    // The callback's work: fills `frames` interleaved frames of channels() floats with every
    // voice, each at its volume times the master volume, clipped to -1..1, and moves the voices
    // on. Muted (master 0) the output is silence but the voices still move on, so a sound that is
    // half over when the game mutes is half over when it unmutes, as the audio system expects.
    void Mix(float* out, int frames);

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    std::size_t liveVoices() const;
    float master() const;

private:
    SdlAudioBackend() = default;
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    struct Playing {
        AudioClipPtr clip;   // held so the samples outlive the main thread's last reference
        double position = 0; // in the clip's samples; advances by clip rate / device rate
        float volume = 1.0f;
        bool loop = false;
    };

    std::uint32_t device_ = 0;  // SDL_AudioDeviceID
    int rate_ = 0;
    int channels_ = 0;
    mutable std::mutex mutex_;
    std::map<int, Playing> voices_;  // guarded by mutex_
    float master_ = 1.0f;            // guarded by mutex_
};

}  // namespace engine
