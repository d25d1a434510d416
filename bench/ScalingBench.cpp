// Scaling: 10, 100 and 1,000 patrolling NPCs, each with a talk volume and a door of its own (the
// layout is in support/ScalingScene.h), in fixed 60 Hz frames without drawing. After kWarmUp
// frames (everyone walking, the first doors at work) kFrames frames are timed one by one.
// Goals: the cost per NPC per frame within 1.5x from 10 to 1,000 NPCs; 1,000 NPCs at most 8 ms a
// frame. bench/run_peer.sh runs the same scene on Godot and prints the ratio.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <map>

#include "doors/DoorManager.h"
#include "engine/navigation/NavMeshSystem.h"
#include "support/BenchGame.h"
#include "support/Figures.h"
#include "support/TimedFrames.h"
#include "support/ScalingScene.h"

namespace {

constexpr int kWarmUp = 120;
constexpr int kFrames = 600;
std::map<int, double> g_frameMs;  // mean frame by NPC count

void BM_PatrollingNpcs(benchmark::State& state) {
    const int npcs = static_cast<int>(state.range(0));
    bench::BenchGame game;
    const auto problems = game.LoadJson(bench::ScalingScene::Build(npcs), "ScalingScene");
    if (!problems.empty()) {
        state.SkipWithError(("the scaling scene has problems: " + problems.front()).c_str());
        return;
    }
    engine::Engine& e = game.engine();
    e.RunFrames(kWarmUp);
    int doorsWorking = 0;
    e.activeScene().ForEachObject([&](engine::GameObject& o) {
        if (auto d = o.GetComponent<DoorSystem::DoorManager>()) doorsWorking += d->isMoving || d->navigationSuspended();
    });

    const bench::TimedFrames run = bench::TimedFrames::Run(state, e, kFrames);
    const int errors = run.errors;

    const double mean = run.samples.Mean() * 1e3;
    state.counters["frame_p50_ms"] = run.samples.Percentile(50) * 1e3;
    state.counters["frame_p99_ms"] = run.samples.Percentile(99) * 1e3;
    state.counters["per_npc_us"] = mean * 1e3 / npcs;
    run.AddSplitCounters(state);
    state.counters["agents"] = static_cast<double>(engine::NavMeshSystem::Of(e).agentCount());
    state.counters["doors_busy_at_start"] = doorsWorking;
    state.counters["errors"] = errors;
    g_frameMs[npcs] = mean;
    if (errors > 0) bench::Figures::Note(fmt::format("{} NPCs: {} errors logged, first: {}", npcs, errors, run.firstError));
}
BENCHMARK(BM_PatrollingNpcs)->Arg(10)->Arg(100)->Arg(1000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [npcs, ms] : g_frameMs) {
        bench::Figures::Add(fmt::format("scaling_frame_ms_{}", npcs), ms, "ms");
        bench::Figures::Add(fmt::format("scaling_per_npc_us_{}", npcs), ms * 1e3 / npcs, "us");
    }
    if (g_frameMs.count(10) && g_frameMs.count(1000)) {
        const double ratio = (g_frameMs[1000] / 1000) / (g_frameMs[10] / 10);
        bench::Figures::Add("scaling_per_npc_ratio_1000_vs_10", ratio, "x", "<= 1.5x", ratio <= 1.5);
    }
    if (g_frameMs.count(1000))
        bench::Figures::Add("scaling_frame_ms_1000_goal", g_frameMs[1000], "ms", "<= 8 ms", g_frameMs[1000] <= 8.0);
    bench::Figures::PrintAll();
    return 0;
}
