#pragma once
#include "engine/TypeRegistry.h"

// Component types of the vehicles: the follow camera.
void RegisterVehiclesTypes(engine::TypeRegistry& registry);
