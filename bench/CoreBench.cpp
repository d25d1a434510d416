// Per-frame cost of the engine core: updating behaviours and waiting sequences.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"

using namespace engine;

namespace {

struct Spinner : Behaviour {
    float angle = 0.0f;
    // A single addition, so the figure shows the engine's cost of reaching each component rather
    // than work done inside Update.
    void Update() override { angle += Time::deltaTime; }
};

struct Waiter : Behaviour {
    // The wait far outlasts the 1/60 s steps of a run, so no sequence finishes and all n are still
    // pending in every timed frame.
    Sequence Sleep() { co_await Wait(1e9); }
};

void BM_UpdatingComponents(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) engine.activeScene().CreateObject("S").AddComponent<Spinner>();
    // Two untimed frames keep first-frame work on the n new components out of the figure.
    engine.RunFrames(2);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetLabel("per frame");
}
BENCHMARK(BM_UpdatingComponents)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WaitingSequences(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    auto& host = engine.activeScene().CreateObject("Host").AddComponent<Waiter>();
    host.SetEnabled(false);  // only the sequences cost anything
    // All n sequences share one host, so n scales the sequences without adding objects.
    for (int i = 0; i < n; ++i) host.StartSequence(host.Sleep());
    engine.RunFrames(2);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetLabel("per frame");
}
BENCHMARK(BM_WaitingSequences)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
