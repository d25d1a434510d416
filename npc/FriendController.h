#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"

namespace engine {
class Fields;
}

namespace Hearth::AI {

// A one-shot walker without navigation: holds "walk" on (the animation moves the character) until
// it is within 1 unit of the stopping point, then stops it and switches itself off for good.
class FriendController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> m_StoppingPoint;
    glm::vec3 stopPoint{0.0f};  // captured at start: moving the stopping point later changes nothing
    float RMDist = 0.0f;        // the last measured distance to stopPoint
    bool walking = true;

    void Start() override;
    void Update() override;

    static void describe(engine::Fields& f);

private:
    engine::Ref<engine::Animator> m_Animator;
};

}  // namespace Hearth::AI
