#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/kits/TimelineAsset.h"

namespace engine {

class Fields;

// Plays a timeline asset in game time: switches the objects of its activation
// tracks, sets animator parameters at their times, and offers its camera pose to
// the cinematic camera controller. Disabling the player stops it.
class TimelinePlayer : public Behaviour {
public:
    enum class State { Stopped, Playing, Paused };
    // What happens at the end: stop, hold the last frame, or start over.
    enum class WrapMode { None, Hold, Loop };

    TimelineAssetPtr asset;
    bool playOnAwake = false;
    WrapMode extrapolation = WrapMode::None;

    void SetAsset(const std::string& name) { asset = TimelineAsset::Load(name); }

    void Play();                       // from the start, or on from a pause
    void Play(TimelineAssetPtr other); // that asset from its start
    void Pause();
    void Resume() { Play(); }
    // Back to time 0; the tracks' objects take their "after" states; listeners hear of it.
    void Stop();

    State state() const { return state_; }
    double time() const { return time_; }
    double duration() const;  // of the asset playing, else of `asset`
    // The camera pose now, when playing (or paused) an asset with camera keys.
    std::optional<TimelineAsset::Pose> CameraPose() const;

    // Called each time playback stops (at the end, by Stop, or by disabling the
    // player), for as long as `owner` lives.
    void OnStopped(const Object& owner, std::function<void(TimelinePlayer&)> listener);

    // The player that most recently started an asset with camera keys and is still
    // playing (or paused); none when there is none.
    static Ref<TimelinePlayer> LatestWithCamera();

    static void describe(Fields& f);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Bound {
        Ref<GameObject> object;
        bool wasActive = false;  // before playing, for "revert"
    };
    struct Listener {
        std::shared_ptr<LifeToken> owner;
        std::function<void(TimelinePlayer&)> call;
    };
    void Bind();
    void Evaluate(double from, double to);
    void ApplyAnimationKey(const TimelineAsset::AnimationKey& key);
    void RaiseStopped();

    State state_ = State::Stopped;
    double time_ = 0.0;
    std::vector<Bound> bound_;  // parallel to asset->activations
    TimelineAssetPtr boundAsset_;
    std::vector<Listener> listeners_;
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<TimelinePlayer::State> {
    static constexpr std::pair<TimelinePlayer::State, const char*> values[] = {
        {TimelinePlayer::State::Stopped, "Stopped"},
        {TimelinePlayer::State::Playing, "Playing"},
        {TimelinePlayer::State::Paused, "Paused"},
    };
};
template <>
struct EnumNames<TimelinePlayer::WrapMode> {
    static constexpr std::pair<TimelinePlayer::WrapMode, const char*> values[] = {
        {TimelinePlayer::WrapMode::None, "None"},
        {TimelinePlayer::WrapMode::Hold, "Hold"},
        {TimelinePlayer::WrapMode::Loop, "Loop"},
    };
};

}  // namespace engine
