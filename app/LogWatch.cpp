#include "app/LogWatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace app {

// Every line here must say why a run that logs it is still playing as it should. A fault in the content
// or the code is never listed: it is mended where it belongs.
const std::vector<ExpectedLine>& LogWatch::Expected() {
    static const std::vector<ExpectedLine> lines = {
        {engine::LogLevel::Debug, "score=",
         "the main menu and the shop write the coins to the debug log in every frame, as their Update is meant to"},
    };
    return lines;
}

LogWatch::LogWatch(float frameStep, std::vector<ExpectedLine> expected)
    : expected_(std::move(expected)),
      repeatFrames_(frameStep > 0.0f ? std::max(2, static_cast<int>(std::lround(1.0 / frameStep))) : 60) {}

bool LogWatch::IsExpected(const engine::LogLine& line) const {
    for (const ExpectedLine& e : expected_)
        if (e.level == line.level && line.message.find(e.text) != std::string::npos) return true;
    return false;
}

std::vector<std::string> LogWatch::Frame(const std::vector<engine::LogLine>& lines,
                                         const std::function<std::string()>& when) {
    ++frame_;
    std::vector<std::string> found;
    std::string now;
    bool asked = false;
    auto where = [&]() -> const std::string& {
        if (!asked) {
            now = when ? when() : fmt::format("frame {}", frame_);
            asked = true;
        }
        return now;
    };
    for (const engine::LogLine& line : lines) {
        if (IsExpected(line)) continue;
        std::string key = fmt::format("{} {}", engine::Log::LevelName(line.level), line.message);
        if (line.level == engine::LogLevel::Error && errorsSeen_.insert(key).second)
            found.push_back(fmt::format("ERROR first logged at {}: {}", where(), line.message));
        Streak& streak = streaks_[key];
        if (streak.last == frame_) continue;  // twice in one frame is one frame
        if (streak.last != frame_ - 1 || streak.first == 0) {
            streak.first = frame_;
            streak.when = where();
        }
        streak.last = frame_;
        if (frame_ - streak.first + 1 >= repeatFrames_ && repeatsSeen_.insert(key).second)
            found.push_back(fmt::format("{} logged every frame for {} frames, first at {}: {}",
                                        engine::Log::LevelName(line.level), repeatFrames_, streak.when,
                                        line.message));
    }
    // Only lines of this frame can go on into the next.
    std::erase_if(streaks_, [this](const auto& entry) { return entry.second.last != frame_; });
    problems_.insert(problems_.end(), found.begin(), found.end());
    return found;
}

}  // namespace app
