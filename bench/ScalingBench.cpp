// Scaling: 10, 100 and 1,000 patrolling NPCs, each with a talk volume and a door of its own (the
// layout is in support/ScalingScene.h), in fixed 60 Hz frames without drawing. After kWarmUp
// frames (everyone walking, the first doors at work) kFrames frames are timed one by one; the door
// passages begun and the metres walked in them are printed beside the times.
// Goals: the cost per NPC per frame within 1.5x from 10 to 1,000 NPCs; 1,000 NPCs at most 8 ms a
// frame. bench/run_peer.sh runs the same scene on Godot and prints the ratio.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <glm/glm.hpp>
#include <map>
#include <vector>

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
struct Work {
    int passages = 0;
    double metres = 0.0;
};
std::map<int, Work> g_work;  // what the timed frames did, by NPC count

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

    // What the timed frames did, counted between them: door passages begun (an NPC's agent handed to
    // its door) and metres the NPCs covered on the ground (walking and being carried through doors),
    // so that NPCs stuck somewhere would show rather than look cheap.
    std::vector<DoorSystem::DoorManager*> doors;
    std::vector<bool> wasBusy;
    std::vector<engine::Transform*> walkers;
    std::vector<glm::vec2> lastAt;
    e.activeScene().ForEachObject([&](engine::GameObject& o) {
        if (auto d = o.GetComponent<DoorSystem::DoorManager>()) {
            doors.push_back(d.TryGet());
            wasBusy.push_back(d->navigationSuspended());
        }
        if (o.CompareTag("AI")) {
            walkers.push_back(&o.transform());
            lastAt.emplace_back(o.transform().position().x, o.transform().position().z);
        }
    });
    int passages = 0;
    double metres = 0.0;
    auto count = [&] {
        for (std::size_t i = 0; i < doors.size(); ++i) {
            const bool busy = doors[i]->navigationSuspended();
            passages += busy && !wasBusy[i];
            wasBusy[i] = busy;
        }
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            const glm::vec2 at(walkers[i]->position().x, walkers[i]->position().z);
            metres += glm::distance(at, lastAt[i]);
            lastAt[i] = at;
        }
    };

    const bench::TimedFrames run = bench::TimedFrames::Run(state, e, kFrames, count);
    const int errors = run.errors;

    const double mean = run.samples.Mean() * 1e3;
    state.counters["frame_p50_ms"] = run.samples.Percentile(50) * 1e3;
    state.counters["frame_p99_ms"] = run.samples.Percentile(99) * 1e3;
    state.counters["per_npc_us"] = mean * 1e3 / npcs;
    run.AddSplitCounters(state);
    state.counters["agents"] = static_cast<double>(engine::NavMeshSystem::Of(e).agentCount());
    state.counters["doors_busy_at_start"] = doorsWorking;
    state.counters["errors"] = errors;
    state.counters["door_passages"] = passages;
    state.counters["metres_walked"] = metres;
    g_frameMs[npcs] = mean;
    g_work[npcs] = {passages, metres};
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
        bench::Figures::Add(fmt::format("scaling_door_passages_{}", npcs), g_work[npcs].passages, "passages");
        bench::Figures::Add(fmt::format("scaling_metres_walked_{}", npcs), g_work[npcs].metres, "m");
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
