#pragma once
#include <cstdint>
#include <vector>

#include "effects/Pointer.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

// A trail of waypoints (its children) that steers an arrow from waypoint to
// waypoint and finally to FinalPoint, then hands the goal to the player arrow.
class PathParticlePointer : public engine::Behaviour {
public:
    // The waypoints still ahead, nearest first; filled from the children when empty.
    std::vector<engine::Ref<engine::Transform>> pointers;
    engine::Ref<engine::Transform> FinalPoint;
    engine::Ref<Pointer> Arrow;
    std::int32_t count = 0;  // waypoints reached so far: the child index of the next one when walked in order

    // A waypoint was reached: aim at the next one, or at FinalPoint when none is left.
    void PullTrigger();
    // Aims the arrow at FinalPoint and switches the trail off.
    void PointerToFinalPoint();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    static void describe(engine::Fields& f);

private:
    void Begin();
    void DropGone();
    void Aim(const engine::Ref<engine::Transform>& target);
};
