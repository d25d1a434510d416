/*
 * Turns the events that engine::Input reports at its tap into recorded frames, one Heard call at a
 * time. Focus and ClockJump only leave notes, which the next Heard puts into its frame and then
 * clears. Start sets the tap after the header is written, and Finish takes it away before writing
 * the end line.
 */
#include "app/InputRecorder.h"

#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/input/Input.h"

namespace app {

std::unique_ptr<InputRecorder> InputRecorder::Start(const std::filesystem::path& file, const InputRecording& header,
                                                    std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + file.string();
        return nullptr;
    }
    InputRecording::WriteHeader(out, header);
    out.flush();
    std::unique_ptr<InputRecorder> recorder(new InputRecorder(std::move(out)));
    // The tap holds a bare pointer to the recorder, so Finish, which the destructor also calls,
    // has to unhook it before the object goes.
    engine::Input::SetTap([r = recorder.get()](const std::vector<engine::InputEvent>& queued) { r->Heard(queued); });
    return recorder;
}

InputRecorder::InputRecorder(std::ofstream out) : out_(std::move(out)) {}

InputRecorder::~InputRecorder() { Finish(); }

void InputRecorder::Focus(bool focused) { pendingFocus_ = focused; }

// Jumps before one frame add up, +3600 and -600 giving +3000, while for Focus the last call wins.
void InputRecorder::ClockJump(std::int64_t seconds) { pendingJump_ += seconds; }

void InputRecorder::Heard(const std::vector<engine::InputEvent>& queued) {
    RecordedFrame f;
    f.frame = engine::Time::frameCount;
    // The frame time is stored only when it changes: three frames of 0.25 in a row give one dt, on
    // the first.
    if (const float dt = engine::Time::unscaledDeltaTime; !lastDt_ || *lastDt_ != dt) f.dt = lastDt_ = dt;
    f.focus = pendingFocus_;
    f.clockJump = pendingJump_;
    f.events = queued;
    if (onFrame) onFrame(f);
    pendingFocus_.reset();
    pendingJump_ = 0;
    lastFrame_ = f.frame;
    InputRecording::WriteFrame(out_, f);
    out_.flush();  // a crash report's replay needs every frame up to the crash
}

void InputRecorder::Finish() {
    if (finished_) return;
    finished_ = true;
    engine::Input::SetTap(nullptr);
    InputRecording::WriteEnd(out_, lastFrame_);
    out_.flush();
}

std::vector<InputRecording::Setting> InputRecorder::SettingsOf(const engine::SettingsStore& store) {
    // A key holds one type: read as text it gives the default back when it holds an integer.
    static constexpr std::string_view kNotText = "\x01not text\x01";
    std::vector<InputRecording::Setting> settings;
    for (const std::string& key : store.Keys()) {
        std::string text = store.GetString(key, kNotText);
        if (text == kNotText)
            settings.emplace_back(key, store.GetInt(key));
        else
            settings.emplace_back(key, std::move(text));
    }
    return settings;
}

}  // namespace app
