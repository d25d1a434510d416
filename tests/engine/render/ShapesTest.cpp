#include <gtest/gtest.h>

#include "engine/render/Shapes.h"

namespace {

using engine::ShapeMesh;

// Back faces are culled, so every triangle must turn its outside to the viewer and every normal
// must point out; the meshes are convex and centred, so "out" is away from the middle.
TEST(ShapeMeshes, TrianglesAndNormalsFaceOutward) {
    for (int detail = 0; detail < engine::kShapeDetailLevels; ++detail)
    for (ShapeMesh kind : {ShapeMesh::Box, ShapeMesh::Sphere, ShapeMesh::Cylinder, ShapeMesh::Tube, ShapeMesh::Dome,
                           ShapeMesh::Plane}) {
        const engine::ShapeMeshData m = engine::BuildShapeMesh(kind, detail);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const auto& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        }
        EXPECT_NEAR(lo.x, -0.5f, 1e-5f);
        EXPECT_NEAR(hi.z, 0.5f, 1e-5f);
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const auto& a = m.vertices.at(m.indices[i]);
            const auto& b = m.vertices.at(m.indices[i + 1]);
            const auto& c = m.vertices.at(m.indices[i + 2]);
            const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << i / 3;
            const glm::vec3 centroid = (a.position + b.position + c.position) / 3.0f;
            const glm::vec3 out = kind == ShapeMesh::Plane ? glm::vec3(0, 1, 0) : centroid;
            EXPECT_GT(glm::dot(face, out), 0.0f)
                << "mesh " << static_cast<int>(kind) << " detail " << detail << " triangle " << i / 3;
            EXPECT_GT(glm::dot(a.normal, face), 0.0f);
        }
    }
}

TEST(ShapeParts, CapsuleIsABodyWithRoundEndsThatFillItsBox) {
    std::array<engine::ShapePart, 3> parts;
    ASSERT_EQ(engine::ShapeParts(engine::Shape::Capsule, {1, 3, 1}, parts), 3);
    EXPECT_EQ(parts[0].mesh, ShapeMesh::Tube);
    EXPECT_EQ(parts[0].scale, glm::vec3(1, 2, 1));
    EXPECT_EQ(parts[1].mesh, ShapeMesh::Dome);
    EXPECT_EQ(parts[1].scale, glm::vec3(1, 1, 1));
    EXPECT_FALSE(parts[1].flipped);
    EXPECT_TRUE(parts[2].flipped);
    // The domes sit on the tube's ends and reach exactly the top and bottom of the box.
    EXPECT_FLOAT_EQ(parts[1].offset.y, 1.0f);
    EXPECT_FLOAT_EQ(parts[1].offset.y + parts[1].scale.y * 0.5f, 1.5f);
    EXPECT_FLOAT_EQ(parts[2].offset.y - parts[2].scale.y * 0.5f, -1.5f);

    // Shorter than wide: a squashed ball; negative sizes count as their size.
    ASSERT_EQ(engine::ShapeParts(engine::Shape::Capsule, {-2, 1, 2}, parts), 1);
    EXPECT_EQ(parts[0].mesh, ShapeMesh::Sphere);
    EXPECT_EQ(parts[0].scale, glm::vec3(2, 1, 2));

    // A plane ignores its height.
    ASSERT_EQ(engine::ShapeParts(engine::Shape::Plane, {4, 0, 6}, parts), 1);
    EXPECT_EQ(parts[0].scale, glm::vec3(4, 1, 6));
}

TEST(ShapeNames, ReadBackAndUnknownNamesAreNone) {
    for (engine::Shape s : {engine::Shape::Box, engine::Shape::Sphere, engine::Shape::Capsule, engine::Shape::Cylinder,
                            engine::Shape::Plane})
        EXPECT_EQ(engine::ShapeFromName(engine::ShapeName(s)), s);
    EXPECT_FALSE(engine::ShapeFromName("Box").has_value());
    EXPECT_FALSE(engine::ShapeFromName("").has_value());
}

}  // namespace
