#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/InputRecording.h"
#include "engine/input/InputEvent.h"

namespace engine {
class SettingsStore;
}

namespace app {

// Writes the input stream to a recording (app/InputRecording.h) as the frames take it in: it listens at
// engine::Input's tap, so it hears the window's devices, the monkey and the console alike. Focus changes
// and clock jumps are noted before the frame they come before. Each frame's lines are flushed as they are
// written, so a run that crashes leaves a file that replays up to the crash.
class InputRecorder {
public:
    // Creates the file and writes the header; none (with `error`) when the file cannot be written.
    static std::unique_ptr<InputRecorder> Start(const std::filesystem::path& file, const InputRecording& header,
                                                std::string& error);
    ~InputRecorder();  // stops listening and writes the "end" line if Finish was not called
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Adds to each frame's record, before it is written (the changes made between frames).
    std::function<void(RecordedFrame&)> onFrame;

    void Focus(bool focused);
    void ClockJump(std::int64_t seconds);
    // Stops listening and writes "end" with the frame the run stopped at.
    void Finish();
    bool ok() const { return static_cast<bool>(out_); }

    // The store's keys and values, to start a replay from.
    static std::vector<InputRecording::Setting> SettingsOf(const engine::SettingsStore& store);

private:
    explicit InputRecorder(std::ofstream out);
    void Heard(const std::vector<engine::InputEvent>& queued);

    std::ofstream out_;
    std::optional<float> lastDt_;
    std::optional<bool> pendingFocus_;
    std::int64_t pendingJump_ = 0;
    std::int64_t lastFrame_ = 0;
    bool finished_ = false;
};

}  // namespace app
