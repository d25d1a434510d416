#pragma once
#include <glm/glm.hpp>

namespace engine {

// One pointer's event as the UI hands it on: the mouse (id -1) or a finger (its touch id),
// at a screen position in pixels (top-left origin, y down).
struct PointerEvent {
    int pointerId = -1;
    glm::vec2 position{0.0f};
};

// A UI component that takes presses (buttons, input fields, the on-screen joystick). The
// UI finds the topmost raycast target under a pointer and gives the press to the nearest
// enabled handler on that object or above it; that handler then gets the drags and the
// release of the same pointer. A click is a release over the handler that took the press.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent& /*e*/) {}
    virtual void OnDrag(const PointerEvent& /*e*/) {}
    virtual void OnPointerUp(const PointerEvent& /*e*/) {}
    virtual void OnPointerClick(const PointerEvent& /*e*/) {}
};

}  // namespace engine
