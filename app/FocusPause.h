#pragma once

namespace engine {
class Engine;
}

namespace app {

// What the window's focus does to the game. Losing it mutes the game and, in the play scene, opens the
// pause pop-up as the pause button does. Getting it back gives the sound back but does not resume: the
// player presses resume. When the pop-up is up (opened here or by the player) the silence is the pause
// pop-up's own, and its resume button ends it.
class FocusPause {
public:
    explicit FocusPause(engine::Engine& engine) : engine_(engine) {}

    void Changed(bool focused);
    bool away() const { return away_; }

private:
    bool PausePlayScene();

    engine::Engine& engine_;
    bool away_ = false;
    bool paused_ = false;
    float volumeBefore_ = 1.0f;
};

}  // namespace app
