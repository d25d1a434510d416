/*
 * Steers a character over the navigation mesh, either towards an ordered target or round a patrol
 * route. Orders pass through BeginOrder, which ends a patrol, while PetrollingSetUp drops the
 * followed target, so one kind of movement replaces the other. Update then feeds the walk
 * animation, follows the target, reports the arrival, halts for a nearby player and moves the
 * patrol on. The agent's isStopped is shared by the player halt and the wait for "Idle", which is
 * why Update handles only one of them in a frame.
 */
#include "npc/HumanAIMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Physics.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/LevelManager.h"
#include "level_scripting/LevelBehaviours.h"

namespace Hearth::AI {

namespace {

constexpr float kArrivalDistance = 0.2f;
constexpr float kPlayerNear = 2.0f;
// Larger than the arrival distance, so a patrol is sent to its next point before it comes to a
// halt at the current one.
constexpr float kPatrolTurnAhead = 2.5f;
constexpr float kRunSpeed = 8.0f;
constexpr float kWalkSpeed = 2.4f;
constexpr float kRunAcceleration = 8.0f;
constexpr float kGroundRayLength = 500.0f;
constexpr float kAboveGround = 0.1f;

// The level behaviours record gains its callbacks with the level scripting; until it has this
// one there is nothing to report to.
template <class Behaviours>
void ReportArrival(Behaviours& behaviours) {
    // This has to be a template: in an ordinary function the discarded branch would still be
    // checked, and a missing member would not compile.
    if constexpr (requires { behaviours.AIMeetDestination(); }) behaviours.AIMeetDestination();
}

}  // namespace

// ---- hooks ----

engine::Ref<engine::GameObject> NpcHooks::Player() {
    // Without a level manager the player is found by tag, so characters also react in a scene that
    // has none.
    if (!Managers::LevelManager::instance) return engine::GameObject::FindWithTag("Player");
    return Utility::CharacterUtil::player();
}

void NpcHooks::AIMeetDestination() {
    // A callback set here replaces the report to the level; it is not an addition to it.
    if (meetDestination) {
        meetDestination();
        return;
    }
    if (!Managers::LevelManager::instance) {
        engine::Log::Info("AIMeetDestination: no level manager in this scene to report the arrival to");
        return;
    }
    ReportArrival(Managers::LevelManager::instance->lbehaviours);
}

// Casts a ray down from each point and lifts the hit by 0.1, so ground at height 3 gives 3.1. A
// point with no hit within 500 units keeps its position.
void StickPointsToGround(std::vector<glm::vec3>& points) {
    for (glm::vec3& point : points) {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(point, glm::vec3(0.0f, -1.0f, 0.0f), hit, kGroundRayLength))
            point = hit.point + glm::vec3(0.0f, kAboveGround, 0.0f);
    }
}

// ---- life cycle ----

void HumanAIMovement::Start() {
    m_Animator = GetComponent<engine::Animator>();
    m_Agent = GetComponent<engine::NavMeshAgent>();
    // A missing component is logged once here. Afterwards Update returns quietly without an agent,
    // and Walking does nothing without an Animator.
    if (!m_Animator) engine::Log::Errorf("HumanAIMovement on '{}' has no Animator", gameObject().Path());
    if (!m_Agent) engine::Log::Errorf("HumanAIMovement on '{}' has no NavMeshAgent", gameObject().Path());
    if (isPetrolling) PetrollingSetUp();
}

void HumanAIMovement::Update() {
    if (!m_Agent) return;  // logged at start
    engine::NavMeshAgent& agent = *m_Agent;

    Walking();

    // Sent again every frame, so the agent follows a target that moves.
    if (destination && agent.enabled()) agent.SetDestination(destination->position() + m_Offset);

    // reached makes this a single report per order: it is set here and lowered again by the next
    // setDestination.
    if (!reached && agent.enabled() && agent.remainingDistance() <= kArrivalDistance) {
        NpcHooks::AIMeetDestination();
        reached = true;
    }

    if (isWaiting) {
        if (IsIdle()) {
            // The halt set by FinishFollowOrder ends here, once the base layer plays "Idle".
            agent.isStopped = false;
            isWaiting = false;
        }
    } else {
        // Skipped while waiting, because a player walking away would clear isStopped and send the
        // character off before it is idle.
        PlayerTest();
    }

    // A patrol without points was refused, with its error, when it was set up; the flag a script raised
    // after that must not repeat the error every frame.
    if (isPetrolling && agent.enabled() && !patrolPoints.empty()) {
        const float remaining = agent.remainingDistance();
        // An agent left with a longer stopping distance by an earlier order (Miss Jean greets from 3
        // units) halts before it is 2.5 from the point: where it halts is where it turns.
        const float turnAt = std::max(kPatrolTurnAhead, agent.stoppingDistance);
        // An infinite or undefined distance gives no sign of being near, so the patrol keeps its
        // point until a real number arrives. With a stopping distance of 0.5 the turn comes at 2.5
        // units, with 3 it comes at 3.
        if (std::isfinite(remaining) && remaining <= turnAt) NextRoutePoint();
    }
}

