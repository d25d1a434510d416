#pragma once
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace Hearth {

// Seats a character, lays it down to sleep, and brings it back. A seated or sleeping
// character is frozen (no collider, no capsule mover, no joystick, no root motion)
// until GetUp or WakeUp.
class HumanActions {
public:
    // No fields (the console reads it as {}); its actions, reached as "action.SitDown" and the like.
    static void describe(engine::Fields& f) {
        f.op("SitDown", &HumanActions::SitDown);
        f.op("GetUp", &HumanActions::GetUp);
        f.op("Sleep", &HumanActions::Sleep);
        f.op("WakeUp", &HumanActions::WakeUp);
    }

    // anim: 0 "Enter", 1 "Sitting2", 2 "Sitting3".
    void SitDown(const engine::Ref<engine::GameObject>& Person, int anim);
    void GetUp(const engine::Ref<engine::GameObject>& Person);
    // anim: 0 "GoingAsleep", 1 "BenchLieDown".
    void Sleep(const engine::Ref<engine::GameObject>& Person, int anim);
    void WakeUp(const engine::Ref<engine::GameObject>& Person);
};

}  // namespace Hearth
