#include "engine/navigation/NavMeshSystem.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathQueue.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSource.h"

namespace engine {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Within this of its stopping point an agent counts as arrived and holds still. Detour's crowd
// eases into the end of a path, so demanding less would only make arrivals crawl.
constexpr float kArriveTolerance = 0.05f;
// Longest crowd step; a long frame is split so that steering and braking stay smooth.
constexpr float kMaxSubstep = 1.0f / 30.0f;
// Caps the crowd work of one call: beyond 8/30 s (about 0.27 s) the substeps get longer, not more
// numerous.
constexpr int kMaxSubsteps = 8;
// Something else moved the object: this far is slid along the mesh, farther is a fresh placement.
constexpr float kSlideReach = 1.0f;
// Smaller differences count as not moved. It serves both for spotting an object moved from outside
// and for deciding whether a failed placement is worth another try.
constexpr float kMovedEpsilon = 1e-3f;
// How far from the mesh a destination may lie.
const glm::vec3 kDestinationReach(2.0f, 2.0f, 2.0f);
constexpr int kFirstCrowdCapacity = 64;

glm::vec3 V(const float* p) { return {p[0], p[1], p[2]}; }
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// NaN and infinity become 0 too, so a bad setting never reaches Detour through here.
float NonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }
// From the object's pivot down to the mesh surface.
glm::vec3 Offset(const NavMeshAgent& a) { return {0.0f, std::isfinite(a.baseOffset) ? a.baseOffset : 0.0f, 0.0f}; }

// How far from the object's position the mesh is looked for when placing an agent.
glm::vec3 PlacementReach(const NavMeshAgent& a) {
    // The floors keep tiny agents placeable. Radius 0.3 and height 1.8 give 0.6 across and 1.0 up
    // or down, since half the height, 0.9, is under the floor of 1.
    const float across = std::max(2.0f * NonNegative(a.radius), 0.5f);
    return {across, std::max(0.5f * NonNegative(a.height), 1.0f), across};
}

// Only decides whether to log; the values themselves are made usable where they are read. Height
// is the one setting that must be above zero, not just non-negative.
bool SettingsSane(const NavMeshAgent& a) {
    auto ok = [](float v) { return std::isfinite(v) && v >= 0.0f; };
    return ok(a.speed) && ok(a.acceleration) && ok(a.angularSpeed) && ok(a.stoppingDistance) && ok(a.radius) &&
           std::isfinite(a.height) && a.height > 0.0f && std::isfinite(a.baseOffset);
}

}  // namespace

// The crowd comes from dtAllocCrowd, so it has to go back through Detour's own free function and
// not through delete.
void NavMeshSystem::CrowdDeleter::operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }

NavMeshSystem::NavMeshSystem(Engine& engine) : engine_(engine) {}

NavMeshSystem::~NavMeshSystem() {
    Release();
    // Agents outliving the system (not in a normal teardown) must not call back into it.
    for (NavMeshAgent* a : agents_)
        if (a) {
            a->system_ = nullptr;
            a->systemSlot_ = -1;
        }
}

NavMeshSystem& NavMeshSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<NavMeshSystem>()) return *system;
    return engine.AddSystem(std::make_unique<NavMeshSystem>(engine));
}

NavMeshSystem* NavMeshSystem::Find(Engine& engine) { return engine.GetSystem<NavMeshSystem>(); }

std::size_t NavMeshSystem::agentCount() const {
    std::size_t n = 0;
    // The list can hold nulls left by Unregister until the next Compact, so its size alone would
    // count too many.
    for (const NavMeshAgent* a : agents_) n += a != nullptr;
    return n;
}

// ---- sources and the mesh ----

void NavMeshSystem::SourceChanged(const NavMeshSource& source, bool counts) {
    // Without the buildCount_ check, a source never built (builtIn_ 0) would match the count of 0
    // before the first build and pass for part of a mesh. A source from build 3 that is switched
    // off while 3 is current gives true against false and marks the mesh dirty; one whose object
    // is merely deactivated and activated again gives true both times and costs nothing.
    const bool inMesh = buildCount_ > 0 && source.builtIn_ == buildCount_;
    if (inMesh != counts) dirty_ = true;
}

const NavMesh* NavMeshSystem::mesh() { return EnsureBuilt() ? mesh_.get() : nullptr; }

