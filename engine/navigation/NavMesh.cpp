#include "engine/navigation/NavMesh.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Log.h"

namespace engine {

namespace {

// Keeps Recast's own error messages so that a failed build can say why.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string errors;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<std::size_t>(std::max(0, len)));
    }
};

struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

// A single-tile mesh must stay within 16-bit vertex indices, and the bake is part of loading the
// scene: Recast's time grows with the cells, and 2.5 million of them (the town at 0.11 m) took
// 1.4 s and more. This many builds the town on 0.15 m cells (half the agent radius), which still
// keeps the house's stairs and doorways joined; coarser ones lose them.
constexpr double kMaxCells = 1.4e6;

// The cell size a large scene is built on: at least `wanted`, and where the agent radius allows,
// a whole fraction of it, so that walls keep the agents exactly their radius away rather than up
// to a cell more.
float CoarseCellSize(float wanted, float agentRadius) {
    if (!(agentRadius > 0.0f)) return wanted;
    const float cellsPerRadius = std::floor(agentRadius / wanted);
    return cellsPerRadius >= 1.0f ? agentRadius / cellsPerRadius : wanted;
}

bool Finite(const NavMeshBuildSettings& s) {
    const float values[] = {s.agentRadius, s.agentHeight,   s.agentMaxClimb,   s.agentMaxSlope, s.cellSize,
                            s.cellHeight,  s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxEdgeError};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

const float* Ptr(const glm::vec3& v) { return &v.x; }

}  // namespace

void NavMeshGeometry::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                                  const glm::vec3& outward, bool isWalkable) {
    const int base = static_cast<int>(vertices.size() / 3);
    for (const glm::vec3& v : {a, b, c}) vertices.insert(vertices.end(), {v.x, v.y, v.z});
    // Recast takes (b - a) x (c - a) as the face normal.
    const bool flip = glm::dot(glm::cross(b - a, c - a), outward) < 0.0f;
    triangles.insert(triangles.end(), {base, flip ? base + 2 : base + 1, flip ? base + 1 : base + 2});
    walkable.push_back(isWalkable ? 1 : 0);
}

void NavMesh::DetourDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
void NavMesh::DetourDeleter::operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }

NavMesh::~NavMesh() = default;

