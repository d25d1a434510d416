#pragma once
#include <glm/glm.hpp>

#include "engine/Fields.h"

namespace Serialized {

// One collision shape for a character's capsule mover.
struct CharacterControllerDataHolder {
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;

    static void describe(engine::Fields& f) {
        f.field("center", &CharacterControllerDataHolder::center);
        f.field("radius", &CharacterControllerDataHolder::radius);
        f.field("height", &CharacterControllerDataHolder::height);
    }
};

}  // namespace Serialized
