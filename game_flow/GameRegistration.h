#pragma once

namespace engine {
class TypeRegistry;
}

// Every component type of the game, for the scene files and the console.
void RegisterGameTypes(engine::TypeRegistry& registry);