std::unique_ptr<NavMesh> NavMesh::Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                        std::string& error) {
    error.clear();
    const int nverts = static_cast<int>(geometry.vertices.size() / 3);
    const int ntris = geometry.triangleCount();
    if (ntris == 0 || geometry.triangles.size() != static_cast<std::size_t>(ntris) * 3 ||
        geometry.vertices.size() != static_cast<std::size_t>(nverts) * 3) {
        error = ntris == 0 ? "there is no geometry to build from" : "the geometry's arrays do not match";
        return nullptr;
    }
    for (int index : geometry.triangles)
        if (index < 0 || index >= nverts) {
            error = fmt::format("a triangle uses vertex {} of {}", index, nverts);
            return nullptr;
        }
    for (float v : geometry.vertices)
        if (!std::isfinite(v)) {
            error = "the geometry has a vertex that is not a finite number";
            return nullptr;
        }
    if (!Finite(settings) || settings.cellSize <= 0.0f || settings.cellHeight <= 0.0f || settings.agentHeight <= 0.0f ||
        settings.agentRadius < 0.0f || settings.agentMaxClimb < 0.0f || settings.agentMaxSlope <= 0.0f ||
        settings.agentMaxSlope >= 90.0f) {
        error = "the build settings are out of range (cell sizes and agent height above 0, slope between 0 and 90)";
        return nullptr;
    }

    glm::vec3 bmin, bmax;
    rcCalcBounds(geometry.vertices.data(), nverts, &bmin.x, &bmax.x);

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = settings.cellSize;
    const double cells = double(bmax.x - bmin.x) * double(bmax.z - bmin.z) / (double(cfg.cs) * cfg.cs);
    if (cells > kMaxCells) {
        cfg.cs = CoarseCellSize(static_cast<float>(cfg.cs * std::sqrt(cells / kMaxCells)), settings.agentRadius);
        Log::Debugf("Navmesh: the scene is large; building on {:.3f} cells instead of {:.3f}", cfg.cs,
                    settings.cellSize);
    }
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.agentMaxSlope;
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(settings.agentHeight / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(std::max(0.0f, settings.maxEdgeLength) / cfg.cs);
    cfg.maxSimplificationError = std::max(0.1f, settings.maxEdgeError);
    cfg.minRegionArea = static_cast<int>(std::max(0.0f, settings.minRegionArea) / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(std::max(0.0f, settings.mergeRegionArea) / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, Ptr(bmin));
    rcVcopy(cfg.bmax, Ptr(bmax));
    // Headroom above the highest surface, so its spans get their clearance.
    cfg.bmax[1] += settings.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) {
        error = "the geometry is flat along x or z (nothing to walk on)";
        return nullptr;
    }

    BuildContext ctx;
    auto fail = [&](const char* step) {
        error = ctx.errors.empty() ? fmt::format("Recast failed at {}", step)
                                   : fmt::format("Recast failed at {}: {}", step, ctx.errors);
        return nullptr;
    };

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("creating the heightfield");

    // Only surfaces meant to be walked on may become walkable; the rest only takes up space.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.vertices.data(), nverts,
                            geometry.triangles.data(), ntris, areas.data());
    for (int i = 0; i < ntris; ++i)
        if (!geometry.walkable[static_cast<std::size_t>(i)]) areas[static_cast<std::size_t>(i)] = RC_NULL_AREA;
    if (std::none_of(areas.begin(), areas.end(), [](unsigned char a) { return a != RC_NULL_AREA; })) {
        error = "no surface faces up within the walkable slope";
        return nullptr;
    }
    if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), nverts, geometry.triangles.data(), areas.data(), ntris,
                              *solid, cfg.walkableClimb))
        return fail("rasterising the triangles");

    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("compacting the heightfield");
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("keeping the agent radius off walls");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("building regions");

    RecastPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("tracing contours");
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building polygons");
    if (pmesh->npolys == 0) {
        error = "no walkable area is left once the agent's radius and height are taken into account";
        return nullptr;
    }
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("building the height detail");
    chf.reset();
    cset.reset();

    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return fail(pmesh->nverts >= 0xffff ? "packing the mesh (too many vertices for one tile)" : "packing the mesh");

    auto mesh = std::unique_ptr<NavMesh>(new NavMesh());
    mesh->mesh_.reset(dtAllocNavMesh());
    if (!mesh->mesh_) {
        dtFree(data);
        return fail("allocating the navmesh");
    }
    // The mesh owns the data from here on, also when init fails.
    if (dtStatusFailed(mesh->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("initialising the navmesh");
    }
    mesh->query_.reset(dtAllocNavMeshQuery());
    if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_.get(), 4096)))
        return fail("initialising the navmesh query");
    mesh->filter_ = std::make_unique<dtQueryFilter>();
    mesh->filter_->setIncludeFlags(kWalkFlag);
    mesh->filter_->setExcludeFlags(0);
    mesh->settings_ = settings;
    mesh->polygonCount_ = pmesh->npolys;
    mesh->boundsMin_ = glm::vec3(pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]);
    mesh->boundsMax_ = glm::vec3(pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]);
    return mesh;
}

bool NavMesh::SamplePosition(const glm::vec3& position, const glm::vec3& halfExtents, glm::vec3& onMesh) const {
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(Ptr(position), Ptr(halfExtents), filter_.get(), &ref, nearest)) || !ref)
        return false;
    onMesh = glm::vec3(nearest[0], nearest[1], nearest[2]);
    return true;
}

bool NavMesh::FindPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
                       const glm::vec3& halfExtents) const {
    corners.clear();
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (dtStatusFailed(query_->findNearestPoly(Ptr(from), Ptr(halfExtents), filter_.get(), &startRef, start)) ||
        !startRef)
        return false;
    if (dtStatusFailed(query_->findNearestPoly(Ptr(to), Ptr(halfExtents), filter_.get(), &endRef, end)) || !endRef)
        return false;
    std::vector<dtPolyRef> path(kMaxPathPolygons);
    int count = 0;
    if (dtStatusFailed(query_->findPath(startRef, endRef, start, end, filter_.get(), path.data(), &count,
                                        kMaxPathPolygons)) ||
        count == 0)
        return false;
    if (path[static_cast<std::size_t>(count - 1)] != endRef) {  // partial: end where the reachable part ends
        float reachable[3];
        if (dtStatusFailed(query_->closestPointOnPoly(path[static_cast<std::size_t>(count - 1)], end, reachable, nullptr)))
            return false;
        rcVcopy(end, reachable);
    }
    std::vector<float> points(static_cast<std::size_t>(kMaxPathPolygons) * 3);
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(start, end, path.data(), count, points.data(), nullptr, nullptr, &n,
                                                kMaxPathPolygons)))
        return false;
    for (int i = 0; i < n; ++i)
        corners.emplace_back(points[static_cast<std::size_t>(i) * 3], points[static_cast<std::size_t>(i) * 3 + 1],
                             points[static_cast<std::size_t>(i) * 3 + 2]);
    return !corners.empty();
}

}  // namespace engine
