#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/render/Shapes.h"

namespace engine {

class Fields;
template <class E>
struct EnumNames;
template <>
struct EnumNames<Shape> {
    static constexpr std::pair<Shape, const char*> values[] = {
        {Shape::Box, "box"}, {Shape::Sphere, "sphere"}, {Shape::Capsule, "capsule"},
        {Shape::Cylinder, "cylinder"}, {Shape::Plane, "plane"},
    };
};

// Draws one simple shape with a plain material colour on its object. A figure made of several
// shapes is several objects, each with its own renderer, under one parent.
class MeshRenderer : public Behaviour {
public:
    MeshRenderer() { receivesUpdates_ = false; }
    ~MeshRenderer() override;

    Shape shape = Shape::Box;
    glm::vec3 size{1.0f};             // extents of the shape's box in the object's local units
    Color color;                      // alpha below 1 draws it see-through
    bool castShadows = true;          // planes never cast: they are floors and ground

    void OnEnable() override;
    void OnDisable() override;

    // The enabled renderers on active objects, in every loaded scene of every engine.
    static const std::vector<MeshRenderer*>& All();
    static void describe(Fields& f);

private:
    friend class Renderer;
    // Where a character's pose puts it in the camera pass numbered `posedPass_` (drawing only: the
    // transform stays where the game put it).
    std::uint64_t posedPass_ = 0;
    glm::mat4 posedWorld_{1.0f};
};

}  // namespace engine
