/*
 * Builds unit meshes in code and tells how to combine them into a shape of a given size.
 * BuildShapeMesh picks a builder and a segment count and yields vertices with normals and 16-bit
 * indices; ShapeParts answers with which of those meshes to draw, and how to scale and shift them.
 * The two depend on each other's extents: a mesh spanning -0.5..0.5 scaled by the size fills the
 * box exactly. Nothing is kept between calls, so they may come in any order.
 */
#include "engine/render/Shapes.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Expects unit vectors at right angles with cross(u, v) = normal, which is why the top face passes
// z and x: cross(z, x) = y. Faces share no vertices, so each keeps its own flat normal at the
// edges.
void AddQuad(ShapeMeshData& m, glm::vec3 normal, glm::vec3 u, glm::vec3 v) {
    // Corners c0..c3 go round so that cross(u, v) = normal keeps the outward winding.
    const auto base = static_cast<std::uint16_t>(m.vertices.size());
    const glm::vec3 c = normal * 0.5f;
    m.vertices.push_back({c - u * 0.5f - v * 0.5f, normal});
    m.vertices.push_back({c + u * 0.5f - v * 0.5f, normal});
    m.vertices.push_back({c + u * 0.5f + v * 0.5f, normal});
    m.vertices.push_back({c - u * 0.5f + v * 0.5f, normal});
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
}

ShapeMeshData Box() {
    ShapeMeshData m;
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    AddQuad(m, x, y, z);
    AddQuad(m, -x, z, y);
    AddQuad(m, y, z, x);
    AddQuad(m, -y, x, z);
    AddQuad(m, z, x, y);
    AddQuad(m, -z, y, x);
    return m;
}

// Rings of latitude from the top (theta 0) down to theta `lastTheta`, `segments` round.
ShapeMeshData Rings(int segments, int rings, float lastTheta) {
    ShapeMeshData m;
    // Both loops run one step past the count: the last column repeats the first at phi = 2π, and
    // rows are joined by index alone without wrapping. With 16 segments and 8 rings that gives 17
    // × 9 = 153 vertices, far inside the 16-bit index range.
    for (int r = 0; r <= rings; ++r) {
        const float theta = lastTheta * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            m.vertices.push_back({n * 0.5f, n});
        }
    }
    const int row = segments + 1;
    // A full sphere ends in a pole, where one triangle of each cell has no area and is left out,
    // as in the first row. The 0.99 absorbs float rounding; a dome stops at half π and keeps its
    // last row whole.
    const bool closed = lastTheta > kPi * 0.99f;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint16_t>(r * row + s), b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + row), d = static_cast<std::uint16_t>(c + 1);
            // a→b goes round towards +phi, a→c goes down; cross(round, down) points out.
            if (r != 0) m.indices.insert(m.indices.end(), {a, b, c});
            if (!closed || r != rings - 1) m.indices.insert(m.indices.end(), {b, d, c});
        }
    return m;
}

// Vertices come in top and bottom pairs, so pair s starts at index 2 * s and its neighbour at 2 *
// s + 2.
ShapeMeshData Tube(int segments, bool withEnds) {
    ShapeMeshData m;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 n(std::cos(phi), 0.0f, std::sin(phi));
        m.vertices.push_back({n * 0.5f + glm::vec3(0, 0.5f, 0), n});
        m.vertices.push_back({n * 0.5f - glm::vec3(0, 0.5f, 0), n});
    }
    for (int s = 0; s < segments; ++s) {
        const auto top = static_cast<std::uint16_t>(2 * s), bottom = static_cast<std::uint16_t>(top + 1);
        const auto nextTop = static_cast<std::uint16_t>(top + 2), nextBottom = static_cast<std::uint16_t>(top + 3);
        m.indices.insert(m.indices.end(), {top, nextTop, bottom, nextTop, nextBottom, bottom});
    }
    if (!withEnds) return m;
    // The ends get vertices of their own because their normals point along Y, while the wall's
    // point sideways.
    for (float sign : {1.0f, -1.0f}) {
        const glm::vec3 n(0, sign, 0);
        const auto centre = static_cast<std::uint16_t>(m.vertices.size());
        m.vertices.push_back({n * 0.5f, n});
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            m.vertices.push_back({glm::vec3(std::cos(phi) * 0.5f, sign * 0.5f, std::sin(phi) * 0.5f), n});
        }
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint16_t>(centre + 1 + s), b = static_cast<std::uint16_t>(a + 1);
            // Seen from outside, +phi runs the opposite way on the two ends, so the corner order
            // is swapped to keep both facing out.
            if (sign > 0)
                m.indices.insert(m.indices.end(), {centre, b, a});
            else
                m.indices.insert(m.indices.end(), {centre, a, b});
        }
    }
    return m;
}

