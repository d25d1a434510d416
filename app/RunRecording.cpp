#include "app/RunRecording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "app/CrashReporter.h"
#include "app/StateHash.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/ui/UiSystem.h"
#include "npc/AIDialogManager.h"

namespace app {

std::unique_ptr<RunRecording> RunRecording::Record(const std::filesystem::path& file,
                                                   const engine::SettingsStore& store, int width, int height,
                                                   std::string& error, std::optional<std::int64_t> clockStart,
                                                   std::optional<std::uint32_t> drawSeed) {
    InputRecording header;
    header.screenWidth = width;
    header.screenHeight = height;
    header.clockStart = clockStart.value_or(ReplayClock::WallSeconds());
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0' && std::string(tz).find(' ') == std::string::npos)
        header.timeZone = tz;
    header.settings = InputRecorder::SettingsOf(store);
    header.drawSeed = drawSeed ? *drawSeed : std::random_device{}();
    std::unique_ptr<RunRecording> run(new RunRecording(header.clockStart, header.drawSeed, true));
    run->recorder_ = InputRecorder::Start(file, header, error);
    if (!run->recorder_) return nullptr;
    CrashReporter::SetRecording(file, CrashReporter::Recording::Written);
    return run;
}

std::unique_ptr<RunRecording> RunRecording::RecordForCrashReports(const engine::SettingsStore& store, int width,
                                                                  int height, std::optional<std::int64_t> clockStart,
                                                                  std::optional<std::uint32_t> drawSeed,
                                                                  bool followWallClock) {
    const std::filesystem::path file = CrashReporter::LiveRecordingFile();
    std::string error;
    std::unique_ptr<RunRecording> run = Record(file, store, width, height, error, clockStart, drawSeed);
    if (!run) {
        engine::Log::Warningf("No input recording for crash reports: {}", error);
        return nullptr;
    }
    run->printHashes_ = false;
    run->liveFile_ = file;
    if (followWallClock) run->FollowWallClock();
    CrashReporter::SetRecording(file, CrashReporter::Recording::Live);
    return run;
}

std::unique_ptr<RunRecording> RunRecording::Follow(std::int64_t clockStart, std::uint32_t drawSeed, bool printHashes) {
    return std::unique_ptr<RunRecording>(new RunRecording(clockStart, drawSeed, printHashes));
}

RunRecording::RunRecording(std::int64_t clockStart, std::uint32_t drawSeed, bool printHashes)
    : clock_(clockStart), printHashes_(printHashes) {
    // The seed is static state shared by the whole process, so two of these objects must not
    // overlap: the first one destroyed would clear the other's seed.
    AIDialogManager::drawSeed = drawSeed;
}

// Made before the game and gone after it: the engine is no more, only the file is left to close.
RunRecording::~RunRecording() {
    engine_ = nullptr;
    AIDialogManager::drawSeed.reset();
    Finish();
}

void RunRecording::Attach(engine::Engine& engine) {
    engine_ = &engine;
    engine.onFrameEnd = [this] { FrameEnded(); };
    // Taken at once so that the first recorded frame has a baseline; without it, every setting
    // already in the store would count as a change.
    TakeSnapshot();
    if (recorder_) recorder_->onFrame = [this](RecordedFrame& f) { NoteChangesBetweenFrames(f); };
}

void RunRecording::TakeSnapshot() {
    settingsAtEnd_ = InputRecorder::SettingsOf(engine::SettingsStore::Current());
    sceneAtEnd_ = &engine_->activeScene();
    timeScaleAtEnd_ = engine::Time::timeScale;
}

// Game code runs inside frames; what changes between them was done by the program driving the run (the
// automatic playthrough opens the level selection itself and unlocks levels in its scratch store).
void RunRecording::NoteChangesBetweenFrames(RecordedFrame& f) {
    // Finish() clears engine_ but leaves the recorder's callback in place, so a later call has to
    // stop here.
    if (!engine_) return;
    const std::vector<InputRecording::Setting> now = InputRecorder::SettingsOf(engine::SettingsStore::Current());
    for (const InputRecording::Setting& s : now)
        if (std::find(settingsAtEnd_.begin(), settingsAtEnd_.end(), s) == settingsAtEnd_.end()) f.settings.push_back(s);
    for (const InputRecording::Setting& s : settingsAtEnd_)
        if (std::none_of(now.begin(), now.end(), [&](const InputRecording::Setting& n) { return n.first == s.first; }))
            f.deletedKeys.push_back(s.first);
    if (engine::Time::timeScale != timeScaleAtEnd_) f.timeScale = engine::Time::timeScale;
    if (&engine_->activeScene() != sceneAtEnd_) f.scene = engine_->activeScene().name();
    // The window resized: pointer positions from here on are in the new size's pixels.
    if (const auto* ui = engine_->GetSystem<engine::UiSystem>(); ui && ui->screenSize() != screen_) {
        // A zero screen_ means no size has been seen yet, so the first size is only remembered;
        // going from 1280x720 to 1920x1080 later stores 1920x1080 in the frame.
        if (screen_ != glm::ivec2(0)) f.screen = ui->screenSize();
        screen_ = ui->screenSize();
    }
}

void RunRecording::JumpClock(std::int64_t seconds) {
    clock_.Jump(seconds);
    if (recorder_) recorder_->ClockJump(seconds);
}

void RunRecording::FrameEnded() {
    clock_.BeforeFrame();  // the clock for the frame that comes next
    if (followWallClock_) {
        // Game time lags the wall clock while the machine sleeps or frames are capped; a recorded jump
        // catches up and a replay makes the same one.
        constexpr std::int64_t kMostDrift = 2;  // seconds
        if (const std::int64_t drift = ReplayClock::WallSeconds() - clock_.Seconds(); drift > kMostDrift || drift < -kMostDrift)
            JumpClock(drift);
    }
    if (recorder_) TakeSnapshot();
    if (printHashes_ && engine::Time::frameCount % 60 == 0) {
        std::printf("%s\n", HashLine(engine::Time::frameCount, HashGameState(*engine_, engine::SettingsStore::Current())).c_str());
        std::fflush(stdout);
    }
    CrashReporter::CrashIfAskedAt(engine::Time::frameCount);
}

void RunRecording::Finish() {
    if (finished_) return;
    finished_ = true;
    if (engine_) {
        if (printHashes_) {
            const std::string line = HashLine(engine::Time::frameCount, HashGameState(*engine_, engine::SettingsStore::Current()));
            std::printf("final%s\n", line.substr(4).c_str());  // "final FRAME H"
            std::fflush(stdout);
        }
        engine_->onFrameEnd = nullptr;
        engine_ = nullptr;
    }
    if (recorder_) {
        CrashReporter::ClearRecording();  // a crash from here on is after the recorded run
        recorder_->Finish();
    }
    if (!liveFile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(liveFile_, ignored);
    }
}

}  // namespace app
