#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>

#include "app/InputRecorder.h"
#include "app/InputRecording.h"
#include "app/ReplayClock.h"

namespace engine {
class Engine;
class Scene;
class SettingsStore;
}  // namespace engine

namespace app {

// What --record, --replay and --monkey add to a run, whoever drives its frames: the fenced device clock
// (ReplayClock), the recorder when there is one, and a state hash line ("hash FRAME H", app/StateHash.h)
// every 60 frames and once more at the end ("final FRAME H"). Made before the game is built, so that the
// first scene already sees the fenced clock; attached to the engine once it exists.
class RunRecording {
public:
    // Starts a recording into `file` of a run that begins with `store`'s values on a screen of `width` x
    // `height` pixels. The clock starts at `clockStart` and the game's draws from `drawSeed` when given (a
    // monkey run, which its seed alone decides), else at the wall clock and from a fresh random seed.
    // None (with `error`) when the file cannot be written.
    static std::unique_ptr<RunRecording> Record(const std::filesystem::path& file, const engine::SettingsStore& store,
                                                int width, int height, std::string& error,
                                                std::optional<std::int64_t> clockStart = {},
                                                std::optional<std::uint32_t> drawSeed = {});
    // A recording kept only for a crash report (app/CrashReporter.h), in the reports folder: it prints no
    // hashes, and the file goes when the run finishes. None when that file cannot be written.
    // `followWallClock` (the player's window): the device clock stays with the wall clock, through recorded
    // jumps, so that a machine that slept or a game left open overnight still sees the real date.
    static std::unique_ptr<RunRecording> RecordForCrashReports(const engine::SettingsStore& store, int width,
                                                               int height, std::optional<std::int64_t> clockStart = {},
                                                               std::optional<std::uint32_t> drawSeed = {},
                                                               bool followWallClock = false);
    // A run that follows a recording (a replay), or a monkey run that records nothing: the clock starts at
    // `clockStart` and the game's draws from `drawSeed`.
    static std::unique_ptr<RunRecording> Follow(std::int64_t clockStart, std::uint32_t drawSeed, bool printHashes);

    ~RunRecording();
    RunRecording(const RunRecording&) = delete;
    RunRecording& operator=(const RunRecording&) = delete;

    // Hangs the clock and the hashes on the engine's frame end.
    void Attach(engine::Engine& engine);
    // The final hash line and the recording's "end"; detaches from the engine.
    void Finish();

    ReplayClock& clock() { return clock_; }
    InputRecorder* recorder() { return recorder_.get(); }
    // The device clock moves on by `seconds` before the next frame (and the recording says so).
    void JumpClock(std::int64_t seconds);
    // From now on the device clock stays within two seconds of the wall clock, through recorded jumps.
    void FollowWallClock() { followWallClock_ = true; }

private:
    RunRecording(std::int64_t clockStart, std::uint32_t drawSeed, bool printHashes);
    void FrameEnded();
    // What the driver changed since the last frame ended, into the frame about to run.
    void NoteChangesBetweenFrames(RecordedFrame& frame);
    void TakeSnapshot();

    ReplayClock clock_;
    std::unique_ptr<InputRecorder> recorder_;
    engine::Engine* engine_ = nullptr;
    bool printHashes_ = false;
    bool finished_ = false;
    std::filesystem::path liveFile_;  // the crash reports' own recording, removed at the end
    bool followWallClock_ = false;
    // The state at the end of the last frame, to see what the driver changed before the next.
    std::vector<InputRecording::Setting> settingsAtEnd_;
    const engine::Scene* sceneAtEnd_ = nullptr;
    float timeScaleAtEnd_ = 1.0f;
    glm::ivec2 screen_{0};  // as the last frame's input saw it
};

}  // namespace app
