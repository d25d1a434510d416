/*
 * Passes an agent's orders and read-outs on to the engine's NavMeshSystem, which does the planning
 * and the moving. Enabling the agent registers it, which fills in its system pointer and its slot
 * in the system's list; disabling takes both away again. SetDestination and Warp insist on a valid
 * slot, while the read-outs fall back to fixed values when there is no system pointer.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/navigation/NavMeshSystem.h"

namespace engine {

namespace {
// Find never creates the system, unlike Of in OnEnable, so an order can meet a null here and has
// to check for it.
NavMeshSystem* SystemOf(const NavMeshAgent& agent) { return NavMeshSystem::Find(agent.gameObject().scene().engine()); }
}  // namespace

// An agent freed without being disabled first (taken off its object at once) leaves no pointer
// behind in the system.
NavMeshAgent::~NavMeshAgent() {
    if (system_) system_->Unregister(*this);
}

void NavMeshAgent::OnEnable() { NavMeshSystem::Of(gameObject().scene().engine()).Register(*this); }

void NavMeshAgent::OnDisable() {
    if (system_) system_->Unregister(*this);
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    NavMeshSystem* system = SystemOf(*this);
    if (!system || systemSlot_ < 0) {
        Log::Warningf("SetDestination on '{}' ignored: its NavMeshAgent is not enabled", gameObject().Path());
        return false;
    }
    return system->SetDestination(*this, target);
}

void NavMeshAgent::ResetPath() {
    // The flags are cleared here as well, so the order is forgotten even when there is no system
    // to tell.
    if (NavMeshSystem* system = SystemOf(*this)) system->ResetPath(*this);
    hasPath_ = hasDestination_ = false;
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    NavMeshSystem* system = SystemOf(*this);
    if (!system || systemSlot_ < 0) {
        Log::Warningf("Warp of '{}' ignored: its NavMeshAgent is not enabled", gameObject().Path());
        return false;
    }
    return system->Warp(*this, position);
}

// The read-outs ask the system listing the agent; one off the list has no path, no speed and
// nothing pending whatever the system would say.
float NavMeshAgent::remainingDistance() const {
    return system_ && systemSlot_ >= 0 ? system_->RemainingDistance(*this) : std::numeric_limits<float>::infinity();
}

glm::vec3 NavMeshAgent::velocity() const { return system_ ? system_->Velocity(*this) : glm::vec3(0.0f); }

bool NavMeshAgent::pathPending() const { return system_ && system_->PathPending(*this); }

bool NavMeshAgent::TeleportHook(GameObject& object, const glm::vec3& position) {
    // The enabled check comes before Warp, so an object without a working agent gives a plain
    // false and not Warp's warning.
    Ref<NavMeshAgent> agent = object.GetComponent<NavMeshAgent>();
    if (!agent || !agent->isActiveAndEnabled()) return false;
    return agent->Warp(position);
}

void NavMeshAgent::describe(Fields& f) {
    f.field("speed", &NavMeshAgent::speed);
    f.field("acceleration", &NavMeshAgent::acceleration);
    f.field("angularSpeed", &NavMeshAgent::angularSpeed);
    f.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    f.field("radius", &NavMeshAgent::radius);
    f.field("height", &NavMeshAgent::height);
    f.field("baseOffset", &NavMeshAgent::baseOffset);
    f.field("updateRotation", &NavMeshAgent::updateRotation);
    f.field("isStopped", &NavMeshAgent::isStopped);
    f.field("obstacleAvoidance", &NavMeshAgent::obstacleAvoidance);
    // Read-only because a new destination has to go through SetDestination, which plans the path;
    // writing the stored value would leave the agent walking the old one.
    f.readOnly("destination", &NavMeshAgent::destination);
    f.readOnly("remainingDistance", &NavMeshAgent::remainingDistance);
    f.readOnly("velocity", &NavMeshAgent::velocity);
    f.readOnly("hasPath", &NavMeshAgent::hasPath);
    f.readOnly("pathPending", &NavMeshAgent::pathPending);
    f.readOnly("isOnNavMesh", &NavMeshAgent::isOnNavMesh);
    f.op("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace engine
