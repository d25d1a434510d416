#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/navigation/NavMesh.h"

using namespace engine;

namespace {

// A 40 x 40 floor, large enough to be built as a grid of tiles, with a wall along x = 0 from the
// south edge to z = 14: going from west to east means rounding its north end, across tile borders.
NavMeshGeometry WalledFloor() {
    NavMeshGeometry g;
    const glm::vec3 up(0, 1, 0);
    g.AddTriangle({-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, up, true);
    g.AddTriangle({-20, 0, -20}, {20, 0, 20}, {-20, 0, 20}, up, true);
    const glm::vec3 lo(-0.5f, 0.0f, -20.0f), hi(0.5f, 1.0f, 14.0f);  // too low to walk under
    const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                            {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    const glm::vec3 mid = (lo + hi) * 0.5f;
    for (const auto& f : faces) {
        const glm::vec3 out = (c[f[0]] + c[f[2]]) * 0.5f - mid;
        g.AddTriangle(c[f[0]], c[f[1]], c[f[2]], out, false);
        g.AddTriangle(c[f[0]], c[f[2]], c[f[3]], out, false);
    }
    return g;
}

float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

float Length(const std::vector<glm::vec3>& corners) {
    float total = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
    return total;
}

TEST(TiledNavMeshTest, PathsCrossTileBordersToTheirEnds) {
    std::string error;
    const auto mesh = NavMesh::Build(WalledFloor(), NavMeshBuildSettings{}, error);
    ASSERT_TRUE(mesh) << error;
    ASSERT_GT(mesh->tileCount(), 4);  // 0.1 m cells: 400 across

    struct Case {
        const char* what;
        glm::vec3 from, to;
        float minLength, maxLength;
        std::size_t maxCorners;
    };
    // Straight lines over open floor whichever tiles they cross. Rounding the wall: at least two
    // legs of 26 to its end (x = +-0.5, z = 14) and across it, and no detour by a tile corner: the
    // ends, and the wall end's corners as Recast trims them.
    const Case cases[] = {
        {"open floor, diagonally over several tiles", {-18, 0, 16}, {18, 0, 19}, 36.1f, 36.2f, 2},
        {"open floor, along a tile border", {5.6f, 0, -18}, {5.6f, 0, 10}, 27.99f, 28.01f, 2},
        {"round the wall", {-10, 0, -10}, {10, 0, -10}, 52.6f, 54.0f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<glm::vec3> corners;
        ASSERT_TRUE(mesh->FindPath(c.from, c.to, corners));
        ASSERT_GE(corners.size(), 2u);
        EXPECT_LT(Flat(corners.front(), c.from), 0.01f);
        EXPECT_LT(Flat(corners.back(), c.to), 0.01f);  // the whole way, not up to a tile border
        EXPECT_LE(corners.size(), c.maxCorners);
        EXPECT_GT(Length(corners), c.minLength);
        EXPECT_LT(Length(corners), c.maxLength);
        for (const glm::vec3& p : corners) EXPECT_FALSE(std::abs(p.x) < 0.5f && p.z < 14.0f) << p.x << " " << p.z;
    }
    // The wall is solid in every tile it crosses: no way through it anywhere along its length.
    for (float z = -19.0f; z < 13.0f; z += 2.0f) {
        glm::vec3 onMesh;
        ASSERT_TRUE(mesh->SamplePosition({0, 0, z}, glm::vec3(2.0f, 1.0f, 2.0f), onMesh)) << z;
        EXPECT_GE(std::abs(onMesh.x), 0.5f + 0.25f) << z;  // the wall and most of the agent's radius
    }
}

TEST(TiledNavMeshTest, BuildsTheSameMeshEveryTime) {
    // Tiles are baked on several workers; the mesh must not depend on which finishes first.
    const NavMeshGeometry geometry = WalledFloor();
    std::string error;
    const auto first = NavMesh::Build(geometry, NavMeshBuildSettings{}, error);
    ASSERT_TRUE(first) << error;
    std::vector<glm::vec3> expected;
    ASSERT_TRUE(first->FindPath({-10, 0, -10}, {10, 0, -10}, expected));
    for (int run = 0; run < 3; ++run) {
        NavMesh::ForgetBakes();  // a real bake each time, not the kept one
        const auto again = NavMesh::Build(geometry, NavMeshBuildSettings{}, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->polygonCount(), first->polygonCount());
        EXPECT_EQ(again->boundsMin(), first->boundsMin());
        EXPECT_EQ(again->boundsMax(), first->boundsMax());
        std::vector<glm::vec3> corners;
        ASSERT_TRUE(again->FindPath({-10, 0, -10}, {10, 0, -10}, corners));
        EXPECT_EQ(corners, expected);
    }
}

}  // namespace

TEST(TiledNavMeshTest, KeptBakeServesOnlyTheSameGeometryAndSettings) {
    NavMesh::ForgetBakes();
    std::string error;
    const glm::vec3 west(-10, 0, -10), east(10, 0, -10);
    auto walled = NavMesh::Build(WalledFloor(), NavMeshBuildSettings{}, error);
    ASSERT_TRUE(walled) << error;
    std::vector<glm::vec3> round;
    ASSERT_TRUE(walled->FindPath(west, east, round));

    // The same floor again comes from the kept bake and is its own copy: it outlives the first
    // mesh and the kept bakes.
    auto again = NavMesh::Build(WalledFloor(), NavMeshBuildSettings{}, error);
    ASSERT_TRUE(again) << error;
    walled.reset();
    NavMesh::ForgetBakes();
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(again->FindPath(west, east, corners));
    EXPECT_EQ(corners, round);

    // Other geometry: the wall gone, the path runs straight.
    NavMeshGeometry open = WalledFloor();
    open.vertices.resize(6 * 3);
    open.triangles.resize(2 * 3);
    open.walkable.resize(2);
    ASSERT_TRUE(NavMesh::Build(WalledFloor(), NavMeshBuildSettings{}, error)) << error;  // kept again
    const auto openMesh = NavMesh::Build(open, NavMeshBuildSettings{}, error);
    ASSERT_TRUE(openMesh) << error;
    ASSERT_TRUE(openMesh->FindPath(west, east, corners));
    EXPECT_NEAR(Length(corners), 20.0f, 0.1f);
    EXPECT_GT(Length(round), 30.0f);

    // Other settings: a wider agent keeps farther from the wall.
    NavMeshBuildSettings wide;
    wide.agentRadius = 1.0f;
    const auto wideMesh = NavMesh::Build(WalledFloor(), wide, error);
    ASSERT_TRUE(wideMesh) << error;
    glm::vec3 onMesh;
    ASSERT_TRUE(wideMesh->SamplePosition({0, 0, 0}, glm::vec3(2.0f, 1.0f, 2.0f), onMesh));
    EXPECT_GE(std::abs(onMesh.x), 0.5f + 0.9f);
}
