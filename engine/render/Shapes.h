#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

// What a mesh renderer draws. Every shape fills the box of its renderer's `size`, centred on the
// object: a box; a sphere (an ellipsoid when the size is uneven); a capsule standing along Y with
// round ends; a cylinder standing along Y; a plane lying in XZ facing up (size.y unused).
enum class Shape { Box, Sphere, Capsule, Cylinder, Plane };

const char* ShapeName(Shape shape);  // "box", "sphere", ...
std::optional<Shape> ShapeFromName(std::string_view name);

// The meshes the GPU holds: unit box, sphere and cylinder spanning -0.5..0.5, an open tube (a
// cylinder without ends), a dome (the upper half of the sphere, base at y = 0) and a unit plane
// at y = 0. A capsule is a tube with a dome at each end, so that its ends stay round at any
// height. Round meshes come in two levels of detail: shapes small on screen (and all shadows)
// take the coarse one, which keeps a software rasteriser fast.
enum class ShapeMesh { Box, Sphere, Cylinder, Tube, Dome, Plane, Count };
constexpr int kShapeDetailLevels = 2;
constexpr int kMeshSegments[kShapeDetailLevels] = {16, 8};  // around the round meshes' axis

struct ShapeVertex {
    glm::vec3 position;
    glm::vec3 normal;
};

// Triangles list their corners so that cross(b - a, c - a) points out of the shape.
struct ShapeMeshData {
    std::vector<ShapeVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// `detail` 0 is the fine mesh, 1 the coarse one (out-of-range values are clamped).
ShapeMeshData BuildShapeMesh(ShapeMesh mesh, int detail = 0);

// One unit mesh placed inside the shape's box: scaled, turned upside down when `flipped` (a
// half turn about X, which keeps the faces' winding), then moved by `offset`.
struct ShapePart {
    ShapeMesh mesh = ShapeMesh::Box;
    glm::vec3 offset{0.0f};
    glm::vec3 scale{1.0f};
    bool flipped = false;
};

// The parts that draw `shape` at `size`: one for most shapes, up to three for a capsule. Negative
// sizes count as their magnitude.
int ShapeParts(Shape shape, glm::vec3 size, std::array<ShapePart, 3>& out);

}  // namespace engine
