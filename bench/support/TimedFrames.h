#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "engine/Engine.h"
#include "support/FrameSamples.h"
#include "support/FrameSplit.h"

namespace bench {

// A run of engine frames, one per benchmark iteration, each timed on its own, with the run's
// split by system and the errors in the log when it ended.
struct TimedFrames {
    FrameSamples samples;
    FrameSplit split;  // per frame
    int errors = 0;
    std::string firstError;

    // afterFrame, when given, runs after each frame outside its timing (to count what the frame did).
    static TimedFrames Run(benchmark::State& state, engine::Engine& engine, int frames,
                           const std::function<void()>& afterFrame = {});
    // The split as the counters scripts_us, sequences_us, physics_us, navigation_us, animation_us.
    void AddSplitCounters(benchmark::State& state) const;
};

}  // namespace bench
