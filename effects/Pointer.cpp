#include "effects/Pointer.h"

void Pointer::setPointer(engine::Ref<engine::Transform> pointTo) {
    point = pointTo;
    isUpdated = true;
}

void Pointer::LateUpdate() {
    // After the frame's updates, so a character or vehicle that moved this frame
    // still has its arrow on the goal when it is drawn.
    if (point == nullptr) return;
    transform().LookAt(point->position());
}

void Pointer::describe(engine::Fields& f) {
    f.field("point", &Pointer::point);
    f.field("isUpdated", &Pointer::isUpdated);
    f.op("setPointer", &Pointer::setPointer);
}
