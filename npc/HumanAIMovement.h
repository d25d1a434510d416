#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/navigation/NavMeshAgent.h"

namespace engine {
class Fields;
}

namespace Hearth::AI {

// Where the NPC movers reach the rest of the game.
struct NpcHooks {
    // The played character: CharacterUtil::player() in a scene with a level manager; in one without
    // (test and tool scenes) the object tagged "Player".
    static engine::Ref<engine::GameObject> Player();
    // The arrival report to the level behaviours; `meetDestination`, when set, takes it instead
    // (the level behaviours do nothing with it, so tests count it there).
    static void AIMeetDestination();
    static inline std::function<void()> meetDestination;
};

// The general NPC mover the level scripts drive: walks to a point, follows a target (optionally at
// an offset), patrols a closed route, halts and faces the player within 2 units, walks or runs,
// feeds the walk blend and reports arrival once per order.
class HumanAIMovement : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> destination;  // the followed target, re-aimed at every frame
    std::vector<glm::vec3> patrolPoints;
    bool isPetrolling = false;
    glm::vec3 destin{0.0f};
    glm::vec3 lookat{0.0f};
    glm::vec3 m_Offset{0.0f};
    float zspeed = 0.0f;
    float xspeed = 0.0f;
    bool reached = true;
    bool running = false;
    bool isWaiting = false;
    bool playerDetected = false;
    std::int32_t index = 0;

    // Walk once to the target's present position.
    void setDestination(engine::Ref<engine::Transform> target);
    // Follow the target, halting `stoppingDistance` short of it.
    void setDestination(engine::Ref<engine::Transform> target, float stoppingDistance);
    // Follow the target at an offset; the target itself is moved by the offset once, now.
    void setDestination(engine::Ref<engine::Transform> target, const glm::vec3& offset, float stoppingDistance);

    void PetrollingSetUp();
    void NextRoutePoint();
    bool Petrolling() const { return isPetrolling; }
    void Run();
    void ActivateAI();
    void DeactivateAI();
    void Walking();
    void StickToGround();

    engine::Ref<engine::NavMeshAgent> agent() const { return m_Agent; }
    engine::Ref<engine::Animator> animator() const { return m_Animator; }

    void Start() override;
    void Update() override;

    static void describe(engine::Fields& f);

private:
    // Enables the agent; one switched off by DeactivateAI starts free to move.
    void EnableAgent();
    bool IsIdle() const;
    // Common start of the follow orders; false (logged) without a target or an agent.
    bool BeginOrder(const engine::Ref<engine::Transform>& target, const char* order);
    void FinishFollowOrder(bool wasIdle);
    void PlayerTest();

    engine::Ref<engine::Animator> m_Animator;
    engine::Ref<engine::NavMeshAgent> m_Agent;
};

// Drops each point onto the ground below it (at most 500 units down), 0.1 units above the hit;
// a point with nothing below stays. Shared by the two patrolling components.
void StickPointsToGround(std::vector<glm::vec3>& points);

}  // namespace Hearth::AI
