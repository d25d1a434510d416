#pragma once

namespace engine {
class TypeRegistry;
}

// The level-scripting component types: the story triggers and the level behaviours' records.
void RegisterLevelScriptingTypes(engine::TypeRegistry& registry);
