#include "engine/navigation/NavMesh.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

struct DetourDataDeleter {
    void operator()(unsigned char* p) const { dtFree(p); }
};
using TileDataPtr = std::unique_ptr<unsigned char, DetourDataDeleter>;

// The bake is part of loading the scene and Recast's time grows with the cells: 2.5 million of
// them (the town at 0.11 m) took 1.4 s and more. This many builds the town on 0.15 m cells (half
// the agent radius), which still keeps the house's stairs and doorways joined; coarser ones lose them.
constexpr double kMaxCells = 1.4e6;

// A scene wider than this many cells along x or z is built as a grid of tiles of this size, each
// on its own worker, each rasterising only the triangles that reach it; a smaller one stays a
// single tile. Tiles also keep every tile's vertices within Detour's 16-bit indices. The town has
// many more tiles than a machine has cores, so every core is put to them, up to this many.
constexpr int kTileCells = 128;
constexpr unsigned kMaxWorkers = 16;

// The cell size a large scene is built on: at least `wanted`, and where the agent radius allows,
// a whole fraction of it, so that walls keep the agents exactly their radius away rather than up
// to a cell more.
float CoarseCellSize(float wanted, float agentRadius) {
    if (!(agentRadius > 0.0f)) return wanted;
    const float cellsPerRadius = std::floor(agentRadius / wanted);
    return cellsPerRadius >= 1.0f ? agentRadius / cellsPerRadius : wanted;
}

// One tile's bake: Detour's packed data, or nothing when no walkable polygon falls in the tile.
struct BakedTile {
    TileDataPtr data;
    int size = 0;
    int polygons = 0;
    glm::vec3 bmin{0.0f}, bmax{0.0f};
    std::string error;  // set when Recast or Detour refused the tile
};

// A finished bake kept for this run: Detour's packed tiles and how they fit together. Every level
// loads the play scene afresh, and its navmesh is the same each time, so it is baked once.
struct KeptBake {
    NavMeshGeometry geometry;  // compared in full: a hash alone could take one scene for another
    NavMeshBuildSettings settings;
    dtNavMeshParams params;
    struct Tile {
        std::vector<unsigned char> bytes;
        glm::vec3 bmin{0.0f}, bmax{0.0f};
    };
    std::vector<Tile> tiles;  // in grid order, empty tiles left out
    int polygons = 0;
    int tileCount = 0;
};

constexpr std::size_t kKeptBakes = 4;
std::mutex keptMutex;
std::deque<std::shared_ptr<const KeptBake>> kept;  // newest first

bool SameGeometry(const NavMeshGeometry& a, const NavMeshGeometry& b) {
    return a.vertices == b.vertices && a.triangles == b.triangles && a.walkable == b.walkable;
}

std::shared_ptr<const KeptBake> FindKept(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings) {
    std::lock_guard lock(keptMutex);
    for (const auto& bake : kept)
        if (bake->settings == settings && SameGeometry(bake->geometry, geometry)) return bake;
    return nullptr;
}

void Keep(std::shared_ptr<const KeptBake> bake) {
    std::lock_guard lock(keptMutex);
    kept.push_front(std::move(bake));
    if (kept.size() > kKeptBakes) kept.pop_back();
}

// The triangles (their indices and areas) whose footprint on the xz plane reaches the box.
void TrianglesIn(const NavMeshGeometry& geometry, const std::vector<unsigned char>& areas, const float* bmin,
                 const float* bmax, std::vector<int>& tris, std::vector<unsigned char>& triAreas) {
    tris.clear();
    triAreas.clear();
    const float* v = geometry.vertices.data();
    for (std::size_t t = 0; t < areas.size(); ++t) {
        const int* tri = &geometry.triangles[t * 3];
        float lo[2] = {v[tri[0] * 3], v[tri[0] * 3 + 2]}, hi[2] = {lo[0], lo[1]};
        for (int k = 1; k < 3; ++k) {
            const float x = v[tri[k] * 3], z = v[tri[k] * 3 + 2];
            lo[0] = std::min(lo[0], x);
            hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], z);
            hi[1] = std::max(hi[1], z);
        }
        if (hi[0] < bmin[0] || lo[0] > bmax[0] || hi[1] < bmin[2] || lo[1] > bmax[2]) continue;
        tris.insert(tris.end(), tri, tri + 3);
        triAreas.push_back(areas[t]);
    }
}

