#pragma once
#include <cstdint>
#include <limits>
#include <utility>

#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class Fields;
class GameObject;
class NavMeshSystem;

// How hard an agent works to steer round the other agents.
enum class ObstacleAvoidance { None, Low, Medium, Good, High };

template <class E>
struct EnumNames;
template <>
struct EnumNames<ObstacleAvoidance> {
    static constexpr std::pair<ObstacleAvoidance, const char*> values[] = {{ObstacleAvoidance::None, "None"},
                                                                            {ObstacleAvoidance::Low, "Low"},
                                                                            {ObstacleAvoidance::Medium, "Medium"},
                                                                            {ObstacleAvoidance::Good, "Good"},
                                                                            {ObstacleAvoidance::High, "High"}};
};

// A character's path-following mover on the navmesh (NavMeshSystem steps it with Detour's crowd
// in the animation phase, on scaled time: time scale 0 freezes it).
//
// While enabled it owns its object's position: each frame it moves the object along its path,
// speeding up and braking at `acceleration` up to `speed`, halting `stoppingDistance` short of
// the path's end, and (with updateRotation) turns the object about +Y towards its motion at
// `angularSpeed`. Something else moving the object (a script, a teleport) is followed: a short
// move is slid along the mesh, a long one places the agent afresh and plans its path again.
//
// Enabling it places it at its object's position, snapped onto the mesh, with no path and the
// stopped flag clear (so an agent switched off while stopped walks again once given a goal). A
// disabled agent leaves its object alone. An agent whose object is not on the mesh logs a warning
// naming the object and stays put until it is enabled again, warped, moved onto the mesh, or the
// mesh is rebuilt.
//
// Paths are planned at once, when SetDestination is called: remainingDistance is right from that
// moment, and pathPending is only true while the mesh is being replaced under a waiting order.
class NavMeshAgent : public Behaviour {
public:
    NavMeshAgent() { receivesUpdates_ = false; }
    ~NavMeshAgent() override;
    NavMeshAgent(const NavMeshAgent&) = delete;
    NavMeshAgent& operator=(const NavMeshAgent&) = delete;

    float speed = 3.5f;             // top speed, units per second
    float acceleration = 8.0f;      // units per second squared, speeding up and braking
    float angularSpeed = 120.0f;    // degrees per second
    float stoppingDistance = 0.0f;  // halts this far short of the path's end
    float radius = 0.3f;            // for steering round other agents (walls use the mesh's own radius)
    float height = 1.8f;
    float baseOffset = 0.0f;        // the object's pivot above the mesh surface
    bool updateRotation = true;
    bool isStopped = false;         // brakes to a halt and holds there, keeping its path
    ObstacleAvoidance obstacleAvoidance = ObstacleAvoidance::Good;

    // Plans a path to the point on the mesh nearest to `target` (within 2 units). False, with a
    // warning naming the object, when the agent is disabled or off the mesh, or the point has no
    // mesh near it; the previous order then stands.
    bool SetDestination(const glm::vec3& target);
    // The last destination accepted (kept while the agent is disabled).
    glm::vec3 destination() const { return destination_; }
    // Drops the path; the agent brakes to a halt.
    void ResetPath();
    // Moves the agent and its object to the mesh point nearest `position` at once, dropping the
    // path. False (warning, nothing moved) when the agent is disabled or no mesh is near there.
    bool Warp(const glm::vec3& position);

    // Along the path from the agent to the path's end; infinite while there is no path. It falls
    // to (about) 0 at the end, or to stoppingDistance when the agent halts short of it.
    float remainingDistance() const;
    glm::vec3 velocity() const;
    bool hasPath() const { return onMesh_ && hasPath_; }
    bool pathPending() const;
    bool isOnNavMesh() const { return onMesh_; }
    // Where the current path ends (the destination, or the reachable point nearest to it).
    glm::vec3 pathEnd() const { return pathEnd_; }

    // The console's `teleport` hook (RegisterPhysicsConsoleCommands(console, &NavMeshAgent::TeleportHook)):
    // warps the object's enabled agent, object and all, to the mesh point nearest `position`. False
    // when the object has no enabled agent or no mesh is near there; moved anyway, such an agent
    // then stays off the mesh with a warning.
    static bool TeleportHook(GameObject& object, const glm::vec3& position);

    void OnEnable() override;
    void OnDisable() override;

    static void describe(Fields& f);

private:
    friend class NavMeshSystem;

    NavMeshSystem* system_ = nullptr;  // the system listing it while enabled
    int systemSlot_ = -1;
    int crowdIndex_ = -1;
    bool needsPlacement_ = true;
    bool onMesh_ = false;
    bool warnedOffMesh_ = false;
    bool warnedNoPath_ = false;
    bool warnedSettings_ = false;
    bool hasDestination_ = false;
    bool hasPath_ = false;
    glm::vec3 destination_{0.0f};
    glm::vec3 pathEnd_{0.0f};
    glm::vec3 lastWritten_{0.0f};   // object position the agent last wrote (or was placed at)
    glm::vec3 failedAt_{0.0f};      // where placement last failed
    float brakeSpeed_ = std::numeric_limits<float>::infinity();  // speed cap that stops it in time
    std::uint32_t stamp_ = 0;       // changes whenever the agent moves or gets a new path
    mutable std::uint32_t remainingStamp_ = ~0u;
    mutable float remaining_ = std::numeric_limits<float>::infinity();
};

}  // namespace engine