// A failed build leaves dirty_ clear, so later calls return false without baking or logging again
// until something marks the mesh dirty.
bool NavMeshSystem::EnsureBuilt() {
    if (dirty_) Rebuild();
    return mesh_ && crowd_;
}

void NavMeshSystem::Release() {
    for (NavMeshAgent* a : agents_) {
        if (!a) continue;
        a->crowdIndex_ = -1;
        a->onMesh_ = false;
        a->hasPath_ = false;
        a->needsPlacement_ = true;  // its order (if any) is planned again on the next mesh
        // A new stamp makes the cached remaining distance stale; every change of path or position
        // has to do this.
        ++a->stamp_;
    }
    // The crowd goes before the mesh because it was initialised with a pointer to that mesh.
    crowd_.reset();
    crowdCapacity_ = crowdUsed_ = 0;
    mesh_.reset();
}

void NavMeshSystem::Rebuild() {
    dirty_ = false;
    Release();
    ++buildCount_;
    const auto start = std::chrono::steady_clock::now();

    NavMeshGeometry geometry;
    int enabled = 0, used = 0;
    for (Scene* scene : engine_.scenes().loadedScenes()) {
        if (!scene) continue;
        scene->ForEachObject([&](GameObject& o) {
            if (o.pendingDestroy) return;
            for (const Ref<NavMeshSource>& ref : o.GetComponents<NavMeshSource>()) {
                NavMeshSource* s = ref.TryGet();
                if (!s || !s->enabled()) continue;
                s->builtIn_ = buildCount_;
                ++enabled;
                used += s->AppendTriangles(geometry) ? 1 : 0;
            }
        });
    }
    std::string error;
    if (used == 0)
        error = enabled == 0 ? "no NavMeshSource is enabled in the loaded scenes" : "no NavMeshSource has a usable size";
    else
        mesh_ = NavMesh::Build(geometry, settings, error);
    if (mesh_ && !CreateCrowd(std::max(kFirstCrowdCapacity, static_cast<int>(agents_.size()) * 2))) {
        error = "Detour's crowd could not be set up on it";
        mesh_.reset();
    }
    if (!mesh_) {
        Log::Errorf("The navmesh of scene '{}' could not be built: {}. Navigation agents stay where they are.",
                    engine_.activeScene().name(), error);
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Log::Infof("Navmesh of scene '{}': {} polygons from {} sources in {:.1f} ms", engine_.activeScene().name(),
                mesh_->polygonCount(), used, ms);
}

// Replaces any crowd there is and sets the used count to zero. Indices into the old crowd mean
// nothing afterwards, so callers clear them on the agents first.
bool NavMeshSystem::CreateCrowd(int capacity) {
    crowd_.reset(dtAllocCrowd());
    crowdCapacity_ = crowdUsed_ = 0;
    if (!crowd_) return false;
    float maxRadius = std::max(settings.agentRadius, 0.5f);
    // Agents not yet placed count as well, since the crowd is given its largest radius once, at
    // init.
    for (const NavMeshAgent* a : agents_)
        if (a) maxRadius = std::max(maxRadius, NonNegative(a->radius));
    if (!crowd_->init(capacity, maxRadius, &mesh_->detour())) {
        crowd_.reset();
        return false;
    }
    crowdCapacity_ = capacity;
    // Avoidance presets, from cheap to thorough: adaptive sampling divisions, rings and depth.
    const dtObstacleAvoidanceParams base = *crowd_->getObstacleAvoidanceParams(0);
    const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    // Preset i serves avoidance level i + 1, as ParamsFor subtracts one: Low uses 0 and High uses
    // 3. The base has to be a copy, because the first pass overwrites the slot it was read from.
    for (int i = 0; i < 4; ++i) {
        dtObstacleAvoidanceParams p = base;
        p.adaptiveDivs = presets[i][0];
        p.adaptiveRings = presets[i][1];
        p.adaptiveDepth = presets[i][2];
        crowd_->setObstacleAvoidanceParams(i, &p);
    }
    // Filter 0 is the one ParamsFor selects for each agent, so this limits the crowd to polygons
    // carrying the walk flag.
    crowd_->getEditableFilter(0)->setIncludeFlags(NavMesh::kWalkFlag);
    return true;
}

bool NavMeshSystem::GrowCrowd() {
    // Detour's crowd has a fixed size: make a bigger one and put everyone back where they stand.
    std::vector<std::pair<NavMeshAgent*, glm::vec3>> placed;
    for (NavMeshAgent* a : agents_) {
        if (!a || a->crowdIndex_ < 0) continue;
        // The position has to be read now, as CreateCrowd below frees the crowd that holds it.
        placed.emplace_back(a, V(crowd_->getAgent(a->crowdIndex_)->npos));
        a->crowdIndex_ = -1;
        a->onMesh_ = false;
    }
    // The doubled size is worked out before CreateCrowd zeroes crowdCapacity_, so 64 becomes 128.
    if (!CreateCrowd(std::max(kFirstCrowdCapacity, crowdCapacity_ * 2))) {
        Log::Errorf("Detour's crowd could not grow past {} agents; the agents stay where they are", placed.size());
        for (auto& [a, pos] : placed) a->needsPlacement_ = true;
        return false;
    }
    // Place plans a kept destination again, so agents on their way carry on. It cannot call back
    // into GrowCrowd here, because the new crowd has more places than the old one had agents.
    for (auto& [a, pos] : placed) Place(*a, pos);
    return true;
}

void NavMeshSystem::SceneUnloaded(Scene& /*scene*/) {
    // The unloaded scene's agents have unregistered already; the next scene builds anew.
    Release();
    dirty_ = true;
    Compact();
}

// ---- agents ----

void NavMeshSystem::Register(NavMeshAgent& agent) {
    const int slot = agent.systemSlot_;
    // The slot must also point back at this very agent. One that is already listed keeps its
    // place, path and destination untouched.
    if (slot >= 0 && static_cast<std::size_t>(slot) < agents_.size() && agents_[static_cast<std::size_t>(slot)] == &agent)
        return;
    if (agent.system_ && agent.system_ != this) agent.system_->Unregister(agent);
    agent.systemSlot_ = static_cast<int>(agents_.size());
    agent.system_ = this;
    agents_.push_back(&agent);
    agent.crowdIndex_ = -1;
    // Nothing is placed yet: that waits for the next Animate or the first SetDestination, so
    // enabling an agent does not bake the mesh by itself.
    agent.needsPlacement_ = true;
    agent.onMesh_ = false;
    agent.hasPath_ = false;
    agent.hasDestination_ = false;
    agent.isStopped = false;
    agent.warnedOffMesh_ = agent.warnedNoPath_ = false;
    agent.brakeSpeed_ = kInfinity;
    ++agent.stamp_;
}

void NavMeshSystem::Unregister(NavMeshAgent& agent) {
    RemoveFromCrowd(agent);
    agent.onMesh_ = false;
    agent.hasPath_ = false;
    agent.needsPlacement_ = true;
    ++agent.stamp_;
    const int slot = agent.systemSlot_;
    agent.systemSlot_ = -1;
    if (slot >= 0 && static_cast<std::size_t>(slot) < agents_.size() && agents_[static_cast<std::size_t>(slot)] == &agent) {
        // Leaves a hole instead of erasing, so the other agents' slots stay right and a loop over
        // the list by index does not skip anyone. Compact closes the hole later.
        agents_[static_cast<std::size_t>(slot)] = nullptr;
        agentsDirty_ = true;
    }
    if (agent.system_ == this) agent.system_ = nullptr;
}

void NavMeshSystem::Compact() {
    // Every way off the list (disabling, destruction) marks it: no scan for holes otherwise.
    if (!agentsDirty_) return;
    // Packs the list in place and keeps its order. The write position never passes the read
    // position, so no unread entry is lost: [A, null, C] becomes [A, C], and C's slot goes from 2
    // to 1.
    std::size_t out = 0;
    for (NavMeshAgent* a : agents_) {
        if (!a) continue;
        a->systemSlot_ = static_cast<int>(out);
        agents_[out++] = a;
    }
    agents_.resize(out);
    agentsDirty_ = false;
}

void NavMeshSystem::RemoveFromCrowd(NavMeshAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) {
        crowd_->removeAgent(agent.crowdIndex_);
        // Lowered only for an agent that really held a place, to mirror the increment in Place;
        // Place relies on this count to know when the crowd is full.
        --crowdUsed_;
    }
    agent.crowdIndex_ = -1;
}

