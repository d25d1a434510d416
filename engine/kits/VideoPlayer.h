#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

class Fields;

// Plays a video clip for its length in real time (a paused game does not stop it).
// Nothing is decoded: the renderer draws the clip by name while it plays.
class VideoPlayer : public Behaviour {
public:
    std::string clip;        // what the renderer draws, e.g. "logo"
    float length = 0.0f;     // seconds
    bool isLooping = false;
    bool playOnAwake = true; // starts each time the player becomes enabled

    void Play();   // from the start, or on from a pause
    void Pause();
    void Stop();   // back to the start
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    double time() const { return time_; }
    // Reached the end of a clip that does not loop; cleared by the next Play.
    bool finished() const { return finished_; }

    // Called each time the end of the clip is reached (every loop when looping),
    // for as long as `owner` lives.
    void OnLoopPointReached(const Object& owner, std::function<void(VideoPlayer&)> listener);

    static void describe(Fields& f);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Listener {
        std::shared_ptr<LifeToken> owner;
        std::function<void(VideoPlayer&)> call;
    };
    void RaiseLoopPoint();

    double time_ = 0.0;
    bool playing_ = false;
    bool paused_ = false;
    bool finished_ = false;
    std::vector<Listener> listeners_;
};

}  // namespace engine
