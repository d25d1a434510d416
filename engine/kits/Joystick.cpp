/*
 * Turns touch drags, gamepad and keys into one axis pair and moves a character with it. Pointer
 * events only store the drag value; Update then reads the axes, places the thumb, drives the
 * transforms and raises the move event. moving_ remembers whether the last update had input, so
 * the end event is raised once per movement, from Update or OnDisable.
 */
#include "engine/kits/Joystick.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/UiSystem.h"

namespace engine {

EventList<const JoystickMove&> Joystick::On_JoystickMove{"the joystick's On_JoystickMove"};
EventList<const JoystickMove&> Joystick::On_JoystickMoveEnd{"the joystick's On_JoystickMoveEnd"};

namespace {

glm::vec2 IntoUnitCircle(glm::vec2 v) {
    // Values that are not finite count as rest, so they cannot reach the transforms.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return glm::vec2(0.0f);
    const float len = glm::length(v);
    return len > 1.0f ? v / len : v;
}

// Longer values pass through without rescaling: with a dead zone of 0.15, a length of 0.2 stays
// 0.2.
glm::vec2 WithDeadZone(glm::vec2 v, float deadZone) { return glm::length(v) < deadZone ? glm::vec2(0.0f) : v; }

}  // namespace

void Joystick::describe(Fields& f) {
    f.field("speed", &Joystick::speed);
    f.field("xAxisTransform", &Joystick::xAxisTransform);
    f.field("yAxisTransform", &Joystick::yAxisTransform);
    f.field("deadZone", &Joystick::deadZone);
    f.field("useKeyboard", &Joystick::useKeyboard);
    f.field("useGamepad", &Joystick::useGamepad);
    f.field("thumb", &Joystick::thumb);
    f.readOnly("axis", &Joystick::axis);
    f.readOnly("isMoving", &Joystick::isMoving);
}

void Joystick::Hold(glm::vec2 value) { hold_ = IntoUnitCircle(value); }

void Joystick::ReleaseHold() { hold_.reset(); }

glm::vec2 Joystick::ReadAxes() const {
    // A hold or a drag decides the result even at (0, 0), so a finger resting in the centre blocks
    // gamepad and keys. A gamepad at rest falls through to the keys.
    if (hold_) return *hold_;
    if (dragging_) return dragAxis_;
    if (useGamepad) {
        const glm::vec2 stick = WithDeadZone(IntoUnitCircle(Input::LeftStick()), deadZone);
        if (stick != glm::vec2(0.0f)) return stick;
    }
    if (useKeyboard) {
        const UiSystem* ui = Engine::Current() ? Engine::Current()->GetSystem<UiSystem>() : nullptr;
        // Typing a W into an input field must not make the character walk.
        if (ui && ui->TextEntryActive()) return glm::vec2(0.0f);
        glm::vec2 keys(0.0f);
        if (Input::GetKey(Key::W) || Input::GetKey(Key::UpArrow)) keys.y += 1.0f;
        if (Input::GetKey(Key::S) || Input::GetKey(Key::DownArrow)) keys.y -= 1.0f;
        if (Input::GetKey(Key::D) || Input::GetKey(Key::RightArrow)) keys.x += 1.0f;
        if (Input::GetKey(Key::A) || Input::GetKey(Key::LeftArrow)) keys.x -= 1.0f;
        // W with D gives (1, 1), shortened to about (0.71, 0.71), so diagonals are not stronger
        // than a single key.
        return IntoUnitCircle(keys);
    }
    return glm::vec2(0.0f);
}

void Joystick::Update() {
    axis_ = ReadAxes();
    ShowThumb();
    if (axis_ != glm::vec2(0.0f)) {
        Drive(axis_, Time::deltaTime);
        moving_ = true;
        On_JoystickMove.Raise(JoystickMove{joystickName(), axis_});
    } else if (moving_) {
        moving_ = false;
        On_JoystickMoveEnd.Raise(JoystickMove{joystickName(), glm::vec2(0.0f)});
    }
}

void Joystick::Drive(glm::vec2 value, float dt) {
    if (dt <= 0.0f) return;
    // The turn comes first, so if both fields name the same transform the step below already
    // follows the new heading.
    if (auto* turn = xAxisTransform.TryGet(); turn && value.x != 0.0f)
        turn->Rotate(glm::vec3(0.0f, value.x * speed.x * dt, 0.0f), true);
    auto* walk = yAxisTransform.TryGet();
    if (!walk || value.y == 0.0f) return;
    // Forward along the ground, however the character leans.
    glm::vec3 forward = walk->forward();
    forward.y = 0.0f;
    if (glm::length(forward) < 1e-6f) return;
    const glm::vec3 delta = glm::normalize(forward) * (value.y * speed.y * dt);
    if (auto mover = walk->gameObject().GetComponent<CharacterController>()) {
        if (mover->isActiveAndEnabled()) mover->Move(delta);
        // Returns even when the mover is disabled: moving the transform directly would shift a
        // character that is meant to stay put.
        return;
    }
    walk->Translate(delta, true);
}

void Joystick::OnDisable() {
    // Drops the drag but not a hold, which applies again once the joystick is enabled.
    dragging_ = false;
    dragAxis_ = glm::vec2(0.0f);
    axis_ = glm::vec2(0.0f);
    ShowThumb();
    // A character left walking by a joystick that vanished would walk on the spot for ever.
    if (moving_) {
        moving_ = false;
        On_JoystickMoveEnd.Raise(JoystickMove{joystickName(), glm::vec2(0.0f)});
    }
}

void Joystick::OnPointerDown(const PointerEvent& e) {
    if (dragging_) return;  // one finger steers at a time
    dragging_ = true;
    dragPointer_ = e.pointerId;
    DragTo(e.position);
}

void Joystick::OnDrag(const PointerEvent& e) {
    // Other fingers' events are ignored, so only the pointer that began the drag can move or end
    // it.
    if (dragging_ && e.pointerId == dragPointer_) DragTo(e.position);
}

void Joystick::OnPointerUp(const PointerEvent& e) {
    if (!dragging_ || e.pointerId != dragPointer_) return;
    dragging_ = false;
    dragAxis_ = glm::vec2(0.0f);
}

void Joystick::DragTo(glm::vec2 screenPosition) {
    const UiSystem* ui = Engine::Current() ? Engine::Current()->GetSystem<UiSystem>() : nullptr;
    const auto box = ui ? ui->ScreenBoxOf(gameObject()) : std::nullopt;
    // Without a box there is no radius to divide by, so the stick goes to rest.
    if (!box || box->Empty()) {
        dragAxis_ = glm::vec2(0.0f);
        return;
    }
    const float radius = 0.5f * std::min(box->size().x, box->size().y);
    // The edge of the shorter side counts as 1. For a 200 by 200 box centred at (100, 100), a
    // pointer at (150, 100) gives (0.5, 0).
    glm::vec2 v = (screenPosition - box->center()) / radius;
    v.y = -v.y;  // screen y runs down, the stick's forward is up
    dragAxis_ = WithDeadZone(IntoUnitCircle(v), deadZone);
}

void Joystick::ShowThumb() {
    UiRect* knob = thumb.TryGet();
    if (!knob) return;
    const UiSystem* ui = Engine::Current() ? Engine::Current()->GetSystem<UiSystem>() : nullptr;
    const auto box = ui ? ui->BoxOf(gameObject()) : std::nullopt;
    const float radius = box ? 0.5f * std::min(box->size().x, box->size().y) : 0.0f;
    // Uses axis_ and not the raw drag, so the thumb also follows gamepad, keys and holds.
    knob->anchoredPosition = axis_ * radius;
}

}  // namespace engine
