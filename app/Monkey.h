#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <map>
#include <string>
#include <vector>

#include "app/LogWatch.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/input/InputEvent.h"

namespace engine {
class Component;
class Engine;
class Scene;
class UiSystem;
}  // namespace engine

namespace app {

// The seeded random player: presses whatever buttons are on screen, drags what takes a drag, pushes the
// stick, types names, holds the back key, waits, and now and then moves the device clock on, in whatever
// scene the presses lead to. Every action goes in through the input stream (engine::Input) exactly as a
// player's would, so a recording of a monkey run replays without the monkey.
//
// After every frame it checks the game's promises:
//   - no exception reached the engine's callback wrapper (Engine::caughtExceptions), a listener, a timeline,
//     an advert callback or a button's bound call (their "Exception in ..." and "... threw" log lines);
//   - the saved "Level" stays in 0..10;
//   - "SavedQuest" never falls, except by the main menu's reset of all data;
//   - the coins ("TotalScore") never fall, except by that reset or by exactly the price of the shop's item
//     once for a press of its buy button, and never go below zero;
//   - the time scale is 0 or 1;
//   - nothing is logged as an error and no line is logged every frame for a second, bar the lines every
//     unattended run expects (app/LogWatch.h);
//   - no soft lock: within every minute of play the scene changes, the progress above moves or something
//     on screen can be pressed.
// The first broken promise ends the run with a report: the seed, the event number, the promise, the last
// events and the last log lines.
//
// Same seed, same build, same content: the same run. The draws use std::mt19937 with our own mapping to
// ranges, never the standard library's distributions, whose results differ between libraries.
class Monkey {
public:
    class Random {
    public:
        explicit Random(std::uint32_t seed) : bits_(seed) {}
        // Uniform in 0..n-1 (n >= 1), by rejection: draws are masked to the next power of two and redrawn
        // while too large, so no value is favoured.
        std::uint32_t Below(std::uint32_t n);
        // Uniform in lo..hi, both included.
        int Between(int lo, int hi);
        // Uniform in [0, 1), from the top 24 bits of one draw.
        float Unit();
        bool OneIn(std::uint32_t n) { return Below(n) == 0; }

    private:
        std::mt19937 bits_;
    };

    Monkey(engine::Engine& engine, std::uint32_t seed);

    // Every event to stderr as it starts (--monkey-trace).
    bool trace = false;
    // The monkey moved the device clock by this many seconds, before the next frame.
    std::function<void(std::int64_t seconds)> onClockJump;

    // Plays `events` actions. True when every frame kept every promise; false at the first that broke one,
    // with report() saying which.
    bool Run(long events);
    const std::string& report() const { return report_; }

    // What the run did, for the summary line.
    long eventsRun() const { return event_; }
    long framesRun() const { return frames_; }
    // Frames run in each scene, by name.
    const std::map<std::string, long>& sceneFrames() const { return scenes_; }
    std::string Summary() const;

private:
    struct Target {
        engine::Ref<engine::GameObject> object;
        glm::vec2 centre{0.0f};  // screen pixels
        bool inputField = false;
    };
    // Everything a tap at its centre would reach: buttons, input fields, the joystick, pedals...
    std::vector<Target> Targets() const;
    void PressSomething();
    void TypeName();
    void PushStick();
    void DragSomething();
    void HoldBack();
    void Wait();
    void TapAnywhere();
    void JumpClock();

    void Click(glm::vec2 at, int holdFrames);
    void Queue(const engine::InputEvent& e) const;
    // Runs frames, checking after each; false once a promise broke.
    bool Frames(int count);
    bool Check();
    // False (after Fail) when the run has been stuck for a minute of play.
    bool CheckStuck(bool moved);
    void Note(std::string what);
    void Allow(const engine::Component* handler);
    void Fail(const std::string& why);

    engine::Engine& engine_;
    engine::UiSystem* ui_;
    std::uint32_t seed_;
    Random random_;
    long event_ = 0;
    long frames_ = 0;
    bool failed_ = false;
    std::string report_;
    std::deque<std::string> lastEvents_, lastLog_;
    std::map<std::string, long> scenes_;
    std::map<std::string, long> presses_;  // by object path
    // What the current event may do to the progress: one purchase lowers the coins by its price, the reset
    // clears everything.
    bool purchaseAllowed_ = false, resetAllowed_ = false;
    int lastLevel_ = 0, lastSavedQuest_ = 0, lastCoins_ = 0;
    std::uint64_t caughtBefore_ = 0;
    LogWatch watch_;
    // The soft-lock watch: the scene of the last frame, and the frames since anything moved on.
    const engine::Scene* lastScene_ = nullptr;
    std::string lastSceneName_;
    long stuckFrames_ = 0;
    std::string stuckSince_;
    const long stuckLimit_;  // a minute of play in fixed steps
};

}  // namespace app
