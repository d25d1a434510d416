// Physics cost of a scene with 1,000 rigid bodies on a walled floor and 200 trigger
// volumes (each with a listener), two ways:
//   - Awake: every body is kept awake and kicked about now and then, the worst case;
//   - Settled: bodies at rest go to sleep as they do in play, while 20 character movers
//     walk back and forth through the volumes.
// Goal: at most 1 ms per 60 Hz frame on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

class CountTriggers : public Behaviour {
public:
    int* count = nullptr;
    void OnTriggerEnter(Collider&) override { ++*count; }
    void OnTriggerExit(Collider&) override { ++*count; }
};

struct BusyScene {
    std::unique_ptr<Engine> engine;
    PhysicsWorld* physics = nullptr;
    std::vector<Rigidbody*> bodies;
    std::mt19937 rng{7};
    int triggerEvents = 0;

    BusyScene() {
        Log::SetEcho(false);
        engine = std::make_unique<Engine>();
        physics = &PhysicsWorld::Of(*engine);
        Scene& scene = engine->activeScene();
        auto box = [&](const char* name, glm::vec3 pos, glm::vec3 size, bool trigger) -> GameObject& {
            GameObject& go = scene.CreateObject(name);
            go.transform().SetPosition(pos);
            auto& c = go.AddComponent<BoxCollider>();
            c.size = size;
            c.isTrigger = trigger;
            return go;
        };
        box("Floor", {0, -0.5f, 0}, {64, 1, 64}, false);
        box("WallN", {0, 1, 31}, {64, 2, 1}, false);
        box("WallS", {0, 1, -31}, {64, 2, 1}, false);
        box("WallE", {31, 1, 0}, {1, 2, 64}, false);
        box("WallW", {-31, 1, 0}, {1, 2, 64}, false);
        for (int i = 0; i < 1000; ++i) {
            const float x = -28.5f + 1.8f * static_cast<float>(i % 32);
            const float z = -28.5f + 1.8f * static_cast<float>(i / 32);
            GameObject& go = box("Body", {x, 0.25f, z}, {0.5f, 0.5f, 0.5f}, false);
            bodies.push_back(&go.AddComponent<Rigidbody>());
        }
        for (int i = 0; i < 200; ++i) {
            const float x = -27.0f + 4.0f * static_cast<float>(i % 14);
            const float z = -27.0f + 4.0f * static_cast<float>(i / 14);
            GameObject& go = box("Zone", {x, 1, z}, {2, 2, 2}, true);
            go.AddComponent<CountTriggers>().count = &triggerEvents;
        }
        Kick();
        for (int i = 0; i < 10; ++i) physics->FixedStep(0.02f);  // settle onto the floor
    }
    void Kick() {
        std::uniform_real_distribution<float> speed(-4.0f, 4.0f);
        for (Rigidbody* rb : bodies) rb->SetVelocity({speed(rng), 0.0f, speed(rng)});
    }
    // Nothing sleeps: every body costs what a moving one does.
    void KeepAwake() {
        for (Rigidbody* rb : bodies) rb->WakeUp();
    }
};

// Bodies asleep on the floor; walkers cross the volumes with a Move every step.
struct SettledScene : BusyScene {
    std::vector<CharacterController*> walkers;
    SettledScene() {
        for (int i = 0; i < 300; ++i) physics->FixedStep(0.02f);  // everything comes to rest and sleeps
        for (int i = 0; i < 20; ++i) {
            GameObject& go = engine->activeScene().CreateObject("Walker");
            go.transform().SetPosition({-26.0f, 0.0f, -27.0f + 2.7f * static_cast<float>(i)});
            auto& cc = go.AddComponent<CharacterController>();
            cc.center = {0, 0.9f, 0};
            cc.radius = 0.3f;
            cc.height = 1.8f;
            cc.useGravity = true;
            walkers.push_back(&cc);
        }
    }
    void Walk(int step) {
        const float dir = (step / 400) % 2 == 0 ? 1.0f : -1.0f;  // 8 s each way
        for (CharacterController* cc : walkers) cc->Move({dir * 0.06f, 0.0f, 0.0f});
    }
};

void BM_PhysicsStepAwake(benchmark::State& state) {
    BusyScene scene;
    int n = 0;
    for (auto _ : state) {
        if (++n % 50 == 0) scene.Kick();
        scene.KeepAwake();
        scene.physics->FixedStep(0.02f);
    }
    state.counters["bodies"] = static_cast<double>(scene.physics->bodyCount());
    state.counters["colliders"] = static_cast<double>(scene.physics->colliderCount());
    state.counters["triggerEvents/step"] = benchmark::Counter(scene.triggerEvents, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepAwake)->Unit(benchmark::kMillisecond);

void BM_PhysicsStepSettled(benchmark::State& state) {
    SettledScene scene;
    int n = 0;
    for (auto _ : state) {
        scene.Walk(n++);
        scene.physics->FixedStep(0.02f);
    }
    int sleeping = 0;
    for (Rigidbody* rb : scene.bodies) sleeping += rb->IsSleeping();
    state.counters["sleeping"] = sleeping;
    state.counters["triggerEvents/step"] = benchmark::Counter(scene.triggerEvents, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepSettled)->Unit(benchmark::kMillisecond);

// A whole 60 Hz engine frame over the same scene (fixed steps of 0.02 s: most frames take one).
void BM_PhysicsFrame60HzAwake(benchmark::State& state) {
    BusyScene scene;
    int n = 0;
    for (auto _ : state) {
        if (++n % 50 == 0) scene.Kick();
        scene.KeepAwake();
        scene.engine->Frame(1.0f / 60.0f);
    }
    state.counters["triggerEvents/frame"] = benchmark::Counter(scene.triggerEvents, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsFrame60HzAwake)->Unit(benchmark::kMillisecond);

}  // namespace
