/*
 * Owns the list of voices and mirrors it to the backend. Start adds a voice, Render updates
 * volumes and removes finished ones, and the stop methods tell the backend before erasing an
 * entry. A voice's end is worked out from its start time and clip length, never asked of the
 * backend, so timing is the same with or without a device.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"

namespace engine {

namespace {
// std::clamp would let NaN through, and since NaN differs from itself, Render would then see a
// changed volume every frame.
float ClampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<SilentAudioBackend>()) {
    master_ = ClampVolume(AudioListener::volume);
    backend_->SetMasterVolume(master_);
}

AudioSystem::~AudioSystem() {
    for (const Voice& v : voices_) backend_->StopVoice(v.id);
}

AudioSystem& AudioSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<AudioSystem>()) return *system;
    return engine.AddSystem(std::make_unique<AudioSystem>());
}

AudioSystem* AudioSystem::Find() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // Running voices are not carried over, not even loops. Ids still held by sources become stale
    // but harmless, because nextId_ keeps counting.
    for (const Voice& v : voices_) backend_->StopVoice(v.id);
    voices_.clear();
    backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    backend_->SetMasterVolume(master_);
}

SilentAudioBackend* AudioSystem::silent() { return dynamic_cast<SilentAudioBackend*>(backend_.get()); }

// Leaves out the master volume, which the backend applies: source volume 0.5 with scale 0.4 gives
// 0.2. A muted voice gets 0 but keeps running, so unmuting resumes it partway through.
float AudioSystem::VolumeOf(const Voice& v) const {
    const AudioSource* s = v.source.TryGet();
    if (!s || s->mute) return 0.0f;
    return ClampVolume(s->volume) * v.scale;
}

bool AudioSystem::Finished(const Voice& v) const {
    if (!v.source) return true;
    if (v.loop) return false;
    // The small margin absorbs rounding in the summed times: a 0.5 s clip started at 2.0 ends on
    // the frame that reaches 2.5, not one later.
    return Time::unscaledTime + 1e-9 >= v.startedAt + static_cast<double>(v.clip->length());
}

int AudioSystem::Start(AudioSource& source, const AudioClipPtr& clip, float volumeScale, bool loop, bool oneShot) {
    if (!clip || clip->missing()) return 0;  // a missing clip was reported when it was loaded
    // The master volume may have changed earlier this frame (pause, then a click).
    if (const float master = ClampVolume(AudioListener::volume); master != master_) {
        master_ = master;
        backend_->SetMasterVolume(master_);
    }
    // The scale is limited to 0..1, so a one-shot asked for at 1.5 plays at 1. The 0.0f is
    // replaced on the next line, as VolumeOf needs the finished voice.
    Voice v{nextId_++, Ref<AudioSource>(source), clip, Time::unscaledTime, ClampVolume(volumeScale), 0.0f, loop};
    v.volume = VolumeOf(v);
    AudioVoice voice{v.id, clip, v.volume, loop, oneShot, source.gameObject().Path()};
    voices_.push_back(v);
    backend_->StartVoice(voice);
    return v.id;
}

void AudioSystem::Stop(int id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
    // Id 0 and voices that have already ended land here and are ignored.
    if (it == voices_.end()) return;
    backend_->StopVoice(id);
    voices_.erase(it);
}

void AudioSystem::StopAll(const AudioSource& source) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        // Voices whose source no longer exists are swept out as well.
        if (it->source.TryGet() == &source || !it->source) {
            backend_->StopVoice(it->id);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

// A voice past its end counts as stopped even before Render removes it, so this can be false while
// voiceCount() still includes it.
bool AudioSystem::IsPlaying(int id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return !Finished(v);
    return false;
}

bool AudioSystem::AnyPlaying(const AudioSource& source) const {
    for (const Voice& v : voices_)
        if (v.source.TryGet() == &source && !Finished(v)) return true;
    return false;
}

void AudioSystem::Render() {
    const float master = ClampVolume(AudioListener::volume);
    if (master != master_) {
        master_ = master;
        backend_->SetMasterVolume(master_);
    }
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (Finished(*it)) {
            backend_->StopVoice(it->id);
            it = voices_.erase(it);
            continue;
        }
        const float volume = VolumeOf(*it);
        // The backend hears only about changes, not every voice every frame.
        if (volume != it->volume) {
            it->volume = volume;
            backend_->SetVoiceVolume(it->id, volume);
        }
        ++it;
    }
}

}  // namespace engine
