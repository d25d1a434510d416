#include "effects/PathParticlePointer.h"

#include "engine/Scene.h"
#include "game_flow/CharacterUtil.h"

void PathParticlePointer::describe(engine::Fields& f) {
    f.field("pointers", &PathParticlePointer::pointers);
    f.field("FinalPoint", &PathParticlePointer::FinalPoint);
    f.field("Arrow", &PathParticlePointer::Arrow);
    f.field("count", &PathParticlePointer::count);
    f.op("PullTrigger", &PathParticlePointer::PullTrigger);
    f.op("PointerToFinalPoint", &PathParticlePointer::PointerToFinalPoint);
}

void PathParticlePointer::OnEnable() { Begin(); }

void PathParticlePointer::Start() { Begin(); }

// Safe to run twice (enable and start both do it at the first activation): it aims
// at the nearest waypoint ahead without passing it.
void PathParticlePointer::Begin() {
    if (pointers.empty())
        for (engine::Transform* child : transform().children()) pointers.emplace_back(child);
    DropGone();
    if (!pointers.empty()) Aim(pointers.front());
}

// Waypoints destroyed or switched off since were reached some other way.
void PathParticlePointer::DropGone() {
    while (!pointers.empty()) {
        engine::Transform* t = pointers.front().TryGet();
        if (t && t->gameObject().activeInHierarchy()) break;
        pointers.erase(pointers.begin());
    }
}

void PathParticlePointer::PullTrigger() {
    // The waypoint being reached is the nearest one ahead; it vanishes right after this.
    if (!pointers.empty()) {
        pointers.erase(pointers.begin());
        ++count;
    }
    DropGone();
    if (pointers.empty()) {
        PointerToFinalPoint();
    } else {
        Aim(pointers.front());
    }
}

void PathParticlePointer::PointerToFinalPoint() {
    Aim(FinalPoint);
    SetEnabled(false);
}

void PathParticlePointer::Aim(const engine::Ref<engine::Transform>& target) {
    if (Pointer* arrow = Arrow.TryGet()) arrow->point = target;
}

void PathParticlePointer::OnDisable() {
    // A trail going away with its scene (or destroyed) has no player left to hand to.
    if (pendingDestroy || gameObject().pendingDestroy || !gameObject().scene().live()) return;
    // The player arrow takes over towards the final goal.
    Utility::CharacterUtil::SetPlayerArrowToLook(FinalPoint, true);
}
