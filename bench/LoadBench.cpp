// Loading: each scene of content/build.json read, built and woken, its navmesh baked (the play
// scene's is the big one) and its first frame run, in a fresh game each time so that no prefab
// is cached from an earlier load, and with the navmesh bakes of earlier loads forgotten. Goal:
// "MainScene" with its navmesh at most 0.3 s. "MainScene again" is the play scene loaded once more
// in the same run (every level does that), its navmesh taken from the kept bake. Start-up of the
// whole program to the main menu is measured as a process by bench/run_all.sh.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshSystem.h"
#include "support/BenchGame.h"
#include "support/Figures.h"

namespace {

const char* const kScenes[] = {"MainMenu", "InAppPurchase", "CrazyLevelScene", "Loading", "MainScene"};
std::map<std::string, double> g_loadMs;

// range(0): the scene; range(1): 1 to keep the bakes of earlier loads (a scene loaded again).
void BM_LoadScene(benchmark::State& state) {
    const std::string name = kScenes[state.range(0)];
    const bool again = state.range(1) == 1;
    state.SetLabel(again ? name + " again" : name);
    int polygons = 0, tiles = 0;
    if (again) {
        engine::NavMesh::ForgetBakes();
        bench::BenchGame first;
        if (first.Load(name)) first.engine().RunFrames(1);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!again) engine::NavMesh::ForgetBakes();
        auto game = std::make_unique<bench::BenchGame>();
        state.ResumeTiming();
        if (!game->Load(name)) {
            state.SkipWithError(("no scene " + name + " in content/build.json").c_str());
            return;
        }
        engine::Engine& e = game->engine();
        // Baked now rather than at the first agent's need, so that the figure holds it either way.
        if (const engine::NavMesh* mesh = engine::NavMeshSystem::Of(e).mesh()) {
            polygons = mesh->polygonCount();
            tiles = mesh->tileCount();
        }
        e.RunFrames(1);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["navmesh_polygons"] = polygons;
    state.counters["navmesh_tiles"] = tiles;
}
BENCHMARK(BM_LoadScene)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 4, 1), {0}})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reports each scene's mean after the run.
class Collect : public benchmark::ConsoleReporter {
public:
    Collect() : ConsoleReporter(OO_Tabular) {}  // no colours: scripts read the lines
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred) g_loadMs[r.report_label] = r.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [scene, ms] : g_loadMs) {
        if (scene == "MainScene")
            bench::Figures::Add("load_ms_MainScene_with_navmesh", ms, "ms", "<= 300 ms", ms <= 300.0);
        else if (scene == "MainScene again")
            bench::Figures::Add("load_ms_MainScene_again", ms, "ms");
        else
            bench::Figures::Add("load_ms_" + scene, ms, "ms");
    }
    bench::Figures::PrintAll();
    return 0;
}