namespace {
dtCrowdAgentParams ParamsFor(const NavMeshAgent& a, float maxSpeed) {
    dtCrowdAgentParams p{};
    const float radius = NonNegative(a.radius);
    p.radius = radius;
    // Detour needs a height above zero, hence the small stand-by value for a bad one.
    p.height = std::isfinite(a.height) && a.height > 0.0f ? a.height : 0.01f;
    p.maxAcceleration = NonNegative(a.acceleration);
    p.maxSpeed = maxSpeed;
    // Both ranges grow with the radius, with a floor for very thin agents: radius 0.3 gives 3.6
    // and 9, radius 0 gives 0.6 and 1.5.
    p.collisionQueryRange = std::max(radius, 0.05f) * 12.0f;
    p.pathOptimizationRange = std::max(radius, 0.05f) * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    const int avoidance = static_cast<int>(a.obstacleAvoidance);
    // None is 0 and switches off both avoidance and separation, so such an agent does not steer
    // round others. A value outside the enum is treated the same way, which keeps the preset index
    // within 0 to 3.
    if (avoidance > 0 && avoidance <= 4) {
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = static_cast<unsigned char>(avoidance - 1);
    }
    p.queryFilterType = 0;
    p.userData = nullptr;
    return p;
}
}  // namespace

