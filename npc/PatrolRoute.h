#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"
#include "engine/navigation/NavMeshAgent.h"

namespace engine {
class Fields;
}

namespace Hearth::AI {

// A bare patrol walker for background characters: loops over its route for ever, turning for the
// next point 2.5 units before it reaches the current one. No player test, no animation feed.
class PatrolRoute : public engine::Behaviour {
public:
    std::vector<glm::vec3> patrolPoints;
    glm::vec3 destination{0.0f};  // the point aimed at now
    std::int32_t index = 0;       // the next point to take

    void StickToGround();

    engine::Ref<engine::NavMeshAgent> agent() const { return m_Agent; }

    void Start() override;
    void Update() override;

    static void describe(engine::Fields& f);

private:
    void NextRoutePoint();

    engine::Ref<engine::NavMeshAgent> m_Agent;
    engine::Ref<engine::Animator> m_Animator;  // its walking look comes from the controller alone
};

}  // namespace Hearth::AI
