/*
 * Runs a playback clock and tells listeners when it reaches the clip's end. Play, Pause and Stop
 * set the state that Update reads. At the end Update wraps or finishes first and calls
 * RaiseLoopPoint last, so a listener sees the new state and may call Play itself.
 */
#include "engine/kits/VideoPlayer.h"

#include <cmath>
#include <exception>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

void VideoPlayer::describe(Fields& f) {
    f.field("clip", &VideoPlayer::clip);
    f.field("length", &VideoPlayer::length);
    f.field("isLooping", &VideoPlayer::isLooping);
    f.field("playOnAwake", &VideoPlayer::playOnAwake);
    f.readOnly("time", &VideoPlayer::time);
    f.readOnly("isPlaying", &VideoPlayer::isPlaying);
    f.readOnly("finished", &VideoPlayer::finished);
    f.op("Play", &VideoPlayer::Play);
    f.op("Pause", &VideoPlayer::Pause);
    f.op("Stop", &VideoPlayer::Stop);
}

void VideoPlayer::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warningf("Can not play a disabled video player on '{}'", gameObject().Path());
        return;
    }
    // Only a paused player keeps its time; calling this during playback starts over.
    if (!paused_) time_ = 0.0;
    playing_ = true;
    paused_ = false;
    finished_ = false;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() {
    // Leaves finished_ as it was.
    playing_ = paused_ = false;
    time_ = 0.0;
}

void VideoPlayer::OnLoopPointReached(const Object& owner, std::function<void(VideoPlayer&)> listener) {
    listeners_.push_back({owner.Life(), std::move(listener)});
}

void VideoPlayer::OnEnable() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() {
    if (!playing_) return;
    time_ += Time::unscaledDeltaTime;
    const double len = length > 0.0f ? length : 0.0;
    // The tolerance absorbs rounding in the summed frame times; a length of 0 ends on the first
    // update.
    if (time_ + 1e-9 < len) return;
    if (isLooping && len > 0.0) {
        // Keeps the overshoot: length 2.0 and time 2.1 go on from 0.1. A step spanning several
        // loops still notifies once.
        time_ = std::fmod(time_, len);
    } else {
        time_ = len;
        playing_ = false;
        finished_ = true;
    }
    RaiseLoopPoint();
}

void VideoPlayer::RaiseLoopPoint() {
    // Listeners of dead owners go; a listener may add more while we call.
    std::vector<Listener> current;
    for (Listener& l : listeners_)
        if (l.owner && l.owner->object) current.push_back(l);
    listeners_ = current;
    // Token and path are held locally because a listener may destroy this player, after which
    // members must not be touched.
    const std::shared_ptr<LifeToken> self = Life();
    const std::string path = gameObject().Path();
    for (Listener& l : current) {
        if (!self->object) return;  // a listener destroyed this player
        if (!l.owner->object) continue;
        try {
            l.call(*this);
        } catch (const std::exception& e) {
            Log::Errorf("Exception in a loop-point listener of the video player on '{}': {}", path, e.what());
        }
    }
}

}  // namespace engine
