/*
 * Adds a small z turn each frame: speed 90 over 0.02 s gives 1.8 degrees.
 */
#include "effects/RotateScript.h"

#include "engine/Time.h"
#include "engine/Transform.h"

void RotateScript::describe(engine::Fields& f) { f.field("speed", &RotateScript::speed); }

void RotateScript::Update() { transform().Rotate(glm::vec3(0.0f, 0.0f, speed * engine::Time::deltaTime)); }
