/*
 * Zeroes all three Euler angles on every enable.
 */
#include "effects/rotation0.h"

#include "engine/Transform.h"

void rotation0::OnEnable() { transform().SetEulerAngles(glm::vec3(0.0f)); }
