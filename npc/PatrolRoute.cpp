/*
 * Leads an object round a closed list of points by giving its NavMeshAgent one target at a time.
 * Start takes the first target and finds the agent; Update then watches the remaining distance and
 * switches to the next point when it is short enough. `index` runs one ahead of `destination`.
 */
#include "npc/PatrolRoute.h"

#include <cmath>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "npc/HumanAIMovement.h"

namespace Hearth::AI {

namespace {
constexpr float kPatrolTurnAhead = 2.5f;
}

void PatrolRoute::Start() {
    if (patrolPoints.empty()) {
        engine::Log::Errorf("PatrolRoute on '{}' has no patrol points", gameObject().Path());
        return;
    }
    // With 4 points, a stored index of 3 aims at the last one and leaves 4, which NextRoutePoint
    // turns into point 0 with index 1.
    if (index < 0 || static_cast<std::size_t>(index) >= patrolPoints.size()) index = 0;
    destination = patrolPoints[static_cast<std::size_t>(index)];
    ++index;
    m_Animator = GetComponent<engine::Animator>();
    m_Agent = GetComponent<engine::NavMeshAgent>();
    if (!m_Agent) {
        engine::Log::Errorf("PatrolRoute on '{}' has no NavMeshAgent", gameObject().Path());
        return;
    }
    m_Agent->SetDestination(destination);
    transform().LookAt(destination);
}

void PatrolRoute::Update() {
    if (!m_Agent || patrolPoints.empty()) return;  // logged at start
    const float remaining = m_Agent->remainingDistance();
    // An infinite or NaN distance does not count as arrival, so the route waits. At most one point
    // is taken per frame.
    if (std::isfinite(remaining) && remaining <= kPatrolTurnAhead) NextRoutePoint();
}

void PatrolRoute::NextRoutePoint() {
    if (index >= 0 && static_cast<std::size_t>(index) < patrolPoints.size()) {
        destination = patrolPoints[static_cast<std::size_t>(index)];
        ++index;
    } else {
        // front() needs a point to exist; Update returns on an empty list before calling this.
        destination = patrolPoints.front();
        index = 1;
    }
    m_Agent->SetDestination(destination);
    transform().LookAt(destination);
}

void PatrolRoute::StickToGround() { StickPointsToGround(patrolPoints); }

void PatrolRoute::describe(engine::Fields& f) {
    f.field("patrolPoints", &PatrolRoute::patrolPoints);
    f.field("destination", &PatrolRoute::destination);
    f.field("index", &PatrolRoute::index);
    f.readOnly("agent", &PatrolRoute::m_Agent);
    f.readOnly("animator", &PatrolRoute::m_Animator);
    f.op("StickToGround", &PatrolRoute::StickToGround);
}

}  // namespace Hearth::AI