bool NavMeshSystem::Place(NavMeshAgent& agent, const glm::vec3& position) {
    // Cleared at the start, so a failed attempt is not repeated every frame. Animate tries again
    // only once the object has left failedAt_.
    agent.needsPlacement_ = false;
    RemoveFromCrowd(agent);
    agent.onMesh_ = false;
    agent.hasPath_ = false;
    ++agent.stamp_;
    // Holds the object's own position, not the point on the mesh that was tried, because that is
    // what Animate compares it with.
    agent.failedAt_ = agent.transform().position();
    if (!mesh_ || !crowd_) return false;

    glm::vec3 onMesh{0.0f};
    if (!Finite(position) || !mesh_->SamplePosition(position, PlacementReach(agent), onMesh)) {
        if (!agent.warnedOffMesh_)
            Log::Warningf("NavMeshAgent on '{}' is not on the navmesh at ({}, {}, {}); it stays where it is",
                          agent.gameObject().Path(), position.x, position.y, position.z);
        agent.warnedOffMesh_ = true;
        return false;
    }
    if (crowdUsed_ >= crowdCapacity_ && !GrowCrowd()) return false;
    // The agent joins with a top speed of 0; ApplySettings raises it before the crowd is next
    // stepped.
    const dtCrowdAgentParams params = ParamsFor(agent, 0.0f);
    const int index = crowd_->addAgent(&onMesh.x, &params);
    if (index < 0) {
        Log::Errorf("NavMeshAgent on '{}' could not join Detour's crowd; it stays where it is", agent.gameObject().Path());
        return false;
    }
    ++crowdUsed_;
    agent.crowdIndex_ = index;
    // addAgent can hand out an index and still find no polygon under the agent, which then is not
    // in the walking state. Its place is given back here so that the used count stays right.
    if (crowd_->getAgent(index)->state != DT_CROWDAGENT_STATE_WALKING) {
        RemoveFromCrowd(agent);
        if (!agent.warnedOffMesh_)
            Log::Warningf("NavMeshAgent on '{}' is not on the navmesh at ({}, {}, {}); it stays where it is",
                          agent.gameObject().Path(), position.x, position.y, position.z);
        agent.warnedOffMesh_ = true;
        return false;
    }
    agent.onMesh_ = true;
    agent.warnedOffMesh_ = false;
    agent.brakeSpeed_ = kInfinity;
    WriteObject(agent, onMesh);
    // A destination survives a rebuild, a grown crowd or a long move, and is planned again from
    // the new spot. If that fails the order is dropped, but the placement itself still succeeded.
    if (agent.hasDestination_ && !Plan(agent, agent.destination_)) agent.hasDestination_ = false;
    return true;
}

