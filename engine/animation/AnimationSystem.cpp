#include "engine/animation/AnimationSystem.h"

#include <memory>

#include "engine/animation/Animator.h"

namespace engine {

AnimationSystem& AnimationSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<AnimationSystem>()) return *system;
    return engine.AddSystem(std::make_unique<AnimationSystem>());
}

void AnimationSystem::Register(Animator& animator) {
    if (animator.systemSlot >= 0 && static_cast<std::size_t>(animator.systemSlot) < animators_.size() &&
        animators_[static_cast<std::size_t>(animator.systemSlot)] == &animator)
        return;
    animator.systemSlot = static_cast<int>(animators_.size());
    animators_.emplace_back(animator);
}

void AnimationSystem::Unregister(Animator& animator) {
    const int slot = animator.systemSlot;
    animator.systemSlot = -1;
    if (slot < 0 || static_cast<std::size_t>(slot) >= animators_.size()) return;
    if (animators_[static_cast<std::size_t>(slot)] == &animator) {
        animators_[static_cast<std::size_t>(slot)].Reset();
        dirty_ = true;
    }
}

std::size_t AnimationSystem::animatorCount() const {
    std::size_t n = 0;
    for (const auto& a : animators_) n += a.Alive();
    return n;
}

void AnimationSystem::Animate(float dt) {
    // Animators enabled during the phase (by an event or an IK callback) start next frame.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i].TryGet()) a->Step(dt);
    for (std::size_t i = 0; i < n && i < animators_.size(); ++i)
        if (Animator* a = animators_[i].TryGet()) a->RunIKPass();
    Compact();
}

void AnimationSystem::Compact() {
    // Destroyed animators leave dead handles behind even without OnDisable (scene teardown).
    bool dead = dirty_;
    for (const auto& a : animators_) dead = dead || !a.Alive();
    if (!dead) return;
    std::size_t out = 0;
    for (auto& a : animators_) {
        Animator* p = a.TryGet();
        if (!p) continue;
        p->systemSlot = static_cast<int>(out);
        animators_[out++] = a;
    }
    animators_.resize(out);
    dirty_ = false;
}

}  // namespace engine
