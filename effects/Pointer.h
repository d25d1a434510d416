#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

// Turns its own object towards `point` after every frame's updates. The played
// character and every vehicle carry one on a child named "Arrow".
class Pointer : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> point;  // may be empty: then the arrow stays as it is
    bool isUpdated = false;                // raised by setPointer; cleared by whoever consumes the change

    // Aims at a new goal and flags the change (vehicle boarding copies it to the vehicle arrow).
    void setPointer(engine::Ref<engine::Transform> pointTo);

    void LateUpdate() override;

    static void describe(engine::Fields& f);
};
