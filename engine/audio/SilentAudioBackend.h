#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// What a silent run played, one entry per started voice.
struct PlayedSound {
    std::string clip;
    std::string source;   // object path of the audio source
    float volume = 1.0f;  // before master volume
    float master = 1.0f;  // master volume when it started
    bool oneShot = false;
    bool loop = false;
    double time = 0.0;    // unscaled seconds since start
    std::int64_t frame = 0;
};

// Plays nothing and remembers everything: headless runs and tests.
class SilentAudioBackend : public AudioBackend {
public:
    void StartVoice(const AudioVoice& voice) override;
    void StopVoice(int id) override;
    void SetVoiceVolume(int id, float volume) override;
    void SetMasterVolume(float volume) override { master_ = volume; }

    const std::vector<PlayedSound>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }
    bool IsVoiceLive(int id) const { return live_.count(id) != 0; }
    std::size_t liveVoices() const { return live_.size(); }
    float VoiceVolume(int id) const;  // -1 for a voice that is not live
    float master() const { return master_; }

private:
    std::vector<PlayedSound> played_;
    std::map<int, float> live_;
    float master_ = 1.0f;
};

}  // namespace engine
