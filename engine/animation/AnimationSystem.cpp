/*
 * Steps the registered animators once per frame and then runs their IK passes, from a flat list of
 * entries. Each animator stores its own slot in that list, so registering and unregistering need
 * no search. Removal leaves a null entry and sets dirty_; Compact closes the gaps after both
 * passes and rewrites the slots.
 */
#include "engine/animation/AnimationSystem.h"

#include <memory>

#include "engine/animation/Animator.h"

namespace engine {

AnimationSystem::~AnimationSystem() {
    // Animators outliving the system (not in a normal teardown) must not call back into it.
    for (Entry& e : animators_)
        if (e.animator) {
            e.animator->systemSlot = -1;
            e.animator->system_ = nullptr;
        }
}

AnimationSystem& AnimationSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<AnimationSystem>()) return *system;
    return engine.AddSystem(std::make_unique<AnimationSystem>());
}

// Checks the link from both sides: the animator must name this system, and the entry at its slot
// must point back at it. The slot is tested for being negative before the cast, since -1 means
// unregistered.
bool AnimationSystem::Owns(const Animator& animator) const {
    const int slot = animator.systemSlot;
    return animator.system_ == this && slot >= 0 && static_cast<std::size_t>(slot) < animators_.size() &&
           animators_[static_cast<std::size_t>(slot)].animator == &animator;
}

void AnimationSystem::Register(Animator& animator) {
    if (Owns(animator)) return;
    // An animator belongs to one system at a time, so it leaves the old one before its slot and
    // system are overwritten.
    if (animator.system_ && animator.system_ != this) animator.system_->Unregister(animator);
    animator.systemSlot = static_cast<int>(animators_.size());
    animator.system_ = this;
    animators_.push_back({&animator, animator.hasIKPass()});
}

void AnimationSystem::Unregister(Animator& animator) {
    if (Owns(animator)) {
        // Erasing the entry would shift the later ones, making their slots wrong and disturbing a
        // running Animate loop.
        animators_[static_cast<std::size_t>(animator.systemSlot)].animator = nullptr;
        dirty_ = true;
    }
    if (animator.system_ == this) {
        animator.systemSlot = -1;
        animator.system_ = nullptr;
    }
}

void AnimationSystem::ControllerChanged(Animator& animator) {
    if (Owns(animator)) animators_[static_cast<std::size_t>(animator.systemSlot)].ikPass = animator.hasIKPass();
}

std::size_t AnimationSystem::animatorCount() const {
    std::size_t n = 0;
    for (const Entry& e : animators_) n += e.animator != nullptr;
    return n;
}

void AnimationSystem::Animate(float dt) {
    // Animators enabled during the phase (by an event or an IK callback) start next frame. By
    // index: a callback may register animators (the list grows) or drop some (entries go null).
    const std::size_t n = animators_.size();
    // A separate loop from the IK one, so all steps are done before the first IK pass. An animator
    // that is disabled and enabled again during the phase gets a new slot past n and waits for the
    // next frame.
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i].animator) a->Step(dt);
    for (std::size_t i = 0; i < n && i < animators_.size(); ++i)
        if (Animator* a = animators_[i].animator; a && animators_[i].ikPass) a->RunIKPass();
    // Must follow both loops, because it moves entries to other indices.
    Compact();
}

void AnimationSystem::Compact() {
    if (!dirty_) return;
    std::size_t out = 0;
    for (const Entry& e : animators_) {
        if (!e.animator) continue;
        e.animator->systemSlot = static_cast<int>(out);
        // `out` cannot overtake the entry being read, so copying within the list loses nothing.
        // [A, null, B] becomes [A, B], and B's slot goes from 2 to 1.
        animators_[out++] = e;
    }
    animators_.resize(out);
    dirty_ = false;
}

}  // namespace engine
