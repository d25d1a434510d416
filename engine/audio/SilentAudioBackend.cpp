/*
 * Logs every started voice and tracks the current volume of live ones without making sound.
 */
#include "engine/audio/SilentAudioBackend.h"

#include "engine/Time.h"

namespace engine {

void SilentAudioBackend::StartVoice(const AudioVoice& voice) {
    // The volumes are copied at the start; later changes and StopVoice leave the entry as it was.
    played_.push_back({voice.clip ? voice.clip->name() : std::string(), voice.sourcePath, voice.volume, master_,
                       voice.oneShot, voice.loop, Time::unscaledTime, Time::frameCount});
    live_[voice.id] = voice.volume;
}

void SilentAudioBackend::StopVoice(int id) { live_.erase(id); }

void SilentAudioBackend::SetVoiceVolume(int id, float volume) {
    if (auto it = live_.find(id); it != live_.end()) it->second = volume;
}

float SilentAudioBackend::VoiceVolume(int id) const {
    auto it = live_.find(id);
    return it == live_.end() ? -1.0f : it->second;
}

}  // namespace engine
