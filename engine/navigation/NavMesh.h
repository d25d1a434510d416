#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

// What the navmesh is built for: the size and reach of the characters walking it, and the grid
// Recast samples the geometry on. Lengths in world units, angles in degrees.
struct NavMeshBuildSettings {
    float agentRadius = 0.3f;     // walls are kept this far from the walkable area
    float agentHeight = 1.8f;     // headroom needed to walk under something
    float agentMaxClimb = 0.4f;   // highest step walked up
    float agentMaxSlope = 45.0f;  // steepest walkable slope
    float cellSize = 0.1f;        // grid cell across (coarsened on very large scenes)
    float cellHeight = 0.05f;     // grid cell up (also how closely the mesh follows the floor)
    float minRegionArea = 0.5f;   // islands smaller than this (square units) are dropped
    float mergeRegionArea = 4.0f; // regions smaller than this merge with a neighbour
    float maxEdgeLength = 12.0f;  // longest polygon edge along the mesh border
    float maxEdgeError = 1.3f;    // how far (in cells) a border may stray from the voxel outline

    bool operator==(const NavMeshBuildSettings&) const = default;
};

// World-space triangles to build from. A triangle is walkable when `walkable` is set for it and
// its normal (b - a) x (c - a) points up within the slope limit; every triangle, walkable or not,
// takes up space (walls, furniture), so an obstacle cuts the walkable area around it.
struct NavMeshGeometry {
    std::vector<float> vertices;        // x, y, z per vertex
    std::vector<int> triangles;         // three vertex indices per triangle
    std::vector<unsigned char> walkable; // one per triangle

    // Adds a triangle wound so that its normal points along `outward`.
    void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& outward,
                     bool isWalkable);
    int triangleCount() const { return static_cast<int>(walkable.size()); }
};

// A Detour navmesh built by Recast from triangles, and the queries on it.
class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Runs the whole Recast pipeline: one tile for a small scene, a grid of tiles baked on worker
    // threads for a large one (the mesh is the same whichever worker finishes first). Null (with
    // `error` saying why) when there is nothing to build from, the geometry has no walkable
    // surface, or Recast/Detour refuse it.
    // The last few bakes are kept for the rest of the run: the same geometry and settings built
    // again (a scene loaded once more) get a copy of the kept tiles instead of a new bake.
    static std::unique_ptr<NavMesh> Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                          std::string& error);
    // Drops the kept bakes, so that the next Build bakes afresh.
    static void ForgetBakes();

    // Closest point of the mesh within the box of `halfExtents` around `position`.
    bool SamplePosition(const glm::vec3& position, const glm::vec3& halfExtents, glm::vec3& onMesh) const;
    // Corners of the shortest path between two points near the mesh (first corner: the start on the
    // mesh, last: the end, or the reachable point nearest to it). False when either end is off the mesh.
    bool FindPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
                  const glm::vec3& halfExtents = glm::vec3(2.0f)) const;

    int polygonCount() const { return polygonCount_; }
    int tileCount() const { return tileCount_; }  // tiles of the grid, empty ones included
    const NavMeshBuildSettings& settings() const { return settings_; }
    glm::vec3 boundsMin() const { return boundsMin_; }
    glm::vec3 boundsMax() const { return boundsMax_; }

    dtNavMesh& detour() const { return *mesh_; }
    dtNavMeshQuery& query() const { return *query_; }
    const dtQueryFilter& filter() const { return *filter_; }

    // The longest polygon path a query returns (also the crowd's corridor length).
    static constexpr int kMaxPathPolygons = 256;
    // Polygon flag every walkable polygon carries.
    static constexpr unsigned short kWalkFlag = 1;

private:
    NavMesh() = default;

    struct DetourDeleter {
        void operator()(dtNavMesh* mesh) const;
        void operator()(dtNavMeshQuery* query) const;
    };
    std::unique_ptr<dtNavMesh, DetourDeleter> mesh_;
    std::unique_ptr<dtNavMeshQuery, DetourDeleter> query_;
    std::unique_ptr<dtQueryFilter> filter_;
    NavMeshBuildSettings settings_;
    int polygonCount_ = 0;
    int tileCount_ = 0;
    glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
};

}  // namespace engine
