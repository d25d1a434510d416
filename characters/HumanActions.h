#pragma once
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace Hearth {

// Seats a character, lays it down to sleep, and brings it back. A seated or sleeping
// character is frozen (no collider, no capsule mover, no joystick, no root motion)
// until GetUp or WakeUp.
class HumanActions {
public:
    // anim: 0 "Enter", 1 "Sitting2", 2 "Sitting3".
    void SitDown(const engine::Ref<engine::GameObject>& Person, int anim);
    void GetUp(const engine::Ref<engine::GameObject>& Person);
    // anim: 0 "GoingAsleep", 1 "BenchLieDown".
    void Sleep(const engine::Ref<engine::GameObject>& Person, int anim);
    void WakeUp(const engine::Ref<engine::GameObject>& Person);
};

}  // namespace Hearth
