#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// A sound: 16-bit mono samples at a fixed rate. Clips are shared, immutable
// assets; components hold them through AudioClipPtr (as an editor field: include
// engine/audio/AudioClipField.h). The game's clips are written at build time by
// tools/soundgen into <build>/content/sounds/.
class AudioClip {
public:
    static constexpr int kSampleRate = 44100;

    AudioClip(std::string name, std::vector<std::int16_t> samples, int sampleRate = kSampleRate);

    const std::string& name() const { return name_; }
    float length() const;  // seconds
    int frequency() const { return sampleRate_; }
    const std::vector<std::int16_t>& samples() const { return samples_; }
    // A clip whose file was missing or unreadable: it has a name and no sound.
    bool missing() const { return samples_.empty(); }

    // The clip "name" from the sound folders ("click" → <folder>/click.wav), cached by
    // name. A clip that cannot be read logs one error and comes back empty, so a
    // scene that names it still loads and playing it plays nothing.
    static AudioClipPtr Load(const std::string& name);

    // Where Load looks, in order. By default the build tree's generated sounds, then
    // the content folder's sounds/.
    static void SetSearchPaths(std::vector<std::string> folders);
    static const std::vector<std::string>& SearchPaths();
    // Forgets every cached clip (and which missing ones were already reported).
    static void ClearCache();

private:
    std::string name_;
    std::vector<std::int16_t> samples_;
    int sampleRate_;
};

}  // namespace engine
