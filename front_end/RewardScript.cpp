/*
 * Scales the turn by frame time, so at 90 degrees per second a full turn takes 4 seconds at any
 * frame rate.
 */
#include "front_end/RewardScript.h"

#include "engine/Time.h"
#include "engine/Transform.h"

void RewardScript::Update() { transform().Rotate(glm::vec3(0.0f, 0.0f, speed * engine::Time::deltaTime)); }

void RewardScript::describe(engine::Fields& f) { f.field("speed", &RewardScript::speed); }
