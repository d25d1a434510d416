#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace engine {
class Fields;
}

// Orbits its own object about the line through `player` along `axis`. The angle is per frame on
// purpose: the end-of-level orbit is tuned to frames, not seconds.
class RotateAroundObject : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> player;  // the pivot
    glm::vec3 axis{0.0f, 1.0f, 0.0f};      // world-space axis
    float angle = 0.0f;                     // degrees per frame

    void Update() override;

    static void describe(engine::Fields& f);
};
