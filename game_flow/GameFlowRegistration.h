#pragma once

namespace engine {
class TypeRegistry;
}

// The game manager and the process-wide level state (for the console).
void RegisterGameFlowTypes(engine::TypeRegistry& registry);
