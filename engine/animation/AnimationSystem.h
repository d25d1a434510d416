#pragma once
#include <vector>

#include "engine/Engine.h"

namespace engine {

class Animator;

// The frame's animation phase: after Update and the sequences, every enabled animator
// steps (acting on this frame's Play, trigger and parameter requests, moving root
// motion), then the IK pass runs for all of them, before LateUpdate.
//
// The animators are kept in one flat list of plain pointers with their IK flag beside them,
// so that a frame walks contiguous memory and the IK pass passes over animators without an
// IK layer without touching them. An animator takes itself off the list when it is disabled
// and when it is freed (also without being disabled first), so no entry ever points at a freed
// animator.
class AnimationSystem : public EngineSystem {
public:
    AnimationSystem() = default;
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // The engine's animation system, added when the engine has none yet.
    static AnimationSystem& Of(Engine& engine);

    void Register(Animator& animator);
    void Unregister(Animator& animator);
    // The animator's controller changed: it may have gained or lost an IK layer.
    void ControllerChanged(Animator& animator);
    std::size_t animatorCount() const;

    void Animate(float dt) override;

private:
    struct Entry {
        Animator* animator = nullptr;  // null once unregistered (until the list is compacted)
        bool ikPass = false;
    };
    bool Owns(const Animator& animator) const;
    void Compact();

    std::vector<Entry> animators_;
    bool dirty_ = false;
};

}  // namespace engine
