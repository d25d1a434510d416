#include "effects/RotateAroundObject.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/Fields.h"

void RotateAroundObject::Update() {
    if (!player) return;  // nothing to orbit yet (the pivot is set when the orbit is switched on)
    const float length = glm::length(axis);
    if (!std::isfinite(length) || length <= 0.0f) return;  // no axis: no turn
    const glm::quat turn = glm::angleAxis(glm::radians(angle), axis / length);
    engine::Transform& own = transform();
    const glm::vec3 pivot = player->position();
    own.SetPosition(pivot + turn * (own.position() - pivot));
    own.SetRotation(glm::normalize(turn * own.rotation()));
}

void RotateAroundObject::describe(engine::Fields& f) {
    f.field("player", &RotateAroundObject::player);
    f.field("axis", &RotateAroundObject::axis);
    f.field("angle", &RotateAroundObject::angle);
}
