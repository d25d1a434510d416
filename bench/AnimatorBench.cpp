// Cost of the animation phase: 100 characters running the shared character controller,
// driven like the game drives them (stick floats every frame, a trigger now and then,
// hand IK every pass). Goal: at most 1 ms per 60 Hz frame.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"

using namespace engine;

namespace {

struct Walker : Behaviour {
    Ref<Animator> anim;
    int frame = 0;
    int phase = 0;
    void Start() override { anim = GetComponent<Animator>(); }
    void Update() override {
        ++frame;
        anim->SetFloat("Vertical", (frame + phase) % 240 < 120 ? 0.8f : 0.0f);
        anim->SetFloat("Horizontal", 0.1f);
        if ((frame + phase) % 180 == 0) anim->SetTrigger("pick");
        if ((frame + phase) % 300 == 0) anim->SetTrigger("talkA");
    }
    void OnAnimatorIK(int) override {
        anim->SetIKPosition(AvatarIKGoal::RightHand, {0.3f, 1.0f, 0.4f});
        anim->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
        anim->SetLookAtPosition({0.0f, 1.6f, 3.0f});
        anim->SetLookAtWeight(1.0f);
    }
};

void Populate(Engine& engine, int n) {
    for (int i = 0; i < n; ++i) {
        GameObject& o = engine.activeScene().CreateObject("Character");
        auto& a = o.AddComponent<Animator>();
        a.SetController("character");
        a.SetApplyRootMotion(i % 2 == 0);
        a.SetLayerWeight(1, 1.0f);
        o.AddComponent<Walker>().phase = i * 7;
    }
    engine.RunFrames(2);
}

// The animation phase alone: every animator steps, then the IK pass.
void BM_AnimationPhase(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    Populate(engine, static_cast<int>(state.range(0)));
    AnimationSystem& system = AnimationSystem::Of(engine);
    for (auto _ : state) system.Animate(1.0f / 60.0f);
    state.SetLabel("per 60 Hz frame");
}
BENCHMARK(BM_AnimationPhase)->Arg(100)->Unit(benchmark::kMicrosecond);

// A whole frame with the behaviours that drive the animators.
void BM_FrameWithAnimators(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine;
    Populate(engine, static_cast<int>(state.range(0)));
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetLabel("per 60 Hz frame");
}
BENCHMARK(BM_FrameWithAnimators)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
