/*
 * Turns the object a little every frame.
 */
#include "effects/RotateObjectC.h"

#include "engine/Time.h"
#include "engine/Transform.h"

void RotateObjectC::describe(engine::Fields& f) {
    f.field("rotateX", &RotateObjectC::rotateX);
    f.field("rotateY", &RotateObjectC::rotateY);
    f.field("rotateZ", &RotateObjectC::rotateZ);
}

void RotateObjectC::Update() {
    // Scaling by the frame time keeps the speed independent of frame rate: 5 over 0.02 s is 0.1
    // degrees.
    transform().Rotate(glm::vec3(rotateX, rotateY, rotateZ) * engine::Time::deltaTime);
}