// Each failure returns before the corridor is touched, so a refused target leaves the current path
// as it was.
bool NavMeshSystem::Plan(NavMeshAgent& agent, const glm::vec3& target) {
    if (!mesh_ || !crowd_ || agent.crowdIndex_ < 0) return false;
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
    if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
    dtNavMeshQuery& query = mesh_->query();
    const dtQueryFilter& filter = mesh_->filter();

    dtPolyRef targetRef = 0;
    float targetPos[3];
    // The query can succeed without finding a polygon, in which case the reference stays 0; both
    // have to be checked.
    if (dtStatusFailed(query.findNearestPoly(&target.x, &kDestinationReach.x, &filter, &targetRef, targetPos)) ||
        !targetRef)
        return false;
    dtPolyRef path[NavMesh::kMaxPathPolygons];
    int count = 0;
    // When the target cannot be reached, findPath still succeeds and ends at the polygon nearest
    // to it.
    if (dtStatusFailed(query.findPath(ag->corridor.getFirstPoly(), targetRef, ag->npos, targetPos, &filter, path, &count,
                                      NavMesh::kMaxPathPolygons)) ||
        count <= 0)
        return false;
    float end[3] = {targetPos[0], targetPos[1], targetPos[2]};
    const dtPolyRef last = path[count - 1];
    // A path that stops short of the target's polygon ends at the point of its last polygon
    // closest to the target.
    if (last != targetRef && dtStatusFailed(query.closestPointOnPoly(last, targetPos, end, nullptr))) return false;

    // Planned here rather than through the crowd's request queue, so the path (and the remaining
    // distance) is there the moment the order is given, also when the order is repeated each frame.
    ag->corridor.setCorridor(end, path, count);
    ag->boundary.reset();
    ag->partial = last != targetRef;
    ag->targetRef = last;
    dtVcopy(ag->targetPos, end);
    // With no queue request and a valid target, the crowd steers along this corridor at once and
    // does not wait for a path of its own.
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0.0f;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    // The old corners belong to the previous path and would mislead the braking in AfterStep.
    ag->ncorners = 0;

    agent.hasPath_ = true;
    agent.pathEnd_ = V(end);
    // Must come before ExactRemaining, which would otherwise return the length cached for the old
    // path.
    ++agent.stamp_;
    const float left = ExactRemaining(agent) - NonNegative(agent.stoppingDistance);
    const float acc = NonNegative(agent.acceleration);
    // The speed from which braking at acc stops within the distance left, v = sqrt(2 * acc *
    // left). With acc 8, 1 unit left allows 4 units per second and 0.25 left allows 2. Zero
    // acceleration sets no limit until the agent has arrived.
    agent.brakeSpeed_ = left <= kArriveTolerance ? 0.0f : (acc > 0.0f ? std::sqrt(2.0f * acc * left) : kInfinity);
    return true;
}

bool NavMeshSystem::SetDestination(NavMeshAgent& agent, const glm::vec3& target) {
    if (!agent.isActiveAndEnabled() || agent.systemSlot_ < 0) {
        Log::Warningf("SetDestination on '{}' ignored: its NavMeshAgent is not enabled", agent.gameObject().Path());
        return false;
    }
    if (!Finite(target)) {
        Log::Errorf("SetDestination on '{}' refused: ({}, {}, {}) is not a finite position", agent.gameObject().Path(),
                    target.x, target.y, target.z);
        return false;
    }
    if (!EnsureBuilt()) return false;  // the build error has been logged
    // Either branch brings the agent to where its object is now, so the path starts from there
    // even when a script moved the object earlier in the same frame.
    if (agent.needsPlacement_ || !agent.onMesh_)
        Place(agent, agent.transform().position() - Offset(agent));
    else
        FollowObject(agent);
    if (!agent.onMesh_) return false;  // warned when it was placed
    if (!Plan(agent, target)) {
        if (!agent.warnedNoPath_)
            Log::Warningf("NavMeshAgent on '{}' has no path to ({}, {}, {}): no navmesh within {} units of it",
                          agent.gameObject().Path(), target.x, target.y, target.z, kDestinationReach.x);
        // The warning is given once and armed again by the next accepted destination, so an order
        // repeated each frame does not flood the log.
        agent.warnedNoPath_ = true;
        return false;
    }
    agent.warnedNoPath_ = false;
    // Keeps the point asked for, not the snapped one, so that a later mesh is searched around the
    // original request.
    agent.destination_ = target;
    agent.hasDestination_ = true;
    return true;
}

void NavMeshSystem::ResetPath(NavMeshAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) crowd_->resetMoveTarget(agent.crowdIndex_);
    agent.hasPath_ = false;
    agent.hasDestination_ = false;
    // The missing path already makes ApplySettings cap the speed at 0, which is what brings the
    // agent to a halt.
    agent.brakeSpeed_ = kInfinity;
    ++agent.stamp_;
}

