#pragma once
#include <vector>

#include "engine/Engine.h"
#include "engine/Ref.h"

namespace engine {

class Animator;

// The frame's animation phase: after Update and the sequences, every enabled animator
// steps (acting on this frame's Play, trigger and parameter requests, moving root
// motion), then the IK pass runs for all of them, before LateUpdate.
class AnimationSystem : public EngineSystem {
public:
    // The engine's animation system, added when the engine has none yet.
    static AnimationSystem& Of(Engine& engine);

    void Register(Animator& animator);
    void Unregister(Animator& animator);
    std::size_t animatorCount() const;

    void Animate(float dt) override;

private:
    void Compact();

    std::vector<Ref<Animator>> animators_;
    bool dirty_ = false;
};

}  // namespace engine
