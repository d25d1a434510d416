#pragma once

namespace engine {

class Console;
class TypeRegistry;

// NavMeshAgent and NavMeshSource for scene files and the console.
void RegisterNavigationTypes(TypeRegistry& registry);

// The console's navigation commands:
//   navmesh           the number of polygons of the loaded scenes' navmesh (built now if needed;
//                     "error: ..." when it cannot be built)
//   navmesh rebuild   builds it again from the sources as they stand now
// `teleport PATH X Y Z` belongs to the physics commands: pass NavMeshAgent::TeleportHook as their
// hook so that an object with an agent is warped (RegisterPhysicsConsoleCommands(console, hook)).
void RegisterNavigationConsoleCommands(Console& console);

}  // namespace engine
