// Frames per second drawn headless at 1280x720 (EGL surfaceless): the play scene "MainScene" at the start
// of its levels, as content/ holds it when this runs, and a synthetic town of about 300 shapes. On a machine
// without a GPU this is Mesa's software rasteriser; the goal is 60 or more with two rasteriser threads
// (LP_NUM_THREADS=2, set here unless the environment says otherwise). A frame is the whole frame: the
// game's update, the drawing of the world, the UI and the shadows, and the wait for the rasteriser.
//   LP_NUM_THREADS=2 RenderBench --benchmark_filter=PlayScene
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>

#include "engine/Engine.h"
#include "engine/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/Renderer.h"
#include "support/BenchGame.h"
#include "support/Figures.h"

using namespace engine;

namespace {

// CPU seconds of the whole process, all threads: the rasteriser's threads included. On a busy
// machine this moves less than the wall clock does, so it compares changes better.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The figure of each level comes from its longest run: Google Benchmark calls a case a few times
// to find how many frames fill its minimum time, and the short first calls tell little.
struct PlayRun {
    std::int64_t frames = 0;
    double fps = 0.0;
};
std::map<int, PlayRun>& PlayRuns() {
    static std::map<int, PlayRun> runs;
    return runs;
}

// About 300 shapes: a ground, houses, trees, people made of capsules and spheres, props.
void BuildTown(Engine& engine, bool shadows) {
    Scene& scene = engine.activeScene();
    auto shape = [&](const char* name, Shape s, glm::vec3 pos, glm::vec3 size, Color color,
                     Transform* parent = nullptr) -> GameObject& {
        GameObject& go = scene.CreateObject(name, parent);
        go.transform().SetLocalPosition(pos);
        auto& r = go.AddComponent<MeshRenderer>();
        r.shape = s;
        r.size = size;
        r.color = color;
        return go;
    };
    shape("Ground", Shape::Plane, {0, 0, 0}, {120, 0, 120}, {0.35f, 0.6f, 0.3f, 1});
    int count = 1;
    for (int i = 0; i < 40; ++i) {  // houses: a block and a roof
        const glm::vec3 at(static_cast<float>(i % 8) * 12.0f - 42.0f, 0, static_cast<float>(i / 8) * 14.0f - 10.0f);
        shape("House", Shape::Box, at + glm::vec3(0, 2.5f, 0), {6, 5, 7}, {0.9f, 0.85f, 0.7f, 1});
        shape("Roof", Shape::Box, at + glm::vec3(0, 5.4f, 0), {6.6f, 0.8f, 7.6f}, {0.6f, 0.2f, 0.15f, 1});
        count += 2;
    }
    for (int i = 0; i < 60; ++i) {  // trees: a trunk and a crown
        const glm::vec3 at(static_cast<float>(i % 12) * 8.0f - 44.0f, 0, static_cast<float>(i / 12) * 14.0f - 3.0f);
        shape("Trunk", Shape::Cylinder, at + glm::vec3(0, 1.0f, 0), {0.4f, 2, 0.4f}, {0.45f, 0.3f, 0.15f, 1});
        shape("Crown", Shape::Sphere, at + glm::vec3(0, 3.0f, 0), {2.5f, 2.5f, 2.5f}, {0.2f, 0.55f, 0.2f, 1});
        count += 2;
    }
    for (int i = 0; i < 30; ++i) {  // people: body, head and two arms under one object
        GameObject& person = scene.CreateObject("Person");
        person.transform().SetPosition({static_cast<float>(i % 10) * 3.0f - 15.0f, 0, static_cast<float>(i / 10) * 3.0f});
        Transform* p = &person.transform();
        shape("Body", Shape::Capsule, {0, 0.9f, 0}, {0.5f, 1.4f, 0.35f}, {0.2f, 0.3f, 0.8f, 1}, p);
        shape("Head", Shape::Sphere, {0, 1.75f, 0}, {0.3f, 0.3f, 0.3f}, {0.95f, 0.8f, 0.65f, 1}, p);
        shape("ArmL", Shape::Capsule, {-0.33f, 1.05f, 0}, {0.12f, 0.65f, 0.12f}, {0.95f, 0.8f, 0.65f, 1}, p);
        shape("ArmR", Shape::Capsule, {0.33f, 1.05f, 0}, {0.12f, 0.65f, 0.12f}, {0.95f, 0.8f, 0.65f, 1}, p);
        count += 4;
    }
    for (int i = 0; count < 300; ++i, ++count)  // props
        shape("Prop", i % 2 ? Shape::Box : Shape::Cylinder,
              {static_cast<float>(i % 20) * 2.5f - 25.0f, 0.4f, static_cast<float>(i / 20) * 2.5f - 6.0f},
              {0.8f, 0.8f, 0.8f}, {0.8f, 0.5f, 0.2f, 1});

    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>().shadows = shadows;

    GameObject& cam = scene.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 4, -12});
    cam.transform().LookAt({0, 1, 0});
    cam.AddComponent<Camera>().backgroundColor = {0.55f, 0.75f, 0.95f, 1};
}

void BM_DrawTown(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    Log::SetEcho(false);
    Engine engine;
    Renderer& renderer = AddHeadlessRenderer(engine, 1280, 720);
    if (!renderer.drawing()) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    BuildTown(engine, state.range(0) != 0);
    engine.RunFrames(3);
    gl::Finish();
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        gl::Finish();  // count the rasteriser's work, as presenting a window would
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer.stats().drawCalls;
    state.counters["shapes"] = renderer.stats().meshes;
    state.SetLabel(state.range(0) ? "1280x720, shadows" : "1280x720, no shadows");
}
BENCHMARK(BM_DrawTown)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();


// The play scene a second into level N (the world, the cast, the HUD), then frame after frame.
void BM_PlayScene(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    const int level = static_cast<int>(state.range(0));
    bench::BenchGame game;
    Engine& engine = game.engine();
    Renderer& renderer = AddHeadlessRenderer(engine, 1280, 720);
    if (!renderer.drawing()) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    SettingsStore::Current().SetInt("Level", level - 1);
    if (!game.Load("MainScene")) {
        state.SkipWithError("MainScene is not in content/build.json");
        return;
    }
    engine.RunFrames(60);
    gl::Finish();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        engine.Frame(engine.frameStep);
        gl::Finish();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = (ProcessCpuSeconds() - cpuStart) * 1000.0 / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    const double fps = static_cast<double>(state.iterations()) / std::max(seconds, 1e-9);
    PlayRun& best = PlayRuns()[level];
    if (state.iterations() >= best.frames) best = {state.iterations(), fps};
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const RenderStats& stats = renderer.stats();
    state.counters["draws"] = stats.drawCalls;
    state.counters["shapes"] = stats.meshes;
    state.counters["casters"] = stats.shadowCasters;
    state.counters["figures"] = stats.figures;
    state.counters["cpu_ms"] = cpuMs;  // per frame, every thread
    state.SetLabel(fmt::format("level {} at 1280x720", level));
}
BENCHMARK(BM_PlayScene)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [level, run] : PlayRuns())
        bench::Figures::Add(fmt::format("play scene level {} at 1280x720, LP_NUM_THREADS={}", level,
                                        std::getenv("LP_NUM_THREADS")),
                            run.fps, "fps", ">= 60", run.fps >= 60.0 ? 1 : 0);
    bench::Figures::PrintAll();
    return 0;
}
