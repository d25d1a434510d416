/*
 * Turns a box or plane shape into world-space triangles for the navmesh build, and tells the
 * navigation system when the source starts or stops counting. AppendTriangles checks the shape
 * first, then moves its corners through the object's matrix, giving two triangles for a plane and
 * twelve for a box. The enable, disable and destroy hooks only report the new state; the system
 * decides whether the mesh has to be built again.
 */
#include "engine/navigation/NavMeshSource.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshSystem.h"

namespace engine {

namespace {
// Zero, negative, infinite and NaN values all fail.
bool Positive(float v) { return std::isfinite(v) && v > 0.0f; }
}  // namespace

bool NavMeshSource::AppendTriangles(NavMeshGeometry& geometry) const {
    const bool plane = shape == NavMeshSourceShape::Plane;
    // A plane ignores size.y, so a plane with a y of 0 is still accepted.
    const bool sizeOk = Positive(size.x) && Positive(size.z) && (plane || Positive(size.y));
    const bool centerOk = std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z);
    if (!sizeOk || !centerOk) {
        Log::Errorf("NavMeshSource on '{}' is left out of the navmesh: its {} ({}, {}, {}) must be positive and finite",
                    gameObject().Path(), sizeOk ? "center" : "size", sizeOk ? center.x : size.x,
                    sizeOk ? center.y : size.y, sizeOk ? center.z : size.z);
        return false;
    }
    const glm::mat4 m = transform().localToWorldMatrix();
    auto world = [&](const glm::vec3& local) { return glm::vec3(m * glm::vec4(center + local, 1.0f)); };
    const glm::vec3 h = size * 0.5f;

    if (plane) {
        // The w of 0 keeps the object's position out, leaving a pure direction.
        const glm::vec3 up = glm::vec3(m * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
        const glm::vec3 a = world({-h.x, 0, -h.z}), b = world({h.x, 0, -h.z}), c = world({h.x, 0, h.z}),
                        d = world({-h.x, 0, h.z});
        geometry.AddTriangle(a, b, c, up, walkable);
        geometry.AddTriangle(a, c, d, up, walkable);
        return true;
    }
    const glm::vec3 mid = world(glm::vec3(0.0f));
    // Each face: its outward axis and the two axes spanning it.
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        // For size (2, 4, 6), h is (1, 2, 3). On axis 0 with side +1, n is (1, 0, 0), u is (0, 2,
        // 0) and v is (0, 0, 3), so the face runs from (1, -2, -3) to (1, 2, 3).
        const glm::vec3 u = axes[(axis + 1) % 3] * h, v = axes[(axis + 2) % 3] * h;
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 n = axes[axis] * h * side;
            const glm::vec3 a = world(n - u - v), b = world(n + u - v), c = world(n + u + v), d = world(n - u + v);
            // From the box's middle to the face's: outward whatever the scale or a mirroring.
            const glm::vec3 outward = world(n) - mid;
            geometry.AddTriangle(a, b, c, outward, walkable);
            geometry.AddTriangle(a, c, d, outward, walkable);
        }
    }
    return true;
}

void NavMeshSource::OnEnable() { NavMeshSystem::Of(gameObject().scene().engine()).SourceChanged(*this, true); }

void NavMeshSource::OnDisable() {
    // Deactivating the object leaves the source in the mesh; clearing the enabled flag takes it out.
    if (auto* system = NavMeshSystem::Find(gameObject().scene().engine())) system->SourceChanged(*this, enabled());
}

// Passes false whatever the enabled flag says, so destroying a source that is in the current mesh
// marks the mesh for rebuilding.
void NavMeshSource::OnDestroy() {
    if (auto* system = NavMeshSystem::Find(gameObject().scene().engine())) system->SourceChanged(*this, false);
}

void NavMeshSource::describe(Fields& f) {
    f.field("shape", &NavMeshSource::shape);
    f.field("center", &NavMeshSource::center);
    f.field("size", &NavMeshSource::size);
    f.field("walkable", &NavMeshSource::walkable);
}

}  // namespace engine
