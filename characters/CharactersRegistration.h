#pragma once
#include "engine/TypeRegistry.h"

// Locomotion and IK component types of the characters.
void RegisterCharactersTypes(engine::TypeRegistry& registry);
