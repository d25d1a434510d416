/*
 * Runs a cut-scene's object switching and animator keys against a clock, and keeps a shared list
 * of players that can supply a camera pose. Play binds the asset and its track objects and
 * evaluates time 0; Update then moves the clock and hands Evaluate the span just crossed.
 * boundAsset_ holds the asset being played, so assigning `asset` meanwhile takes effect only at
 * the next Play. Stop, reached from the end, a call or OnDisable, applies the tracks' final states
 * and then calls the listeners.
 */
#include "engine/kits/TimelinePlayer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/animation/Animator.h"
#include "engine/kits/TimelineAssetField.h"

namespace engine {

namespace {
// Players that started an asset with camera keys, oldest first.
std::vector<Ref<TimelinePlayer>>& cameraPlayers() {
    static std::vector<Ref<TimelinePlayer>> list;
    return list;
}
// Drops dead references along with the given player, so the list does not grow as players are
// destroyed.
void Forget(const TimelinePlayer& player) {
    auto& list = cameraPlayers();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<TimelinePlayer>& r) { return !r || r.TryGet() == &player; }),
               list.end());
}
}  // namespace

void TimelinePlayer::describe(Fields& f) {
    f.field("asset", &TimelinePlayer::asset);
    f.field("playOnAwake", &TimelinePlayer::playOnAwake);
    f.field("extrapolation", &TimelinePlayer::extrapolation);
    f.readOnly("time", &TimelinePlayer::time);
    f.readOnly("duration", &TimelinePlayer::duration);
    f.readOnly("state", &TimelinePlayer::state);
    // Play is overloaded, so the cast picks the version without arguments.
    f.op("Play", static_cast<void (TimelinePlayer::*)()>(&TimelinePlayer::Play));
    f.op("Pause", &TimelinePlayer::Pause);
    f.op("Resume", &TimelinePlayer::Resume);
    f.op("Stop", &TimelinePlayer::Stop);
}

void TimelinePlayer::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warningf("Can not play a disabled timeline player on '{}'", gameObject().Path());
        return;
    }
    // Going on from a pause keeps time_ and the earlier binding. If `asset` was changed during the
    // pause, this falls through to Stop and a fresh start.
    if (state_ == State::Paused && boundAsset_ == asset && asset) {
        state_ = State::Playing;
        return;
    }
    if (state_ == State::Playing && boundAsset_ == asset) return;
    if (state_ != State::Stopped) Stop();
    if (!asset) {
        Log::Errorf("Timeline player on '{}' has no timeline to play", gameObject().Path());
        return;
    }
    Bind();
    time_ = 0.0;
    state_ = State::Playing;
    if (!boundAsset_->camera.empty()) {
        // Removing the player before appending it keeps one entry per player and puts the latest
        // start last, the order LatestWithCamera relies on.
        Forget(*this);
        cameraPlayers().emplace_back(this);
    }
    // Applies the first frame at once. Evaluate leaves out keys at `from` itself, so -1 lets keys
    // at time 0 fire.
    Evaluate(-1.0, 0.0);
}

void TimelinePlayer::Play(TimelineAssetPtr other) {
    if (state_ != State::Stopped) Stop();
    asset = std::move(other);
    Play();
}

void TimelinePlayer::Pause() {
    if (state_ == State::Playing) state_ = State::Paused;
}

void TimelinePlayer::Stop() {
    if (state_ == State::Stopped) return;
    // Set before any object is switched: if that disables this player, OnDisable calls Stop again
    // and the nested call returns at the check above.
    state_ = State::Stopped;
    time_ = 0.0;
    Forget(*this);
    if (boundAsset_) {
        const auto& tracks = boundAsset_->activations;
        for (size_t i = 0; i < tracks.size() && i < bound_.size(); ++i) {
            GameObject* object = bound_[i].object.TryGet();
            if (!object) continue;
            switch (tracks[i].after) {
                case TimelineAsset::After::Leave: break;
                case TimelineAsset::After::Revert: object->SetActive(bound_[i].wasActive); break;
                case TimelineAsset::After::Active: object->SetActive(true); break;
                case TimelineAsset::After::Inactive: object->SetActive(false); break;
            }
        }
    }
    RaiseStopped();
}

double TimelinePlayer::duration() const {
    // While playing or paused this is the bound asset's length, so a newly assigned `asset` does
    // not move the end of the running one.
    const TimelineAssetPtr& a = state_ != State::Stopped && boundAsset_ ? boundAsset_ : asset;
    return a ? a->duration : 0.0;
}

std::optional<TimelineAsset::Pose> TimelinePlayer::CameraPose() const {
    if (state_ == State::Stopped || !boundAsset_) return std::nullopt;
    return boundAsset_->CameraAt(time_);
}

void TimelinePlayer::OnStopped(const Object& owner, std::function<void(TimelinePlayer&)> listener) {
    listeners_.push_back({owner.Life(), std::move(listener)});
}

Ref<TimelinePlayer> TimelinePlayer::LatestWithCamera() {
    auto& list = cameraPlayers();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<TimelinePlayer>& r) { return !r; }), list.end());
    // Newest first; stopped players give no pose and are passed over.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->CameraPose()) return *it;
    return {};
}

void TimelinePlayer::OnEnable() {
    if (playOnAwake && asset) Play();
}

