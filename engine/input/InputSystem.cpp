/*
 * Resets the shared input state when built and polls it from Input.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"

namespace engine {

InputSystem::InputSystem() { engine::Input::Reset(); }

void InputSystem::Input() { engine::Input::Poll(); }

}  // namespace engine
