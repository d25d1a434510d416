// Per-frame cost of "MainScene" without drawing, at the start of each of the ten levels: the
// level's saved index is set, the scene loads, its first frame runs the level's set-up, and then
// kFrames fixed 60 Hz frames are timed one by one (p50, p99) and split by the engine's own
// accumulators into scripts, sequences, physics, navigation and animation.
// Goals: p50 at most 0.3 ms, p99 at most 1 ms. The scene is whatever content/ holds when it runs.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/navigation/NavMeshSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/BenchGame.h"
#include "support/Figures.h"
#include "support/TimedFrames.h"

namespace {

constexpr int kFrames = 600;  // 10 s of play from the level's start
double g_worstP50 = 0.0, g_worstP99 = 0.0;
int g_levelsRun = 0;

std::size_t ObjectCount(engine::Scene& scene) {
    std::size_t n = 0;
    scene.ForEachObject([&](engine::GameObject&) { ++n; });
    return n;
}

void BM_MainSceneFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    bench::BenchGame game;
    engine::SettingsStore::Current().SetInt("Level", level - 1);
    if (!game.Load("MainScene")) {
        state.SkipWithError("MainScene is not in content/build.json");
        return;
    }
    engine::Engine& e = game.engine();
    e.RunFrames(1);  // Start and the level's set-up
    engine::Log::Clear();

    const bench::TimedFrames run = bench::TimedFrames::Run(state, e, kFrames);
    const bench::FrameSplit& split = run.split;
    const int errors = run.errors;
    const double p50 = run.samples.Percentile(50) * 1e3, p99 = run.samples.Percentile(99) * 1e3;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    run.AddSplitCounters(state);
    state.counters["objects"] = static_cast<double>(ObjectCount(e.activeScene()));
    state.counters["colliders"] = static_cast<double>(engine::PhysicsWorld::Of(e).colliderCount());
    state.counters["agents"] = static_cast<double>(engine::NavMeshSystem::Of(e).agentCount());
    state.counters["errors"] = errors;
    g_worstP50 = std::max(g_worstP50, p50);
    g_worstP99 = std::max(g_worstP99, p99);
    ++g_levelsRun;
    bench::Figures::Note(fmt::format(
        "level {:2}: p50 {:.3f} ms p99 {:.3f} ms | scripts {:.1f} us sequences {:.1f} us physics {:.1f} us "
        "navigation {:.1f} us animation {:.1f} us | {} objects, {} errors logged",
        level, p50, p99, split.scripts * 1e6, split.sequences * 1e6, split.physics * 1e6, split.navigation * 1e6,
        split.animation * 1e6, ObjectCount(e.activeScene()), errors));
}
BENCHMARK(BM_MainSceneFrame)->DenseRange(1, 10)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_levelsRun > 0) {
        bench::Figures::Add("mainscene_frame_p50_worst_level", g_worstP50, "ms", "<= 0.3 ms", g_worstP50 <= 0.3);
        bench::Figures::Add("mainscene_frame_p99_worst_level", g_worstP99, "ms", "<= 1 ms", g_worstP99 <= 1.0);
    }
    bench::Figures::PrintAll();
    return 0;
}