// Runs Recast over the box of `cfg` (a tile with its border, or the whole scene) and packs the
// result for Detour as tile (tx, ty).
void BakeTile(const NavMeshGeometry& geometry, const std::vector<unsigned char>& areas, const rcConfig& cfg, int tx,
              int ty, const NavMeshBuildSettings& settings, BakedTile& out) {
    BuildContext ctx;
    auto fail = [&](const char* step) {
        out.error = ctx.errors.empty() ? fmt::format("Recast failed at {}", step)
                                       : fmt::format("Recast failed at {}: {}", step, ctx.errors);
    };
    std::vector<int> tris;
    std::vector<unsigned char> triAreas;
    TrianglesIn(geometry, areas, cfg.bmin, cfg.bmax, tris, triAreas);
    // Nothing walkable reaches this tile: it stays empty.
    if (std::none_of(triAreas.begin(), triAreas.end(), [](unsigned char a) { return a != RC_NULL_AREA; })) return;
    const int ntris = static_cast<int>(triAreas.size());
    const int nverts = static_cast<int>(geometry.vertices.size() / 3);

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("creating the heightfield");
    if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), nverts, tris.data(), triAreas.data(), ntris, *solid,
                              cfg.walkableClimb))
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
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("building regions");

    RecastPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("tracing contours");
    if (cset->nconts == 0) return;
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building polygons");
    if (pmesh->npolys == 0) return;
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("building the height detail");
    chf.reset();
    cset.reset();

    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? NavMesh::kWalkFlag : 0;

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
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        out.error = pmesh->nverts >= 0xffff ? "Detour could not pack the mesh (too many vertices for one tile)"
                                            : "Detour could not pack the mesh";
        return;
    }
    out.data.reset(data);
    out.size = dataSize;
    out.polygons = pmesh->npolys;
    out.bmin = glm::vec3(pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]);
    out.bmax = glm::vec3(pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]);
}

