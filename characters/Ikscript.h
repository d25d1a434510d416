#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"

// A bare right-hand and look-at IK helper for hand-posed props; nothing in the game drives it.
class Ikscript : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;
    bool ikActive = false;
    engine::Ref<engine::Transform> rightHandObj;
    engine::Ref<engine::Transform> lookObj;

    void OnAnimatorIK(int layer) override;
    // The same steps outside the IK pass; the animator keeps them until its next pass.
    void Update() override;

    static void describe(engine::Fields& f);

private:
    void Apply();
};
