#pragma once
#include "engine/TypeRegistry.h"

// Guidance arrows, trails, markers and the small prop effects.
void RegisterEffectsTypes(engine::TypeRegistry& registry);
