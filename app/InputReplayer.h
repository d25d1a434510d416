#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>

#include "app/InputRecording.h"
#include "app/ReplayClock.h"

namespace engine {
class Engine;
class SettingsStore;
}  // namespace engine

namespace app {

// Plays a recording (app/InputRecording.h) back into a headless engine, frame by frame: the same frame
// times, the same events queued before the same frames, the same focus changes and device-clock jumps.
// Its settings store starts from the recorded values and lives in memory, so a replay never touches the
// player's own progress.
class InputReplayer {
public:
    explicit InputReplayer(InputRecording recording) : recording_(std::move(recording)) {}

    // The store the run started from, and the zone it ran in (set into TZ before anything reads it).
    std::unique_ptr<engine::SettingsStore> MakeStore() const;
    void ApplyTimeZone() const;
    // The screen the pointer positions belong to (before the first scene wakes).
    void Prepare(engine::Engine& engine) const;
    static void Prepare(engine::Engine& engine, glm::ivec2 screen);

    const InputRecording& recording() const { return recording_; }
    std::int64_t endFrame() const { return recording_.EndFrame(); }
    // Runs every recorded frame; `focus` hears the window's focus changes and `clock` the jumps; `frameDone`,
    // when given, is called after each frame.
    void Run(engine::Engine& engine, ReplayClock& clock, const std::function<void(bool)>& focus,
             const std::function<void()>& frameDone = {});

private:
    InputRecording recording_;
};

}  // namespace app