void TimelinePlayer::OnDisable() { Stop(); }

void TimelinePlayer::Update() {
    if (state_ != State::Playing) return;
    const double from = time_;
    const double end = duration();
    time_ += Time::deltaTime;
    // The small margin counts a time that rounding left just short of the end as the end.
    if (time_ + 1e-9 < end) {
        Evaluate(from, time_);
        return;
    }
    switch (extrapolation) {
        case WrapMode::None:
            time_ = end;
            Evaluate(from, end);
            Stop();
            break;
        case WrapMode::Hold:
            // The state stays Playing, so later frames evaluate the empty span from end to end: no
            // key fires again, but the tracks' active states are still enforced.
            time_ = end;
            Evaluate(from, end);
            break;
        case WrapMode::Loop:
            // Finishes the lap before wrapping. With a duration of 10, a step from 9.9 to 10.2
            // fires the keys after 9.9 up to 10, then sets the time to 0.2 and fires those from 0
            // to 0.2.
            Evaluate(from, end);
            if (state_ != State::Playing) break;
            // A duration of zero is kept away from fmod, which would give NaN.
            time_ = end > 0.0 ? std::fmod(time_, end) : 0.0;
            Evaluate(-1.0, time_);
            break;
    }
}

void TimelinePlayer::Bind() {
    boundAsset_ = asset;
    bound_.clear();
    for (const auto& track : boundAsset_->activations) {
        Bound b{GameObject::Find(track.object), false};
        if (b.object)
            b.wasActive = b.object->activeSelf();
        else
            Log::Errorf("Timeline '{}' on '{}': activation track object '{}' not found", boundAsset_->name,
                        gameObject().Path(), track.object);
        // Pushed even when the object was not found, so that bound_[i] still belongs to
        // activations[i].
        bound_.push_back(b);
    }
}

void TimelinePlayer::Evaluate(double from, double to) {
    // Switching objects may run their callbacks, which may stop or destroy this player.
    const TimelineAssetPtr playing = boundAsset_;
    // The shared token can still be asked whether the player exists after a callback has destroyed
    // it.
    const std::shared_ptr<LifeToken> self = Life();
    const auto& tracks = playing->activations;
    for (size_t i = 0; i < tracks.size() && i < bound_.size(); ++i) {
        GameObject* object = bound_[i].object.TryGet();
        if (!object) continue;
        const bool on = tracks[i].ActiveAt(to);
        if (object->activeSelf() != on) object->SetActive(on);
        // The token is tested first because state_ and boundAsset_ may only be read while the
        // player lives. A changed boundAsset_ means a callback started another timeline.
        if (!self->object || state_ == State::Stopped || boundAsset_ != playing) return;
    }
    for (const auto& key : playing->animations) {
        // The span excludes `from` and includes `to`, so adjoining frames fire a key once: one at
        // 2.0 fires in 1.9 to 2.0, not in 2.0 to 2.1.
        if (key.time <= from || key.time > to) continue;
        ApplyAnimationKey(key);
        if (!self->object || state_ == State::Stopped || boundAsset_ != playing) return;
    }
}

void TimelinePlayer::ApplyAnimationKey(const TimelineAsset::AnimationKey& key) {
    // Looked up when the key fires, unlike the activation objects, which are bound at Play.
    Ref<GameObject> object = GameObject::Find(key.object);
    Ref<Animator> animator = object ? object->GetComponent<Animator>() : Ref<Animator>();
    if (!animator) {
        Log::Errorf("Timeline '{}' at {} s: {} '{}' for '{}' not applied: {}", boundAsset_->name, key.time,
                    key.kind == TimelineAsset::AnimationKey::Kind::Trigger ? "trigger" : "parameter", key.parameter,
                    key.object, object ? "the object has no animator" : "no such object");
        return;
    }
    switch (key.kind) {
        case TimelineAsset::AnimationKey::Kind::Trigger: animator->SetTrigger(key.parameter); break;
        case TimelineAsset::AnimationKey::Kind::Bool: animator->SetBool(key.parameter, key.value != 0.0f); break;
        case TimelineAsset::AnimationKey::Kind::Int:
            // Clamped to fit an int before rounding to the nearest whole number, so 2.6 becomes 3.
            animator->SetInteger(key.parameter, static_cast<int>(std::lround(std::clamp(key.value, -2.0e9f, 2.0e9f))));
            break;
        case TimelineAsset::AnimationKey::Kind::Float: animator->SetFloat(key.parameter, key.value); break;
    }
}

void TimelinePlayer::RaiseStopped() {
    std::vector<Listener> current;
    for (Listener& l : listeners_)
        if (l.owner && l.owner->object) current.push_back(l);
    // Listeners whose owner is gone are dropped here. The calls run over the copy, so a listener
    // may add another, which is first heard at the next stop.
    listeners_ = current;
    const std::shared_ptr<LifeToken> self = Life();
    // Taken beforehand, since a listener may destroy the player and then throw.
    const std::string path = gameObject().Path();
    for (Listener& l : current) {
        if (!self->object) return;
        // An earlier listener in this round may have destroyed this one's owner.
        if (!l.owner->object) continue;
        try {
            l.call(*this);
        } catch (const std::exception& e) {
            Log::Errorf("Exception in a stopped listener of the timeline player on '{}': {}", path, e.what());
        }
    }
}

}  // namespace engine