bool Finite(const NavMeshBuildSettings& s) {
    const float values[] = {s.agentRadius, s.agentHeight,   s.agentMaxClimb,   s.agentMaxSlope, s.cellSize,
                            s.cellHeight,  s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxEdgeError};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

const float* Ptr(const glm::vec3& v) { return &v.x; }

// The corners of the funnel through `path` from `start` to `end`.
bool StraightPath(const dtNavMeshQuery& query, const float* start, const float* end,
                  const std::vector<dtPolyRef>& path, std::vector<glm::vec3>& corners) {
    corners.clear();
    std::vector<float> points(static_cast<std::size_t>(NavMesh::kMaxPathPolygons) * 3);
    int n = 0;
    if (dtStatusFailed(query.findStraightPath(start, end, path.data(), static_cast<int>(path.size()), points.data(),
                                              nullptr, nullptr, &n, NavMesh::kMaxPathPolygons)))
        return false;
    for (int i = 0; i < n; ++i)
        corners.emplace_back(points[static_cast<std::size_t>(i) * 3], points[static_cast<std::size_t>(i) * 3 + 1],
                             points[static_cast<std::size_t>(i) * 3 + 2]);
    return true;
}

void Straighten(const dtNavMeshQuery& query, const dtQueryFilter& filter, float climb, const float* start,
                const float* end, const std::vector<dtPolyRef>& path, std::vector<glm::vec3>& corners) {
    // A* runs from edge midpoint to edge midpoint, so across a grid of tiles it may thread the
    // corridor through a tile corner off the straight line. From each corner reached, walk a ray
    // to the farthest later corner in clear view and follow the polygons it crossed instead.
    if (corners.size() < 3) return;
    std::vector<dtPolyRef> shorter{path.front()};
    std::vector<dtPolyRef> ray(NavMesh::kMaxPathPolygons);
    glm::vec3 at = corners.front();
    std::size_t i = 0;
    while (i + 1 < corners.size()) {
        std::size_t reached = 0;
        for (std::size_t j = corners.size() - 1; j > i && reached == 0; --j) {
            float t = 0.0f, normal[3];
            int n = 0;
            const glm::vec3 to = corners[j];
            if (dtStatusFailed(query.raycast(shorter.back(), Ptr(at), Ptr(to), &filter, &t, normal, ray.data(), &n,
                                             NavMesh::kMaxPathPolygons)) ||
                n == 0 || t < 0.999f)
                continue;
            // Rays run on the xz plane: each leg must end on the corner's own floor (not one above
            // or below it), the last one in the path's own last polygon.
            const dtPolyRef last = ray[static_cast<std::size_t>(n - 1)];
            float onLast[3];
            if (dtStatusFailed(query.closestPointOnPoly(last, Ptr(to), onLast, nullptr)) ||
                glm::distance(glm::vec3(onLast[0], onLast[1], onLast[2]), to) > climb)
                continue;
            if (j + 1 == corners.size() && last != path.back()) continue;
            if (shorter.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(NavMesh::kMaxPathPolygons))
                return;
            shorter.insert(shorter.end(), ray.begin() + (ray.front() == shorter.back() ? 1 : 0), ray.begin() + n);
            reached = j;
        }
        if (reached == 0) return;  // not even the next corner in view: keep the path as it is
        at = corners[reached];
        i = reached;
    }
    std::vector<glm::vec3> straight;
    if (shorter.back() != path.back() || !StraightPath(query, start, end, shorter, straight) || straight.empty())
        return;
    auto length = [](const std::vector<glm::vec3>& c) {
        float total = 0.0f;
        for (std::size_t k = 1; k < c.size(); ++k) total += glm::distance(c[k - 1], c[k]);
        return total;
    };
    if (length(straight) < length(corners)) corners = std::move(straight);
}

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

namespace {

// Runs Recast over the geometry (checked by the caller) and packs the tiles for Detour.
std::shared_ptr<KeptBake> BakeAll(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                  std::string& error) {
    const int nverts = static_cast<int>(geometry.vertices.size() / 3);
    const int ntris = geometry.triangleCount();
    glm::vec3 bmin, bmax;
    rcCalcBounds(geometry.vertices.data(), nverts, &bmin.x, &bmax.x);

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = settings.cellSize;
    const double cells = double(bmax.x - bmin.x) * double(bmax.z - bmin.z) / (double(cfg.cs) * cfg.cs);
    if (cells > kMaxCells) {
        cfg.cs = CoarseCellSize(static_cast<float>(cfg.cs * std::sqrt(cells / kMaxCells)), settings.agentRadius);
        Log::Infof("Navmesh: the scene is large; building on {:.3f} cells instead of {:.3f}", cfg.cs,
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

    // Only surfaces meant to be walked on may become walkable; the rest only takes up space.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
    {
        BuildContext ctx;
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.vertices.data(), nverts,
                                geometry.triangles.data(), ntris, areas.data());
    }
    for (int i = 0; i < ntris; ++i)
        if (!geometry.walkable[static_cast<std::size_t>(i)]) areas[static_cast<std::size_t>(i)] = RC_NULL_AREA;
    if (std::none_of(areas.begin(), areas.end(), [](unsigned char a) { return a != RC_NULL_AREA; })) {
        error = "no surface faces up within the walkable slope";
        return nullptr;
    }

    // The tile grid and each tile's box: its own cells plus a border wide enough for the agent's
    // radius, so that neighbouring tiles agree along their shared edge.
    const bool tiled = cfg.width > kTileCells || cfg.height > kTileCells;
    const int tilesX = tiled ? (cfg.width + kTileCells - 1) / kTileCells : 1;
    const int tilesZ = tiled ? (cfg.height + kTileCells - 1) / kTileCells : 1;
    const float tileWidth = static_cast<float>(kTileCells) * cfg.cs;
    auto tileConfig = [&](int tx, int tz) {
        rcConfig t = cfg;
        if (!tiled) return t;
        t.tileSize = kTileCells;
        t.borderSize = cfg.walkableRadius + 3;
        t.width = t.height = kTileCells + 2 * t.borderSize;
        const float border = static_cast<float>(t.borderSize) * cfg.cs;
        t.bmin[0] = cfg.bmin[0] + static_cast<float>(tx) * tileWidth - border;
        t.bmin[2] = cfg.bmin[2] + static_cast<float>(tz) * tileWidth - border;
        t.bmax[0] = cfg.bmin[0] + static_cast<float>(tx + 1) * tileWidth + border;
        t.bmax[2] = cfg.bmin[2] + static_cast<float>(tz + 1) * tileWidth + border;
        return t;
    };

    std::vector<BakedTile> tiles(static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesZ));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < tiles.size(); i = next++) {
            const int tx = static_cast<int>(i % static_cast<std::size_t>(tilesX));
            const int tz = static_cast<int>(i / static_cast<std::size_t>(tilesX));
            try {
                BakeTile(geometry, areas, tileConfig(tx, tz), tx, tz, settings, tiles[i]);
            } catch (const std::exception& e) {
                tiles[i].data.reset();
                tiles[i].error = fmt::format("the tile ran out of memory or failed ({})", e.what());
            }
        }
    };
    {
        const unsigned workers = std::min<unsigned>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers),
                                                    static_cast<unsigned>(tiles.size()));
        std::vector<std::thread> helpers;
        for (unsigned w = 1; w < workers; ++w) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // fewer helpers: the rest of the tiles are baked here
            }
        }
        work();
        for (std::thread& t : helpers) t.join();
    }

    int polygons = 0, maxTilePolygons = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const BakedTile& t = tiles[i];
        if (!t.error.empty()) {
            error = tiled ? fmt::format("{} (tile {}, {})", t.error, i % static_cast<std::size_t>(tilesX),
                                        i / static_cast<std::size_t>(tilesX))
                          : t.error;
            return nullptr;
        }
        polygons += t.polygons;
        maxTilePolygons = std::max(maxTilePolygons, t.polygons);
    }
    if (polygons == 0) {
        error = "no walkable area is left once the agent's radius and height are taken into account";
        return nullptr;
    }

    auto bake = std::make_shared<KeptBake>();
    bake->geometry = geometry;
    bake->settings = settings;
    dtNavMeshParams& params = bake->params;
    std::memset(&params, 0, sizeof(params));
    if (tiled) {
        rcVcopy(params.orig, cfg.bmin);
        params.tileWidth = params.tileHeight = tileWidth;
    } else {  // the tile's own box, as Detour lays out a single-tile mesh
        rcVcopy(params.orig, Ptr(tiles[0].bmin));
        params.tileWidth = tiles[0].bmax.x - tiles[0].bmin.x;
        params.tileHeight = tiles[0].bmax.z - tiles[0].bmin.z;
    }
    params.maxTiles = static_cast<int>(tiles.size());
    params.maxPolys = maxTilePolygons;
    // Kept in grid order whichever worker finished first, so the mesh is the same every run.
    for (const BakedTile& t : tiles) {
        if (!t.data) continue;
        bake->tiles.push_back({std::vector<unsigned char>(t.data.get(), t.data.get() + t.size), t.bmin, t.bmax});
    }
    bake->polygons = polygons;
    bake->tileCount = static_cast<int>(tiles.size());
    return bake;
}

}  // namespace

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

    std::shared_ptr<const KeptBake> bake = FindKept(geometry, settings);
    if (!bake) {
        bake = BakeAll(geometry, settings, error);
        if (!bake) return nullptr;
        Keep(bake);
    }

    auto mesh = std::unique_ptr<NavMesh>(new NavMesh());
    mesh->mesh_.reset(dtAllocNavMesh());
    if (!mesh->mesh_) {
        error = "Detour could not allocate the navmesh";
        return nullptr;
    }
    if (dtStatusFailed(mesh->mesh_->init(&bake->params))) {
        error = fmt::format("Detour could not set up a navmesh of {} tiles of up to {} polygons",
                            bake->params.maxTiles, bake->params.maxPolys);
        return nullptr;
    }
    bool first = true;
    for (const KeptBake::Tile& t : bake->tiles) {
        // Each mesh owns a copy of its tiles: Detour frees them with the mesh.
        const int size = static_cast<int>(t.bytes.size());
        auto* data = static_cast<unsigned char*>(dtAlloc(t.bytes.size(), DT_ALLOC_PERM));
        if (!data) {
            error = "Detour could not allocate a tile of the navmesh";
            return nullptr;
        }
        std::memcpy(data, t.bytes.data(), t.bytes.size());
        if (dtStatusFailed(mesh->mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            error = "Detour refused a tile of the navmesh";
            return nullptr;
        }
        mesh->boundsMin_ = first ? t.bmin : glm::min(mesh->boundsMin_, t.bmin);
        mesh->boundsMax_ = first ? t.bmax : glm::max(mesh->boundsMax_, t.bmax);
        first = false;
    }
    mesh->query_.reset(dtAllocNavMeshQuery());
    if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_.get(), 4096))) {
        error = "Detour could not set up the navmesh query";
        return nullptr;
    }
    mesh->filter_ = std::make_unique<dtQueryFilter>();
    mesh->filter_->setIncludeFlags(kWalkFlag);
    mesh->filter_->setExcludeFlags(0);
    mesh->settings_ = settings;
    mesh->polygonCount_ = bake->polygons;
    mesh->tileCount_ = bake->tileCount;
    return mesh;
}

void NavMesh::ForgetBakes() {
    std::lock_guard lock(keptMutex);
    kept.clear();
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
    path.resize(static_cast<std::size_t>(count));
    if (!StraightPath(*query_, start, end, path, corners)) return false;
    Straighten(*query_, *filter_, std::max(settings_.agentMaxClimb, settings_.cellHeight * 2.0f), start, end, path,
               corners);
    return !corners.empty();
}

}  // namespace engine
