/*
 * Steps the engine once per benchmark iteration and times each frame alone, while the split by
 * system comes from the engine's accumulators read once before and once after the loop.
 */
#include "support/TimedFrames.h"

#include <chrono>

#include "engine/Log.h"

namespace bench {

TimedFrames TimedFrames::Run(benchmark::State& state, engine::Engine& engine, int frames,
                             const std::function<void()>& afterFrame) {
    using Clock = std::chrono::steady_clock;
    TimedFrames run;
    run.samples.Reserve(frames);
    const FrameSplit before = FrameSplit::Read(engine);
    for (auto _ : state) {
        const auto start = Clock::now();
        engine.Frame(engine.frameStep);
        run.samples.Add(std::chrono::duration<double>(Clock::now() - start).count());
        if (afterFrame) afterFrame();
    }
    // Divides by `frames`, not by the iterations run, so the benchmark must be registered with
    // Iterations(frames).
    run.split = (FrameSplit::Read(engine) - before).PerFrame(frames);
    for (const auto& line : engine::Log::Peek()) {
        if (line.level != engine::LogLevel::Error) continue;
        // The post-increment is 0 only for the first error, so that one leaves its message and
        // later ones are just counted.
        if (run.errors++ == 0) run.firstError = line.message;
    }
    return run;
}

void TimedFrames::AddSplitCounters(benchmark::State& state) const {
    state.counters["scripts_us"] = split.scripts * 1e6;
    state.counters["sequences_us"] = split.sequences * 1e6;
    state.counters["physics_us"] = split.physics * 1e6;
    state.counters["navigation_us"] = split.navigation * 1e6;
    state.counters["animation_us"] = split.animation * 1e6;
}

}  // namespace bench