void HumanAIMovement::PlayerTest() {
    const engine::Ref<engine::GameObject> player = NpcHooks::Player();
    if (!player) return;  // nobody played right now (between character switches)
    const glm::vec3 own = transform().position();
    const glm::vec3 target = player->transform().position();
    const float d = glm::distance(own, target);
    if (d < kPlayerNear) {
        playerDetected = true;
        if (m_Agent->enabled()) m_Agent->isStopped = true;
        lookat = glm::vec3(target.x, own.y, target.z);  // stays upright
        transform().LookAt(lookat);
    } else if (playerDetected) {
        // playerDetected limits the release to the one frame in which the player leaves, so a halt
        // set for another reason is not lifted every frame.
        playerDetected = false;
        if (m_Agent->enabled()) m_Agent->isStopped = false;
    }
}

// ---- orders ----

void HumanAIMovement::EnableAgent() {
    // An agent that is already enabled keeps its isStopped, so this call does not end a halt for
    // the player. Callers check m_Agent first.
    if (m_Agent->enabled()) return;
    m_Agent->SetEnabled(true);
    m_Agent->isStopped = false;
}

// Without an Animator the answer is no.
bool HumanAIMovement::IsIdle() const {
    return m_Animator && m_Animator->GetCurrentAnimatorStateInfo(0).IsName("Idle");
}

void HumanAIMovement::setDestination(engine::Ref<engine::Transform> target) {
    if (!BeginOrder(target, "setDestination")) return;
    m_Agent->SetDestination(target->position());
    reached = false;
}

void HumanAIMovement::setDestination(engine::Ref<engine::Transform> target, float stoppingDistance) {
    if (!BeginOrder(target, "setDestination")) return;
    m_Agent->stoppingDistance = stoppingDistance;
    // Keeping the target lets Update go after it when it moves.
    destination = target;
    // Read before the agent gets its destination, so the answer describes the character as the
    // order found it.
    const bool wasIdle = IsIdle();
    m_Agent->SetDestination(target->position());
    FinishFollowOrder(wasIdle);
}

void HumanAIMovement::setDestination(engine::Ref<engine::Transform> target, const glm::vec3& offset,
                                     float stoppingDistance) {
    if (!BeginOrder(target, "setDestination")) return;
    m_Offset = offset;
    m_Agent->stoppingDistance = stoppingDistance;
    target->SetPosition(target->position() + offset);
    destination = target;
    const bool wasIdle = IsIdle();
    m_Agent->SetDestination(target->position());
    FinishFollowOrder(wasIdle);
}

// Common start of the three orders. Both checks come before any change, so a refused order leaves
// a running patrol as it was.
bool HumanAIMovement::BeginOrder(const engine::Ref<engine::Transform>& target, const char* order) {
    if (!m_Agent) {
        engine::Log::Errorf("{} on '{}' ignored: it has no NavMeshAgent", order, gameObject().Path());
        return false;
    }
    if (!target) {
        engine::Log::Errorf("{} on '{}' ignored: no target given", order, gameObject().Path());
        return false;
    }
    isPetrolling = false;
    EnableAgent();
    return true;
}

void HumanAIMovement::FinishFollowOrder(bool wasIdle) {
    reached = false;
    if (!wasIdle) {
        // Seated, talking or busy: set off only once the base layer is back in "Idle".
        m_Agent->isStopped = true;
        isWaiting = true;
    }
}

// ---- patrolling ----

void HumanAIMovement::PetrollingSetUp() {
    if (!m_Agent) {
        engine::Log::Errorf("PetrollingSetUp on '{}' ignored: it has no NavMeshAgent", gameObject().Path());
        return;
    }
    if (patrolPoints.empty()) {
        engine::Log::Errorf("PetrollingSetUp on '{}' ignored: patrolPoints is empty", gameObject().Path());
        return;
    }
    // Otherwise Update would send the agent back to the followed target on the next frame.
    destination.Reset();
    // After a full lap index stands past the end: the resumed patrol starts the route again.
    if (index < 0 || static_cast<std::size_t>(index) >= patrolPoints.size()) index = 0;
    destin = patrolPoints[static_cast<std::size_t>(index)];
    // index already names the following point. A patrol interrupted on its way to point 1 has
    // index 2 and therefore resumes at point 2.
    ++index;
    transform().LookAt(destin);
    EnableAgent();
    m_Agent->SetDestination(destin);
    isPetrolling = true;
}

