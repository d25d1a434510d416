/*
 * Turns a clip name into shared samples. Load first looks in a process-wide cache; on a miss it
 * checks the name, walks the search folders in order and has ReadWav decode the file it finds. A
 * failure is cached too, as an empty clip, so Load returns a usable pointer and the same error is
 * not logged again until the cache is cleared. The store has no lock, so calls from several
 * threads at once are not supported.
 */
#include "engine/audio/AudioClip.h"

#include <SDL2/SDL_audio.h>
#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/Log.h"

namespace engine {

namespace {

std::vector<std::string> DefaultSearchPaths() {
    std::vector<std::string> paths;
#ifdef SCHOOLDAY_SOUNDS_DIR
    paths.emplace_back(SCHOOLDAY_SOUNDS_DIR);
#endif
#ifdef SCHOOLDAY_CONTENT_DIR
    paths.emplace_back(std::string(SCHOOLDAY_CONTENT_DIR) + "/sounds");
#endif
    return paths;
}

struct ClipStore {
    std::vector<std::string> paths = DefaultSearchPaths();
    std::map<std::string, AudioClipPtr> cache;
};
ClipStore& store() {
    // Built on first use, so a clip can be loaded even while other globals are still being
    // constructed.
    static ClipStore s;
    return s;
}

// Clip names are plain relative names: no way out of the sound folders.
bool ValidName(const std::string& name) {
    // An embedded NUL would cut the path short where it is passed on as a C string.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    // Compares whole path parts, so "ui/click" and "a..b" pass while "ui/../../click" is refused.
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return false;
    return true;
}

// Reads any WAV that SDL understands and converts it to 16-bit mono at our rate.
std::optional<std::vector<std::int16_t>> ReadWav(const std::string& file, std::string& error) {
    SDL_AudioSpec wavFormat;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.c_str(), &wavFormat, &data, &bytes)) {
        error = SDL_GetError();
        return std::nullopt;
    }
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_S16SYS, 1,
                                        AudioClip::kSampleRate);
    if (built < 0) {
        error = SDL_GetError();
        SDL_FreeWAV(data);
        return std::nullopt;
    }
    // SDL converts in place, so the buffer needs room for the largest stage, not just the input.
    // For example, 1000 bytes of 8-bit mono at 22050 Hz grow to about 4000 as 16-bit at 44100 Hz.
    std::vector<Uint8> buffer(static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult > 1 ? cvt.len_mult : 1));
    if (bytes > 0) std::memcpy(buffer.data(), data, bytes);
    // The bytes are copied by now; freeing them here also covers the failure return below.
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(bytes);
    if (built == 1 && SDL_ConvertAudio(&cvt) < 0) {
        error = SDL_GetError();
        return std::nullopt;
    }
    // SDL_ConvertAudio fills in len_cvt. When built is 0 the data already has the target format
    // and the input size stands.
    const size_t outBytes = built == 1 ? static_cast<size_t>(cvt.len_cvt) : bytes;
    // The division drops an odd trailing byte: 5 bytes give 2 samples.
    std::vector<std::int16_t> samples(outBytes / sizeof(std::int16_t));
    if (!samples.empty()) std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

}  // namespace

// A zero or negative rate falls back to kSampleRate, so length() never divides by zero.
AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate > 0 ? sampleRate : kSampleRate) {}

float AudioClip::length() const { return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_); }

AudioClipPtr AudioClip::Load(const std::string& requested) {
    std::string name = requested;
    // "click.wav" and "click" share one cache entry. A bare ".wav" is left as it is, since
    // stripping it would leave no name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) name.resize(name.size() - 4);

    ClipStore& s = store();
    if (auto it = s.cache.find(name); it != s.cache.end()) return it->second;

    std::vector<std::int16_t> samples;
    if (!ValidName(name)) {
        Log::Errorf("Audio clip '{}' is not a valid clip name; it will play nothing", requested);
    } else {
        std::string tried;
        std::string error;
        bool found = false;
        for (const std::string& folder : s.paths) {
            const std::string file = folder + "/" + name + ".wav";
            std::error_code ec;
            // The error_code overload does not throw on a file system error; such a folder counts
            // as not having the file.
            if (!std::filesystem::is_regular_file(file, ec)) {
                tried += (tried.empty() ? "" : ", ") + folder;
                continue;
            }
            found = true;
            if (auto read = ReadWav(file, error)) {
                samples = std::move(*read);
                if (samples.empty()) Log::Errorf("Audio clip '{}' in {} has no samples; it will play nothing", name, file);
            } else {
                Log::Errorf("Audio clip '{}' could not be read from {}: {}; it will play nothing", name, file, error);
            }
            // The first folder holding the file decides, even if reading failed; later folders are
            // not tried as a fallback.
            break;
        }
        if (!found)
            Log::Errorf("Audio clip '{}' not found (looked in: {}); it will play nothing", name,
                        tried.empty() ? "no sound folders" : tried);
    }
    auto clip = std::make_shared<const AudioClip>(name, std::move(samples));
    s.cache.emplace(name, clip);
    return clip;
}

void AudioClip::SetSearchPaths(std::vector<std::string> folders) {
    store().paths = std::move(folders);
    // Cached clips may come from the old folders. Components that hold one keep it alive and go on
    // using it until they load again.
    store().cache.clear();
}

const std::vector<std::string>& AudioClip::SearchPaths() { return store().paths; }

void AudioClip::ClearCache() { store().cache.clear(); }

}  // namespace engine
