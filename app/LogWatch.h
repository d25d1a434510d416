#pragma once
// Error-free play: the unattended runs (the automatic playthrough, the monkey, a replay) hand every frame's
// log lines to a LogWatch, and play that logs an error, or logs the same line every frame for a second,
// fails the run. The few lines that are expected in such a run are listed once, each with its reason, in
// LogWatch.cpp.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Log.h"

namespace app {

// A line the game may log in an unattended run without breaking the rule.
struct ExpectedLine {
    engine::LogLevel level;
    std::string_view text;    // found anywhere in the message
    std::string_view reason;  // why it is no fault
};

class LogWatch {
public:
    // The lines every unattended run expects.
    static const std::vector<ExpectedLine>& Expected();

    // `frameStep`: the run's fixed step; a line in each of the frames that fill one second (60 at 1/60 s)
    // counts as logged every frame.
    explicit LogWatch(float frameStep, std::vector<ExpectedLine> expected = Expected());

    // Looks at the lines one frame logged. `when` says where the run is ("level 2 step 3 ..., frame 812"),
    // for the report; it is asked only in a frame where a line starts being seen. Returns the problems this
    // frame brought (each also kept in problems()).
    std::vector<std::string> Frame(const std::vector<engine::LogLine>& lines, const std::function<std::string()>& when);

    // Every problem so far, in the order found; one per distinct line and rule.
    const std::vector<std::string>& problems() const { return problems_; }
    bool clean() const { return problems_.empty(); }
    int repeatFrames() const { return repeatFrames_; }
    bool IsExpected(const engine::LogLine& line) const;

private:
    struct Streak {
        std::int64_t first = 0, last = 0;  // frames of this watch
        std::string when;                  // where the run was in the first of them
    };

    std::vector<ExpectedLine> expected_;
    int repeatFrames_;
    std::int64_t frame_ = 0;
    std::unordered_map<std::string, Streak> streaks_;  // by "LEVEL message", lines seen in the last frame
    std::unordered_set<std::string> errorsSeen_, repeatsSeen_;
    std::vector<std::string> problems_;
};

}  // namespace app
