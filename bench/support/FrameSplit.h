#pragma once
#include "engine/Engine.h"

namespace bench {

// Where the frame loop's time went, read from the engine's own accumulators: the behaviours'
// callbacks, the sequences, and the physics, navigation and animation systems' hooks. Take one
// before and one after a run of frames; the difference is that run's split.
struct FrameSplit {
    double scripts = 0.0, sequences = 0.0, physics = 0.0, navigation = 0.0, animation = 0.0;

    static FrameSplit Read(const engine::Engine& engine);
    FrameSplit operator-(const FrameSplit& before) const;
    FrameSplit PerFrame(int frames) const;
    double total() const { return scripts + sequences + physics + navigation + animation; }
};

}  // namespace bench