bool NavMeshSystem::Warp(NavMeshAgent& agent, const glm::vec3& position) {
    const std::string path = agent.gameObject().Path();
    if (!agent.isActiveAndEnabled() || agent.systemSlot_ < 0) {
        Log::Warningf("Warp of '{}' ignored: its NavMeshAgent is not enabled", path);
        return false;
    }
    if (!Finite(position)) {
        Log::Errorf("Warp of '{}' refused: ({}, {}, {}) is not a finite position", path, position.x, position.y,
                    position.z);
        return false;
    }
    if (!EnsureBuilt()) return false;
    const glm::vec3 feet = position - Offset(agent);
    glm::vec3 onMesh;
    // Sampled before anything changes, so a failed warp leaves the agent and its path alone.
    if (!mesh_->SamplePosition(feet, PlacementReach(agent), onMesh)) {
        Log::Warningf("Warp of '{}' to ({}, {}, {}) failed: no navmesh near there", path, position.x, position.y,
                      position.z);
        return false;
    }
    // Has to be cleared before Place, which would otherwise plan the old destination again from
    // the new spot.
    agent.hasDestination_ = false;
    return Place(agent, onMesh);
}

void NavMeshSystem::LoseMesh(NavMeshAgent& agent, const char* why) {
    RemoveFromCrowd(agent);
    agent.onMesh_ = false;
    agent.hasPath_ = false;
    // needsPlacement_ stays clear, so the agent is tried again only after its object has moved
    // from here. Its destination is kept for that moment.
    agent.failedAt_ = agent.transform().position();
    ++agent.stamp_;
    if (!agent.warnedOffMesh_)
        Log::Warningf("NavMeshAgent on '{}' {}; it stays where it is", agent.gameObject().Path(), why);
    agent.warnedOffMesh_ = true;
}

void NavMeshSystem::FollowObject(NavMeshAgent& agent) {
    const glm::vec3 now = agent.transform().position();
    const glm::vec3 delta = now - agent.lastWritten_;
    // Compared with the position last written, so the agent's own movement is not mistaken for
    // someone else's.
    if (glm::dot(delta, delta) <= kMovedEpsilon * kMovedEpsilon) return;
    const glm::vec3 feet = now - Offset(agent);
    dtCrowdAgent* ag = agent.crowdIndex_ >= 0 ? crowd_->getEditableAgent(agent.crowdIndex_) : nullptr;
    // The distance is taken from the crowd's position to the new feet, height included: a shove of
    // 0.5 slides, a jump of 3 goes to Place.
    if (ag && Finite(feet) && glm::distance(feet, V(ag->npos)) <= kSlideReach && ag->corridor.getPathCount() > 0) {
        // A nudge: slide the agent there along the mesh and keep its path.
        ag->corridor.movePosition(&feet.x, &mesh_->query(), &mesh_->filter());
        // The corridor may stop the slide at the mesh border, so the crowd's position is taken
        // from it and not from the object.
        dtVcopy(ag->npos, ag->corridor.getPos());
        agent.lastWritten_ = now;
        ++agent.stamp_;
        return;
    }
    Place(agent, feet);
}

void NavMeshSystem::ApplySettings(NavMeshAgent& agent) {
    if (!SettingsSane(agent)) {
        if (!agent.warnedSettings_)
            Log::Errorf("NavMeshAgent on '{}' has a negative or non-finite setting (speed {}, acceleration {}, angular "
                        "speed {}, stopping distance {}, radius {}, height {}, base offset {}); using 0 for it",
                        agent.gameObject().Path(), agent.speed, agent.acceleration, agent.angularSpeed,
                        agent.stoppingDistance, agent.radius, agent.height, agent.baseOffset);
        agent.warnedSettings_ = true;
    } else {
        agent.warnedSettings_ = false;
    }
    float cap = std::min(NonNegative(agent.speed), agent.brakeSpeed_);
    // A cap of 0 makes the crowd slow the agent at its own acceleration. A stopped agent keeps its
    // path and walks on once the flag is cleared.
    if (agent.isStopped || !agent.hasPath_) cap = 0.0f;
    const dtCrowdAgentParams params = ParamsFor(agent, cap);
    crowd_->updateAgentParameters(agent.crowdIndex_, &params);
}

