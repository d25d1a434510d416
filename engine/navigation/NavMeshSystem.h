#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Engine.h"
#include "engine/Ref.h"
#include "engine/navigation/NavMesh.h"

class dtCrowd;

namespace engine {

class NavMeshAgent;
class NavMeshSource;

// The navmesh of the loaded scenes and the agents walking it.
//
// The mesh is baked from every NavMeshSource of the loaded scenes whose enabled flag is set (see
// NavMeshSource.h) when it is first needed after a change: at the first navigation step with an
// agent around (so right after a scene goes live), or at a query such as SetDestination. A mesh
// that cannot be built (no sources, nothing walkable, Recast refusing) logs one error; agents then
// stay where they are until the sources change. Unloading a scene frees the mesh; the next scene
// gets its own.
//
// Each animation phase (scaled time; nothing moves under time scale 0) it follows objects that
// something else moved, hands the agents' settings to Detour's crowd, steps the crowd (paths,
// steering, avoidance, acceleration) and writes positions and rotations back to the objects.
class NavMeshSystem : public EngineSystem {
public:
    explicit NavMeshSystem(Engine& engine);
    ~NavMeshSystem() override;
    NavMeshSystem(const NavMeshSystem&) = delete;
    NavMeshSystem& operator=(const NavMeshSystem&) = delete;

    // The engine's navigation system, added when the engine has none yet.
    static NavMeshSystem& Of(Engine& engine);
    // The engine's navigation system if there is one; never adds.
    static NavMeshSystem* Find(Engine& engine);

    // Used by the next build; change it before the scene goes live (or call MarkDirty).
    NavMeshBuildSettings settings;

    void Animate(float dt) override;
    void SceneUnloaded(Scene& scene) override;

    // The current mesh, built now if the sources changed; null when it cannot be built.
    const NavMesh* mesh();
    // Rebuild at the next need (after moving sources, or changing the settings).
    void MarkDirty() { dirty_ = true; }
    int buildCount() const { return buildCount_; }
    std::size_t agentCount() const;

    // Queries on the current mesh (false when there is none or the points are off it).
    bool SamplePosition(const glm::vec3& position, float maxDistance, glm::vec3& onMesh);
    bool CalculatePath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners);

    // ---- bookkeeping for the components ----
    // A source's enabled state changed (or it went away): rebuild if the mesh no longer matches.
    void SourceChanged(const NavMeshSource& source, bool counts);
    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, const glm::vec3& target);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, const glm::vec3& position);
    float RemainingDistance(const NavMeshAgent& agent) const;
    glm::vec3 Velocity(const NavMeshAgent& agent) const;
    bool PathPending(const NavMeshAgent& agent) const;

private:
    struct CrowdDeleter {
        void operator()(dtCrowd* crowd) const;
    };
    bool EnsureBuilt();
    void Rebuild();
    void Release();
    bool CreateCrowd(int capacity);
    bool GrowCrowd();
    bool Place(NavMeshAgent& agent, const glm::vec3& position);
    void RemoveFromCrowd(NavMeshAgent& agent);
    bool Plan(NavMeshAgent& agent, const glm::vec3& target);
    void FollowObject(NavMeshAgent& agent);
    void ApplySettings(NavMeshAgent& agent);
    void AfterStep(NavMeshAgent& agent, float dt);
    void WriteObject(NavMeshAgent& agent, const glm::vec3& agentPosition);
    void Turn(NavMeshAgent& agent, const glm::vec2& direction, float dt);
    void LoseMesh(NavMeshAgent& agent, const char* why);
    float ExactRemaining(const NavMeshAgent& agent) const;
    void Compact();

    Engine& engine_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;  // after mesh_: freed first
    int crowdCapacity_ = 0;
    int crowdUsed_ = 0;
    bool dirty_ = true;
    int buildCount_ = 0;
    // Plain pointers: an agent takes itself off (the slot goes null) when disabled or destroyed.
    std::vector<NavMeshAgent*> agents_;
    bool agentsDirty_ = false;
    mutable std::vector<float> corners_;  // scratch for measuring paths
};

}  // namespace engine
