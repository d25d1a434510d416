#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

class Fields;

// A strip of line segments through `positions`, drawn as a flat ribbon `width` wide that always
// faces the camera (the guidance arrow's path, beams, outlines).
class LineRenderer : public Behaviour {
public:
    LineRenderer() { receivesUpdates_ = false; }
    ~LineRenderer() override;

    std::vector<glm::vec3> positions;
    Color color;
    float width = 0.1f;
    bool useWorldSpace = true;  // false: positions are in the object's local space
    bool loop = false;          // joins the last point back to the first

    void SetPositions(std::vector<glm::vec3> points) { positions = std::move(points); }
    int positionCount() const { return static_cast<int>(positions.size()); }
    // Point i in world space; checked: an index out of range throws std::out_of_range.
    glm::vec3 WorldPosition(int index) const;

    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<LineRenderer*>& All();
    static void describe(Fields& f);
};

}  // namespace engine