float NavMeshSystem::ExactRemaining(const NavMeshAgent& agent) const {
    // The result is kept per stamp, so asking repeatedly within one step searches the path only
    // once. An infinite result is kept too.
    if (agent.remainingStamp_ == agent.stamp_) return agent.remaining_;
    float total = kInfinity;
    if (crowd_ && agent.crowdIndex_ >= 0) {
        const dtCrowdAgent* ag = crowd_->getAgent(agent.crowdIndex_);
        // One scratch buffer serves all agents, and this const method writes to it, so two threads
        // must not call it at the same time.
        corners_.resize(static_cast<std::size_t>(NavMesh::kMaxPathPolygons) * 3);
        int n = 0;
        const dtStatus status = mesh_->query().findStraightPath(
            ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(), corners_.data(),
            nullptr, nullptr, &n, NavMesh::kMaxPathPolygons);
        if (!dtStatusFailed(status) && n > 0) {
            total = 0.0f;
            glm::vec3 at = V(ag->npos);
            for (int i = 0; i < n; ++i) {
                const glm::vec3 corner = V(&corners_[static_cast<std::size_t>(i) * 3]);
                // The first corner is the agent's own position and adds 0. Corners (0, 0, 0), (3,
                // 0, 0) and (3, 0, 4) add up to 7.
                total += glm::distance(at, corner);
                at = corner;
            }
        }
    }
    agent.remainingStamp_ = agent.stamp_;
    agent.remaining_ = total;
    return total;
}

float NavMeshSystem::RemainingDistance(const NavMeshAgent& agent) const {
    if (!agent.hasPath() || PathPending(agent)) return kInfinity;
    return ExactRemaining(agent);
}

glm::vec3 NavMeshSystem::Velocity(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowdIndex_ < 0 || !agent.onMesh_) return glm::vec3(0.0f);
    return V(crowd_->getAgent(agent.crowdIndex_)->vel);
}

bool NavMeshSystem::PathPending(const NavMeshAgent& agent) const {
    // An order still waiting for placement is one carried over from a released mesh.
    if (agent.needsPlacement_) return agent.hasDestination_ && agent.systemSlot_ >= 0;
    if (!crowd_ || agent.crowdIndex_ < 0) return false;
    // Plan marks its targets valid directly, so these states appear only while the crowd is
    // replanning a path by itself.
    const unsigned char state = crowd_->getAgent(agent.crowdIndex_)->targetState;
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshSystem::SamplePosition(const glm::vec3& position, float maxDistance, glm::vec3& onMesh) {
    // Written as a negated comparison so that a NaN distance is refused as well.
    if (!Finite(position) || !(maxDistance >= 0.0f) || !EnsureBuilt()) return false;
    glm::vec3 found;
    // The mesh is searched in a box, whose corners lie beyond the distance asked for. With a limit
    // of 1, a point found 0.8 off in both x and z is about 1.13 away and is rejected.
    if (!mesh_->SamplePosition(position, glm::vec3(maxDistance), found) || glm::distance(found, position) > maxDistance)
        return false;
    onMesh = found;
    return true;
}

bool NavMeshSystem::CalculatePath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners) {
    // Emptied before the checks, so refused input does not leave an earlier path in the caller's
    // list.
    corners.clear();
    if (!Finite(from) || !Finite(to) || !EnsureBuilt()) return false;
    return mesh_->FindPath(from, to, corners, kDestinationReach);
}

// ---- the step ----

void NavMeshSystem::WriteObject(NavMeshAgent& agent, const glm::vec3& agentPosition) {
    Transform& t = agent.transform();
    const glm::vec3 target = agentPosition + Offset(agent);
    const glm::vec3 current = t.position();
    const glm::vec3 d = target - current;
    // Under a millionth of a unit the transform is left alone, so an agent standing still does not
    // keep changing its object.
    if (glm::dot(d, d) <= 1e-12f) {
        agent.lastWritten_ = current;
        return;
    }
    t.SetPosition(target);
    // Read back instead of storing target, since the transform may return a slightly rounded value
    // that FollowObject would otherwise compare against.
    agent.lastWritten_ = t.position();
}

