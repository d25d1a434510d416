// Navigation cost: building a house's navmesh, and 100 agents walking across it per 60 Hz frame.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/Engine.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavMeshSystem.h"

using namespace engine;

namespace {

void Box(Scene& scene, const glm::vec3& at, const glm::vec3& size, bool walkable) {
    GameObject& o = scene.CreateObject(walkable ? "Floor" : "Block");
    o.transform().SetPosition(at);
    auto& s = o.AddComponent<NavMeshSource>();
    s.size = size;
    s.walkable = walkable;
}

// A 40 x 30 house: a floor slab, outer walls, a corridor along the middle with rooms on both
// sides (each with a doorway), and furniture in every room.
void BuildHouse(Scene& scene) {
    const float h = 2.5f, t = 0.2f;
    Box(scene, {0, -0.1f, 0}, {40, 0.2f, 30}, true);
    Box(scene, {0, h / 2, -15}, {40, h, t}, false);
    Box(scene, {0, h / 2, 15}, {40, h, t}, false);
    Box(scene, {-20, h / 2, 0}, {t, h, 30}, false);
    Box(scene, {20, h / 2, 0}, {t, h, 30}, false);
    // Corridor walls at z = -2 and z = 2, with a 1.2 m doorway into each 8 m wide room.
    for (float z : {-2.0f, 2.0f})
        for (int room = 0; room < 5; ++room) {
            const float x0 = -20.0f + room * 8.0f;
            Box(scene, {x0 + 1.5f, h / 2, z}, {3.0f, h, t}, false);
            Box(scene, {x0 + 5.6f, h / 2, z}, {4.8f, h, t}, false);
        }
    // Walls between rooms.
    for (int i = 1; i < 5; ++i)
        for (float z : {-8.5f, 8.5f}) Box(scene, {-20.0f + i * 8.0f, h / 2, z}, {t, h, 13.0f}, false);
    // Furniture: a table, a bed, a cupboard in each room.
    for (int room = 0; room < 5; ++room)
        for (float side : {-1.0f, 1.0f}) {
            const float x0 = -20.0f + room * 8.0f;
            Box(scene, {x0 + 4.0f, 0.4f, side * 8.5f}, {1.6f, 0.8f, 1.0f}, false);
            Box(scene, {x0 + 1.2f, 0.3f, side * 12.5f}, {1.8f, 0.6f, 2.2f}, false);
            Box(scene, {x0 + 7.0f, 1.0f, side * 13.8f}, {1.2f, 2.0f, 0.6f}, false);
        }
}

glm::vec3 RandomPoint(NavMeshSystem& nav, std::mt19937& rng) {
    std::uniform_real_distribution<float> x(-19.0f, 19.0f), z(-14.0f, 14.0f);
    for (;;) {
        glm::vec3 p;
        if (nav.SamplePosition({x(rng), 0.0f, z(rng)}, 0.5f, p)) return p;
    }
}

void BM_BuildHouseNavMesh(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    BuildHouse(engine.activeScene());
    NavMeshSystem& nav = NavMeshSystem::Of(engine);
    int polygons = 0;
    for (auto _ : state) {
        nav.MarkDirty();
        const NavMesh* mesh = nav.mesh();
        if (!mesh) state.SkipWithError("navmesh build failed");
        polygons = mesh ? mesh->polygonCount() : 0;
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_BuildHouseNavMesh)->Unit(benchmark::kMillisecond);

// One engine frame with the agents walking; each gets a new goal when it arrives. Argument 1 also
// reads every agent's remaining distance each frame, the way the NPC movers poll it.
void BM_HundredAgentsWalking(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    Scene& scene = engine.activeScene();
    BuildHouse(scene);
    NavMeshSystem& nav = NavMeshSystem::Of(engine);
    std::mt19937 rng(7);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 100; ++i) {
        GameObject& o = scene.CreateObject("Agent");
        o.transform().SetPosition(RandomPoint(nav, rng));
        agents.push_back(&o.AddComponent<NavMeshAgent>());
        agents.back()->speed = 2.4f;
    }
    engine.RunFrames(1);
    for (NavMeshAgent* a : agents) a->SetDestination(RandomPoint(nav, rng));
    engine.RunFrames(60);  // walking at full speed

    const bool readRemaining = state.range(0) != 0;
    long long arrivals = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        for (NavMeshAgent* a : agents) {
            if (readRemaining) sink += a->remainingDistance();
            const glm::vec3 p = a->transform().position(), end = a->pathEnd();
            if (!a->hasPath() || glm::distance(glm::vec2(p.x, p.z), glm::vec2(end.x, end.z)) < 0.3f) {
                a->SetDestination(RandomPoint(nav, rng));
                ++arrivals;
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["arrivals"] = static_cast<double>(arrivals);
    state.SetLabel("per 60 Hz frame");
}
BENCHMARK(BM_HundredAgentsWalking)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
