#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/Log.h"
#include "engine/audio/SilentAudioBackend.h"

namespace engine {

namespace {

float ClampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& whyNot) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        whyNot = fmt::format("SDL audio could not start: {}", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend());
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms: short enough for a click to feel immediate
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = backend.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our float stereo to whatever the device really takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        whyNot = fmt::format("no audio device could be opened: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    backend->device_ = device;
    backend->rate_ = have.freq;
    backend->channels_ = have.channels;
    SDL_PauseAudioDevice(device, 0);
    return backend;
}

std::unique_ptr<AudioBackend> SdlAudioBackend::OpenOrSilent() {
    std::string whyNot;
    if (std::unique_ptr<SdlAudioBackend> backend = Open(whyNot)) return backend;
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) Log::Warningf("No sound: {}; the game plays silently", whyNot);
    return std::make_unique<SilentAudioBackend>();
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_ != 0) {
        // Closing waits for a running callback to finish, so it never sees a destroyed backend.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioBackend::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    const int frameBytes = static_cast<int>(sizeof(float)) * std::max(backend->channels_, 1);
    backend->Mix(reinterpret_cast<float*>(stream), bytes / frameBytes);
}

void SdlAudioBackend::StartVoice(const AudioVoice& voice) {
    if (!voice.clip || voice.clip->missing()) return;
    Playing playing{voice.clip, 0.0, ClampVolume(voice.volume), voice.loop};
    std::lock_guard lock(mutex_);
    voices_[voice.id] = std::move(playing);
}

void SdlAudioBackend::StopVoice(int id) {
    AudioClipPtr last;  // released after the lock: the clip's memory is not freed under it
    {
        std::lock_guard lock(mutex_);
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        last = std::move(it->second.clip);
        voices_.erase(it);
    }
}

void SdlAudioBackend::SetVoiceVolume(int id, float volume) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(id); it != voices_.end()) it->second.volume = ClampVolume(volume);
}

void SdlAudioBackend::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = ClampVolume(volume);
}

void SdlAudioBackend::SetPaused(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

std::size_t SdlAudioBackend::liveVoices() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

float SdlAudioBackend::master() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void SdlAudioBackend::Mix(float* out, int frames) {
    if (out == nullptr || frames <= 0) return;
    const int channels = std::max(channels_, 1);
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::fill(out, out + count, 0.0f);
    const double deviceRate = rate_ > 0 ? rate_ : AudioClip::kSampleRate;

    std::lock_guard lock(mutex_);
    for (auto it = voices_.begin(); it != voices_.end();) {
        Playing& v = it->second;
        const std::vector<std::int16_t>& samples = v.clip->samples();
        const double size = static_cast<double>(samples.size());
        const double step = v.clip->frequency() / deviceRate;
        const float gain = v.volume * master_ / 32768.0f;
        bool ended = false;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= size) {
                if (!v.loop) {
                    ended = true;
                    break;
                }
                v.position = std::fmod(v.position, size);
            }
            // Linear between neighbouring samples, so clips at other rates do not alias badly.
            const std::size_t i = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            const std::size_t next = i + 1 < samples.size() ? i + 1 : (v.loop ? 0 : i);
            const float sample = samples[i] + (samples[next] - samples[i]) * frac;
            const float value = sample * gain;
            for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(f) * channels + c] += value;
            v.position += step;
        }
        // A finished voice leaves the list here; its clip is only ever freed here if the main
        // thread let go of it too, which costs no more than a free() in a callback.
        it = ended ? voices_.erase(it) : std::next(it);
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
