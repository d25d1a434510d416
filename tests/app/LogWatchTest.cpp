// Error-free play: which frames of log lines break the rule, and what the report says about them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/LogWatch.h"

namespace {

using engine::LogLevel;
using engine::LogLine;

// Feeds `frames` frames, frame f (from 1) logging what `lines(f)` gives; the moment is "frame f".
std::vector<std::string> Watch(app::LogWatch& watch, int frames, const std::function<std::vector<LogLine>(int)>& lines) {
    // The moment goes in as a callable that captures f by value, so whenever the watch calls it,
    // it names the frame it was passed with.
    for (int f = 1; f <= frames; ++f) watch.Frame(lines(f), [f] { return "frame " + std::to_string(f); });
    // What each Frame call returned is dropped above; the cases compare the list the watch has
    // gathered over the whole run, so order and duplicates count too.
    return watch.problems();
}

TEST(LogWatch, ErrorsAndLinesOfEveryFrameForASecondAreProblemsNamedWithTheirFirstFrame) {
    const LogLine error{LogLevel::Error, "Patrol: no points on /Teacher"};
    const LogLine warning{LogLevel::Warning, "no rigid body on /Player"};
    const LogLine debug{LogLevel::Debug, "score=0"};
    struct Case {
        const char* name;
        int frames;
        std::function<std::vector<LogLine>(int)> lines;
        std::vector<std::string> problems;
    };
    // The lambdas hold error, warning and debug by reference, so those three must outlive this
    // table. Several frame counts sit on the edge: with the gap at frame 50, the first run is 49
    // frames long and the second, 51 to 110, is exactly 60. Three warnings a frame for 40 frames
    // make 120 lines, which would be reported if lines were counted instead of frames.
    const std::vector<Case> cases = {
        {"an error once, at frame 7", 20, [&](int f) { return f == 7 ? std::vector{error} : std::vector<LogLine>{}; },
         {"ERROR first logged at frame 7: Patrol: no points on /Teacher"}},
        {"the same error twice is one problem", 20,
         [&](int f) { return f == 3 || f == 9 ? std::vector{error} : std::vector<LogLine>{}; },
         {"ERROR first logged at frame 3: Patrol: no points on /Teacher"}},
        {"a warning in 59 frames running", 59, [&](int) { return std::vector{warning}; }, {}},
        {"a warning in 60 frames running, from frame 1", 60, [&](int) { return std::vector{warning}; },
         {"WARN logged every frame for 60 frames, first at frame 1: no rigid body on /Player"}},
        {"a debug line from frame 11 on, for a long time: reported once", 300,
         [&](int f) { return f > 10 ? std::vector{debug} : std::vector<LogLine>{}; },
         {"DEBUG logged every frame for 60 frames, first at frame 11: score=0"}},
        {"every other frame is not every frame", 200,
         [&](int f) { return f % 2 ? std::vector{warning} : std::vector<LogLine>{}; }, {}},
        {"three times a frame for 40 frames counts 40 frames", 40,
         [&](int) { return std::vector{warning, warning, warning}; }, {}},
        {"a gap starts the count again", 110,
         [&](int f) { return f == 50 ? std::vector<LogLine>{} : std::vector{warning}; },
         {"WARN logged every frame for 60 frames, first at frame 51: no rigid body on /Player"}},
        {"the same text at two levels is two lines", 60,
         [&](int f) { return std::vector{f % 2 ? warning : LogLine{LogLevel::Debug, warning.message}}; }, {}},
        {"an error every frame is both", 60, [&](int) { return std::vector{error}; },
         {"ERROR first logged at frame 1: Patrol: no points on /Teacher",
          "ERROR logged every frame for 60 frames, first at frame 1: Patrol: no points on /Teacher"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new watch for each case keeps counts and reported lines from carrying over. The step
        // of 1/60 s makes a second 60 frames, and the empty list excuses no line.
        app::LogWatch watch(1.0f / 60.0f, {});
        EXPECT_EQ(Watch(watch, c.frames, c.lines), c.problems);
        EXPECT_EQ(watch.clean(), c.problems.empty());
    }
}

TEST(LogWatch, ASecondIsCountedInTheRunsOwnStepAndEachFrameReportsOnlyWhatItBrought) {
    // At 1/30 s a frame, one second is 30 frames, so the threshold follows the step and is not
    // fixed at 60.
    app::LogWatch slow(1.0f / 30.0f, {});
    EXPECT_EQ(slow.repeatFrames(), 30);
    const LogLine line{LogLevel::Debug, "tick"};
    // Frames 1 to 29 stay one short of the threshold, so each must return nothing; the empty
    // second argument gives no moment.
    for (int f = 1; f < 30; ++f) EXPECT_TRUE(slow.Frame({line}, {}).empty()) << f;
    const std::vector<std::string> found = slow.Frame({line}, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "DEBUG logged every frame for 30 frames, first at frame 1: tick");  // no `when`: the frame
    // Frame 31 continues a run already reported: it returns nothing new, while problems() still
    // holds the one entry.
    EXPECT_TRUE(slow.Frame({line}, {}).empty());
    EXPECT_EQ(slow.problems().size(), 1u);
}

TEST(LogWatch, ExpectedLinesPassByLevelAndTextAndEachSaysWhy) {
    // The entry excuses a warning that contains its text. Of the three lines below, the first
    // matches, the second has the text at another level, and the third has the level but words the
    // text differently.
    app::LogWatch watch(1.0f / 60.0f, {{LogLevel::Warning, "No sound device", "a headless run has no speakers"}});
    const std::vector<std::string> problems = Watch(watch, 60, [](int) {
        return std::vector<LogLine>{{LogLevel::Warning, "No sound device: the game goes on silent"},
                                    {LogLevel::Error, "No sound device: the game goes on silent"},
                                    {LogLevel::Warning, "No sound, the device is busy"}};
    });
    // The error is reported at frame 1, both repeats only at frame 60, which gives this order.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "ERROR first logged at frame 1: No sound device: the game goes on silent",
                            "ERROR logged every frame for 60 frames, first at frame 1: No sound device: the game "
                            "goes on silent",
                            "WARN logged every frame for 60 frames, first at frame 1: No sound, the device is busy"}));
    // This loop checks the program's own list of expected lines, not the one made up above.
    for (const app::ExpectedLine& e : app::LogWatch::Expected()) {
        EXPECT_FALSE(e.text.empty()) << e.reason;  // an empty text would let every line of its level pass
        EXPECT_GT(e.reason.size(), 10u) << e.text;
    }
}

}  // namespace
