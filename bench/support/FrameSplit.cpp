/*
 * Turns the engine's running time totals into the cost per frame of a stretch of frames: read
 * before, read after, subtract, divide by the frame count.
 */
#include "support/FrameSplit.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/navigation/NavMeshSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace bench {

FrameSplit FrameSplit::Read(const engine::Engine& engine) {
    FrameSplit s;
    s.scripts = engine.timings().scripts;
    s.sequences = engine.timings().sequences;
    // An engine without this system keeps the field's 0, so the split still adds up.
    if (auto* p = engine.GetSystem<engine::PhysicsWorld>()) s.physics = p->busySeconds;
    if (auto* n = engine.GetSystem<engine::NavMeshSystem>()) s.navigation = n->busySeconds;
    if (auto* a = engine.GetSystem<engine::AnimationSystem>()) s.animation = a->busySeconds;
    return s;
}

FrameSplit FrameSplit::operator-(const FrameSplit& b) const {
    return {scripts - b.scripts, sequences - b.sequences, physics - b.physics, navigation - b.navigation,
            animation - b.animation};
}

FrameSplit FrameSplit::PerFrame(int frames) const {
    // A count of zero or less divides by 1, which returns the totals unchanged.
    const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
    return {scripts / n, sequences / n, physics / n, navigation / n, animation / n};
}

}  // namespace bench
