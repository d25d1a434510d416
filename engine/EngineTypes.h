#pragma once

namespace engine {

class TypeRegistry;

// Registers the core's own component types (Transform: localPosition, localRotation, localScale,
// position, rotation, eulerAngles...). The other subsystems register theirs in their own functions.
void RegisterEngineTypes(TypeRegistry& registry);

}  // namespace engine