ShapeMeshData Plane() {
    ShapeMeshData m;
    const glm::vec3 n(0, 1, 0);
    m.vertices = {{{-0.5f, 0, -0.5f}, n}, {{-0.5f, 0, 0.5f}, n}, {{0.5f, 0, 0.5f}, n}, {{0.5f, 0, -0.5f}, n}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

}  // namespace

const char* ShapeName(Shape shape) {
    switch (shape) {
        case Shape::Box: return "box";
        case Shape::Sphere: return "sphere";
        case Shape::Capsule: return "capsule";
        case Shape::Cylinder: return "cylinder";
        case Shape::Plane: return "plane";
    }
    return "box";
}

// Compares with ShapeName, so the two directions cannot drift apart. The match is exact, case
// included; a new shape has to be added to this list as well.
std::optional<Shape> ShapeFromName(std::string_view name) {
    for (Shape s : {Shape::Box, Shape::Sphere, Shape::Capsule, Shape::Cylinder, Shape::Plane})
        if (name == ShapeName(s)) return s;
    return std::nullopt;
}

ShapeMeshData BuildShapeMesh(ShapeMesh mesh, int detail) {
    // Rings step by the same angle as segments: 16 round is 22.5 degrees, and so are 8 rings over
    // 180 degrees or 4 over 90. A dome and a tube of equal detail therefore meet at the same rim
    // points.
    const int segments = kMeshSegments[std::clamp(detail, 0, kShapeDetailLevels - 1)];
    switch (mesh) {
        case ShapeMesh::Box: return Box();
        case ShapeMesh::Sphere: return Rings(segments, segments / 2, kPi);
        case ShapeMesh::Cylinder: return Tube(segments, true);
        case ShapeMesh::Tube: return Tube(segments, false);
        case ShapeMesh::Dome: return Rings(segments, segments / 4, kPi * 0.5f);
        case ShapeMesh::Plane: return Plane();
        case ShapeMesh::Count: break;
    }
    return Box();
}

// Returns how many entries of `out` were written; the rest keep whatever they held.
int ShapeParts(Shape shape, glm::vec3 size, std::array<ShapePart, 3>& out) {
    size = glm::abs(size);
    switch (shape) {
        case Shape::Box: out[0] = {ShapeMesh::Box, {}, size}; return 1;
        case Shape::Sphere: out[0] = {ShapeMesh::Sphere, {}, size}; return 1;
        case Shape::Cylinder: out[0] = {ShapeMesh::Cylinder, {}, size}; return 1;
        case Shape::Plane: out[0] = {ShapeMesh::Plane, {}, {size.x, 1.0f, size.z}}; return 1;
        case Shape::Capsule: {
            const float diameter = std::min(size.x, size.z);
            // What is left for the straight part once both round ends are taken off. For size (1,
            // 3, 1) the diameter is 1 and the body 2: the tube spans -1..1, the domes sit at ±1
            // and, half a diameter high, reach ±1.5.
            const float body = size.y - diameter;
            if (body <= 0.0f) {  // shorter than wide: nothing but the round ends
                out[0] = {ShapeMesh::Sphere, {}, size};
                return 1;
            }
            const glm::vec3 cap(size.x, diameter, size.z);
            out[0] = {ShapeMesh::Tube, {}, {size.x, body, size.z}};
            out[1] = {ShapeMesh::Dome, {0, body * 0.5f, 0}, cap};
            out[2] = {ShapeMesh::Dome, {0, -body * 0.5f, 0}, cap, true};
            return 3;
        }
    }
    out[0] = {ShapeMesh::Box, {}, size};
    return 1;
}

}  // namespace engine
