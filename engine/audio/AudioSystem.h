#pragma once
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Ref.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource;
class SilentAudioBackend;

// Keeps the list of playing voices for the audio sources: ends them when their
// clip runs out (in real time, so a paused game's sounds still finish), follows
// source volume and mute changes and the master volume, and hands the mixing to
// a backend.
class AudioSystem : public EngineSystem {
public:
    // Without a backend the system is silent and records what played.
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioSystem() override;

    // The engine's audio system, added (silent) when the engine has none yet.
    static AudioSystem& Of(Engine& engine);
    static AudioSystem& Get() { return Of(Engine::Get()); }
    // The running engine's audio system if there is one; never adds.
    static AudioSystem* Find();

    // Stops every voice, then sounds go to the new backend (null: silent).
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // The silent backend in use, or null when sound goes to a device.
    SilentAudioBackend* silent();

    // Returns the voice id, or 0 when nothing plays (a missing clip plays nothing).
    int Start(AudioSource& source, const AudioClipPtr& clip, float volumeScale, bool loop, bool oneShot);
    void Stop(int voice);
    void StopAll(const AudioSource& source);
    bool IsPlaying(int voice) const;
    bool AnyPlaying(const AudioSource& source) const;
    std::size_t voiceCount() const { return voices_.size(); }

    void Render() override;

private:
    struct Voice {
        int id;
        Ref<AudioSource> source;
        AudioClipPtr clip;
        double startedAt;  // unscaled seconds
        float scale;       // the one-shot's own volume factor
        float volume;      // last volume given to the backend
        bool loop;
    };
    bool Finished(const Voice& v) const;
    float VolumeOf(const Voice& v) const;

    std::unique_ptr<AudioBackend> backend_;
    std::vector<Voice> voices_;
    int nextId_ = 1;
    float master_ = 1.0f;
};

}  // namespace engine
