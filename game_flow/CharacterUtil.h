#pragma once
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/kits/Joystick.h"

namespace Utility {

// The current player, the joystick, the run and talk buttons and the guidance arrows, all
// reached through the level manager's instance.
class CharacterUtil {
public:
    static engine::Ref<engine::GameObject> player();
    static engine::Ref<engine::Joystick> JoyStick();
    static void RunButton(bool enable);
    static engine::Ref<engine::GameObject> getTalkButton();

    // The current player's "Arrow" child: shown or hidden, aimed at `lookAt`. Errors are logged.
    static void PlayerArrowToLook(engine::Ref<engine::Transform> lookAt, bool isActive);
    // As above, through Pointer::setPointer, so a ridden vehicle's arrow takes the goal over.
    static void SetPlayerArrowToLook(engine::Ref<engine::Transform> lookAt, bool isActive);
    // The same on any object's "Arrow" child; errors go to the caller.
    static void ArrowToLook(engine::Ref<engine::GameObject> ArrowParent, engine::Ref<engine::Transform> lookAt,
                            bool isActive);
};

}  // namespace Utility
