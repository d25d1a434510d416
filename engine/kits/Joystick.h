#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/ui/EventList.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiRect.h"

namespace engine {

class Fields;

// What the joystick's events carry: the joystick's name (its scene object's name,
// "New_joystick" in the play scene) and its axis values, each -1..1.
struct JoystickMove {
    std::string joystickName;
    glm::vec2 joystickAxis{0.0f};
};

// The touch-input kit's on-screen joystick. Each frame while enabled it reads its axes
// (x right, y forward) and, when they are not at rest, turns `xAxisTransform` about the
// vertical axis by x × speed.x degrees a second and moves `yAxisTransform` forward by
// y × speed.y units a second, then raises On_JoystickMove. When the axes come back to rest,
// or the joystick is switched off while moved, it raises On_JoystickMoveEnd once.
// A character with a capsule mover (CharacterController) walks through it, so walls and
// slopes hold it; with the mover switched off (seated, asleep, riding) it stays where it
// is. Anything else is moved as it is.
//
// Input, first that applies: a hold set by the console or a test (kept until released),
// a drag that started on the joystick's own UI rectangle, the gamepad's left stick, then
// WASD and the arrow keys (not while an input field takes the typing).
class Joystick : public Behaviour, public PointerHandler {
public:
    // Process-wide: every joystick raises these; listeners check the name.
    static EventList<const JoystickMove&> On_JoystickMove;
    static EventList<const JoystickMove&> On_JoystickMoveEnd;

    glm::vec2 speed{80.0f, 3.0f};  // x: degrees a second, y: units a second
    Ref<Transform> xAxisTransform;
    Ref<Transform> yAxisTransform;
    float deadZone = 0.15f;  // stick and drag values shorter than this are at rest
    bool useKeyboard = true;
    bool useGamepad = true;
    Ref<UiRect> thumb;  // the knob drawn at the stick's position, optional

    const std::string& joystickName() const { return gameObject().name; }
    glm::vec2 axis() const { return axis_; }
    bool isMoving() const { return moving_; }

    // Holds the stick at a position (clamped into the unit circle) until ReleaseHold.
    void Hold(glm::vec2 value);
    void ReleaseHold();
    std::optional<glm::vec2> heldValue() const { return hold_; }

    static void describe(Fields& f);

    void Update() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

private:
    glm::vec2 ReadAxes() const;
    void Drive(glm::vec2 value, float dt);
    void DragTo(glm::vec2 screenPosition);
    void ShowThumb();

    glm::vec2 axis_{0.0f};
    bool moving_ = false;
    std::optional<glm::vec2> hold_;
    bool dragging_ = false;
    int dragPointer_ = 0;
    glm::vec2 dragAxis_{0.0f};
};

}  // namespace engine