void HumanAIMovement::NextRoutePoint() {
    if (!m_Agent || patrolPoints.empty()) {
        engine::Log::Errorf("NextRoutePoint on '{}' ignored: no agent or no patrol points", gameObject().Path());
        return;
    }
    if (index >= 0 && static_cast<std::size_t>(index) < patrolPoints.size()) {
        destin = patrolPoints[static_cast<std::size_t>(index)];
        ++index;
    } else {
        // Past the end the route closes into a loop: with 3 points, index 3 leads back to point 0
        // and leaves index at 1.
        destin = patrolPoints.front();
        index = 1;
    }
    m_Agent->SetDestination(destin);
    transform().LookAt(destin);
}

void HumanAIMovement::StickToGround() { StickPointsToGround(patrolPoints); }

// ---- pace and switching ----

void HumanAIMovement::Run() {
    if (!m_Agent || !m_Animator) {
        engine::Log::Errorf("Run on '{}' ignored: it needs a NavMeshAgent and an Animator", gameObject().Path());
        return;
    }
    m_Agent->acceleration = kRunAcceleration;
    // Each call switches the pace: the first goes to 8 units per second, the next back to 2.4. The
    // running flag, not the agent's speed, decides which.
    if (!running) {
        m_Agent->speed = kRunSpeed;
        m_Animator->SetBool("Run", true);
        running = true;
    } else {
        m_Agent->speed = kWalkSpeed;
        m_Animator->SetBool("Run", false);
        running = false;
    }
}

void HumanAIMovement::ActivateAI() {
    if (!m_Agent) {
        engine::Log::Errorf("ActivateAI on '{}' ignored: it has no NavMeshAgent", gameObject().Path());
        return;
    }
    EnableAgent();
}

// Switches the agent off and forgets the followed target. isPetrolling is left as it is; the
// enabled() test in Update suspends the patrol until the agent is on again.
void HumanAIMovement::DeactivateAI() {
    reached = true;  // no report will come
    destination.Reset();
    if (!m_Agent) {
        engine::Log::Errorf("DeactivateAI on '{}': it has no NavMeshAgent", gameObject().Path());
        return;
    }
    // Set while the agent is still enabled; EnableAgent clears it when it switches the agent back
    // on.
    m_Agent->isStopped = true;
    m_Agent->SetEnabled(false);
}

void HumanAIMovement::Walking() {
    if (!m_Agent || !m_Animator) return;
    // One world axis only, not the whole speed: a diagonal walk feeds its z part.
    const glm::vec3 v = m_Agent->velocity();
    float value;
    // A velocity of (3, 0, -4) feeds 4, and (3, 0, 0) feeds 3. The speed field of the axis not
    // used keeps its last value.
    if (v.z != 0.0f) {
        zspeed = std::abs(v.z);
        value = zspeed;
    } else {
        xspeed = std::abs(v.x);
        value = xspeed;
    }
    m_Animator->SetFloat("Vertical", value);
}

void HumanAIMovement::describe(engine::Fields& f) {
    f.field("destination", &HumanAIMovement::destination);
    f.field("patrolPoints", &HumanAIMovement::patrolPoints);
    f.field("isPetrolling", &HumanAIMovement::isPetrolling);
    f.field("destin", &HumanAIMovement::destin);
    f.field("lookat", &HumanAIMovement::lookat);
    f.field("m_Offset", &HumanAIMovement::m_Offset);
    f.field("zspeed", &HumanAIMovement::zspeed);
    f.field("xspeed", &HumanAIMovement::xspeed);
    f.field("reached", &HumanAIMovement::reached);
    f.field("running", &HumanAIMovement::running);
    f.field("isWaiting", &HumanAIMovement::isWaiting);
    f.field("playerDetected", &HumanAIMovement::playerDetected);
    f.field("index", &HumanAIMovement::index);
    // The three orders share one name, so each cast picks the overload to register.
    f.op("setDestination", static_cast<void (HumanAIMovement::*)(engine::Ref<engine::Transform>)>(
                               &HumanAIMovement::setDestination));
    // The follow orders: (target, stopping distance) and (target, offset, stopping distance).
    f.op("setDestination", static_cast<void (HumanAIMovement::*)(engine::Ref<engine::Transform>, float)>(
                               &HumanAIMovement::setDestination));
    f.op("setDestination",
         static_cast<void (HumanAIMovement::*)(engine::Ref<engine::Transform>, const glm::vec3&, float)>(
             &HumanAIMovement::setDestination));
    f.op("PetrollingSetUp", &HumanAIMovement::PetrollingSetUp);
    f.op("NextRoutePoint", &HumanAIMovement::NextRoutePoint);
    f.op("Run", &HumanAIMovement::Run);
    f.op("ActivateAI", &HumanAIMovement::ActivateAI);
    f.op("DeactivateAI", &HumanAIMovement::DeactivateAI);
    f.op("Walking", &HumanAIMovement::Walking);
    f.op("StickToGround", &HumanAIMovement::StickToGround);
    f.readOnly("animator", &HumanAIMovement::m_Animator);
    f.readOnly("agent", &HumanAIMovement::m_Agent);
}

}  // namespace Hearth::AI
