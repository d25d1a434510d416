#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/EventList.h"

// Turns the on-screen joystick's movement into the character's walk and run
// animation and footstep sound. The joystick kit moves the transform itself; this
// only sets the kit's forward speed. Listens to the stick exactly while enabled.
class JoystickEvent : public engine::Behaviour {
public:
    engine::Ref<engine::Joystick> stick;
    float walkSpeed = 3.0f;
    float runSpeed = 6.0f;
    engine::Ref<engine::GameObject> Sound_Object;  // footsteps, active while the stick is moved

    void On_JoystickMove(const engine::JoystickMove& move);
    void On_JoystickMoveEnd(const engine::JoystickMove& move);
    // Toggles running (the animator's bool "Run" is the only running flag).
    void Run();
    // Stops the walk animation and running; the stick's speed is left as it is.
    void Stop();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void describe(engine::Fields& f);

private:
    // The animator taken at start; taken on first use when a script calls in before
    // this component has started.
    engine::Animator* Anim();
    void SetForwardSpeed(float speed);
    void SetSound(bool on);

    engine::Ref<engine::Animator> animator_;
    bool animatorTaken_ = false;
    bool stickMissingLogged_ = false;
    bool soundMissingLogged_ = false;
    engine::Subscription moveSub_;
    engine::Subscription endSub_;
};
