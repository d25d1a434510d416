/*
 * Feeds stick movement into the animator's "Vertical" and "Horizontal" floats, sets the stick's
 * forward speed while running, and switches the footstep object on and off. OnEnable subscribes
 * two handlers to the joystick kit's static events; OnDisable and OnDestroy release them. Run and
 * Stop change the animator's "Run" bool, which the move handler reads back to choose the speed.
 */
#include "characters/JoystickEvent.h"

#include "engine/Log.h"

namespace {
// The kit's events are not tied to one stick, so both handlers compare the reported name with this
// one and ignore other sticks.
constexpr const char* kJoystickName = "New_joystick";
}

void JoystickEvent::describe(engine::Fields& f) {
    f.field("stick", &JoystickEvent::stick);
    f.field("walkSpeed", &JoystickEvent::walkSpeed);
    f.field("runSpeed", &JoystickEvent::runSpeed);
    f.field("Sound_Object", &JoystickEvent::Sound_Object);
    f.readOnly("animator", &JoystickEvent::animator_);
    f.op("Run", &JoystickEvent::Run);
    f.op("Stop", &JoystickEvent::Stop);
}

// Searches once and remembers the result even when it is none, so a character without an Animator
// is not searched again on each stick report. Callers must check for null.
engine::Animator* JoystickEvent::Anim() {
    if (!animatorTaken_) {
        animator_ = GetComponent<engine::Animator>();
        animatorTaken_ = true;
    }
    return animator_.TryGet();
}

void JoystickEvent::Start() {
    // Clearing the flag forces a new search, so a result cached by an earlier call is not kept.
    animatorTaken_ = false;
    if (!Anim()) engine::Log::Errorf("JoystickEvent: no Animator on '{}'", gameObject().Path());
}

void JoystickEvent::OnEnable() {
    // The lambdas capture this, so neither subscription may outlive the component.
    moveSub_ = engine::Joystick::On_JoystickMove.Subscribe(
        *this, [this](const engine::JoystickMove& move) { On_JoystickMove(move); });
    endSub_ = engine::Joystick::On_JoystickMoveEnd.Subscribe(
        *this, [this](const engine::JoystickMove& move) { On_JoystickMoveEnd(move); });
}

void JoystickEvent::OnDisable() {
    // Reads the cached reference directly, so disabling does not start a component search.
    if (animatorTaken_) {
        if (engine::Animator* a = animator_.TryGet()) {
            a->SetFloat("Vertical", 0.0f);
            a->SetFloat("Horizontal", 0.0f);
        }
    }
    moveSub_.Reset();
    endSub_.Reset();
}

void JoystickEvent::OnDestroy() {
    moveSub_.Reset();
    endSub_.Reset();
}

void JoystickEvent::SetForwardSpeed(float speed) {
    if (engine::Joystick* s = stick.TryGet()) {
        s->speed.y = speed;
    } else if (!stickMissingLogged_) {
        stickMissingLogged_ = true;  // once: the stick reports every frame
        engine::Log::Errorf("JoystickEvent: no stick set on '{}'", gameObject().Path());
    }
}

void JoystickEvent::SetSound(bool on) {
    if (engine::GameObject* sound = Sound_Object.TryGet()) {
        sound->SetActive(on);
    } else if (!soundMissingLogged_) {
        soundMissingLogged_ = true;
        engine::Log::Errorf("JoystickEvent: no Sound_Object set on '{}'", gameObject().Path());
    }
}

void JoystickEvent::On_JoystickMove(const engine::JoystickMove& move) {
    if (move.joystickName != kJoystickName) return;
    const float x = move.joystickAxis.x;
    const float y = move.joystickAxis.y;
    if (engine::Animator* a = Anim()) {
        // With the default speeds and running on, y = -0.5 sets 3, y = 0.5 sets 6, and y = 0
        // leaves the last value. When not running, the speed is not touched here.
        const bool running = a->GetBool("Run");
        // Backwards is always at walking speed; the band in between keeps the speed.
        if (y <= -0.2f && running) {
            SetForwardSpeed(walkSpeed);
        } else if (y >= 0.1f && running) {
            SetForwardSpeed(runSpeed);
        }
        a->SetFloat("Vertical", y);
        a->SetFloat("Horizontal", x);
    }
    SetSound(true);
}

void JoystickEvent::On_JoystickMoveEnd(const engine::JoystickMove& move) {
    if (move.joystickName != kJoystickName) return;
    if (engine::Animator* a = Anim()) {
        a->SetFloat("Vertical", 0.0f);
        a->SetFloat("Horizontal", 0.0f);
    }
    SetSound(false);
}

void JoystickEvent::Run() {
    engine::Animator* a = Anim();
    if (!a) {
        engine::Log::Errorf("JoystickEvent: cannot toggle running without an Animator on '{}'", gameObject().Path());
        return;
    }
    if (a->GetBool("Run")) {
        SetForwardSpeed(walkSpeed);
        // The floats stay at zero until the next stick report writes them again.
        a->SetFloat("Vertical", 0.0f);
        a->SetFloat("Horizontal", 0.0f);
        a->SetBool("Run", false);
    } else {
        a->SetFloat("Vertical", 0.0f);
        a->SetFloat("Horizontal", 0.0f);
        a->SetBool("Run", true);
        SetForwardSpeed(runSpeed);
    }
}

void JoystickEvent::Stop() {
    engine::Animator* a = Anim();
    if (!a) {
        engine::Log::Errorf("JoystickEvent: cannot stop without an Animator on '{}'", gameObject().Path());
        return;
    }
    a->SetFloat("Vertical", 0.0f);
    a->SetFloat("Horizontal", 0.0f);
    a->SetBool("Run", false);
}