void NavMeshSystem::Turn(NavMeshAgent& agent, const glm::vec2& direction, float dt) {
    Transform& t = agent.transform();
    const glm::vec3 forward = t.forward();
    // Angles are measured about +Y from the +Z axis. The direction's y holds the world z, hence
    // the argument order on the next line.
    const float now = std::atan2(forward.x, forward.z);
    const float wanted = std::atan2(direction.x, direction.y);
    // Wraps the difference into half a turn either way, so the agent takes the shorter side. From
    // 170 to -170 degrees the raw -340 becomes 20; at 120 degrees per second and 0.05 s, 6 of
    // those are turned now.
    float delta = std::remainder(wanted - now, 2.0f * glm::pi<float>());
    const float step = glm::radians(NonNegative(agent.angularSpeed)) * dt;
    delta = std::clamp(delta, -step, step);
    // Built from the heading alone, so any pitch or roll the object had is lost.
    t.SetRotation(glm::angleAxis(now + delta, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void NavMeshSystem::AfterStep(NavMeshAgent& agent, float dt) {
    const dtCrowdAgent* ag = crowd_->getAgent(agent.crowdIndex_);
    if (!ag || !ag->active) return;
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) {
        LoseMesh(agent, "lost the navmesh");
        return;
    }
    ++agent.stamp_;
    WriteObject(agent, V(ag->npos));

    // Face where it means to go (not where the brakes or a push carry it).
    const glm::vec2 wish(ag->dvel[0], ag->dvel[2]);
    // Below a wished speed of 0.01 the direction is mostly noise, and the agent keeps its heading.
    if (agent.updateRotation && agent.angularSpeed > 0.0f && glm::dot(wish, wish) > 1e-4f) Turn(agent, wish, dt);

    if (!agent.hasPath_) return;
    // Brake so as to halt at the stopping distance: the crowd's corners give a lower bound of what
    // is left, which is exact once the path's end is among them; near the brake point measure it.
    const float stop = NonNegative(agent.stoppingDistance);
    const float acc = NonNegative(agent.acceleration);
    float left = kInfinity;
    bool exact = false;
    if (ag->ncorners > 0) {
        left = glm::distance(V(ag->npos), V(ag->cornerVerts));
        for (int i = 1; i < ag->ncorners; ++i)
            left += glm::distance(V(&ag->cornerVerts[(i - 1) * 3]), V(&ag->cornerVerts[i * 3]));
        // The crowd looks only a few corners ahead; the end flag on the last one means the sum
        // reaches the path's end and is not just a lower bound.
        exact = (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
    }
    const glm::vec3 v = V(ag->vel);
    // The distance needed to stop from the present speed, v * v / (2 * acc): 3.5 units per second
    // at 8 takes about 0.77.
    const float brakeReach = acc > 0.0f ? glm::dot(v, v) / (2.0f * acc) : kInfinity;
    // Farther out, the lower bound already allows more than the present speed, so the costlier
    // full measurement is saved for the last stretch.
    if (!exact && left <= stop + brakeReach + 1.0f) left = ExactRemaining(agent);
    left -= stop;
    agent.brakeSpeed_ = left <= kArriveTolerance ? 0.0f : (acc > 0.0f ? std::sqrt(2.0f * acc * left) : kInfinity);
}

void NavMeshSystem::Animate(float dt) {
    Compact();
    // With no agents listed the mesh is not baked from here, however dirty it is.
    if (agents_.empty() || !EnsureBuilt()) return;

    for (std::size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent* a = agents_[i];
        if (!a || (a->onMesh_ && !a->needsPlacement_)) continue;  // the usual case: no need to read its object
        const glm::vec3 at = a->transform().position();
        // An agent that failed before is tried again only when its object has moved, so one
        // standing off the mesh costs a distance check per call and not a mesh search.
        if (a->needsPlacement_ || glm::distance(at, a->failedAt_) > kMovedEpsilon) Place(*a, at - Offset(*a));
    }
    // Placement above still runs at zero time, so agents enabled while paused snap onto the mesh
    // at once.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;  // time scale 0: everyone holds still

    // Follow comes before settings because it may place an agent afresh, which resets its brake
    // speed and gives it a top speed of 0. Walking the list by index keeps the loop valid if an
    // agent registers or leaves meanwhile.
    for (std::size_t i = 0; i < agents_.size(); ++i)
        if (NavMeshAgent* a = agents_[i]; a && a->onMesh_) FollowObject(*a);
    for (std::size_t i = 0; i < agents_.size(); ++i)
        if (NavMeshAgent* a = agents_[i]; a && a->onMesh_) ApplySettings(*a);

    // A dt of 0.05 gives two steps of 0.025; a dt of 0.5 would need 15, is held to 8, and takes
    // steps of 0.0625.
    const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxSubstep)), 1, kMaxSubsteps);
    for (int s = 0; s < steps; ++s) crowd_->update(dt / static_cast<float>(steps), nullptr);

    // Runs once after all the substeps, so turning uses the whole dt. The brake speed worked out
    // here takes effect in the next call's ApplySettings.
    for (std::size_t i = 0; i < agents_.size(); ++i)
        if (NavMeshAgent* a = agents_[i]; a && a->onMesh_) AfterStep(*a, dt);
}

}  // namespace engine
