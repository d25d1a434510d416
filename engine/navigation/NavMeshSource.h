#pragma once
#include <utility>

#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class Fields;
class NavMeshSystem;
struct NavMeshGeometry;

enum class NavMeshSourceShape { Box, Plane };

template <class E>
struct EnumNames;
template <>
struct EnumNames<NavMeshSourceShape> {
    static constexpr std::pair<NavMeshSourceShape, const char*> values[] = {{NavMeshSourceShape::Box, "Box"},
                                                                             {NavMeshSourceShape::Plane, "Plane"}};
};

// Marks its object's geometry for the navmesh: a box (floor slab, wall, table) or a plane (a floor
// facing the object's local +Y), of `size` around `center` in the object's local space, scaled,
// turned and placed by its transform. A walkable source offers the faces that point up as floor;
// an obstacle (walkable off) only takes up space, so nobody walks on it or through it.
//
// The navmesh is baked from the loaded scenes as a whole: every source whose enabled flag is set
// counts, whether its object is active or not, so switching content groups on and off does not
// change where characters can walk. It is built when first needed after a scene loads, and again
// when a source is added, destroyed or has its enabled flag changed (on an active object), or on
// NavMeshSystem::MarkDirty(); moving a source's object after the build changes nothing until then.
class NavMeshSource : public Behaviour {
public:
    NavMeshSource() { receivesUpdates_ = false; }

    NavMeshSourceShape shape = NavMeshSourceShape::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};  // a plane uses x and z
    bool walkable = true;

    // Adds this source's world-space triangles. False (after logging an error naming the object)
    // when its size is not positive and finite; nothing is added then.
    bool AppendTriangles(NavMeshGeometry& geometry) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void describe(Fields& f);

private:
    friend class NavMeshSystem;
    int builtIn_ = 0;  // the navmesh build this source went into (builds count from 1)
};

}  // namespace engine
