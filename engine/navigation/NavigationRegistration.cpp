/*
 * Makes the two navigation components known to the type registry and adds the `navmesh` console
 * command, which fetches or adds the engine's navigation system and answers from its mesh.
 */
#include "engine/navigation/NavigationRegistration.h"

#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/TypeRegistry.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavMeshSystem.h"

namespace engine {

void RegisterNavigationTypes(TypeRegistry& registry) {
    registry.Register<NavMeshAgent>();
    registry.Register<NavMeshSource>();
}

void RegisterNavigationConsoleCommands(Console& console) {
    console.RegisterCommand(
        "navmesh", "navmesh [rebuild]",
        [](Console& c, const std::vector<std::string>& args, const std::string&) -> std::string {
            NavMeshSystem& system = NavMeshSystem::Of(c.engine());
            if (args.size() == 1 && args[0] == "rebuild") {
                // MarkDirty builds nothing by itself; the mesh() call after it does the rebuild,
                // so a failure shows up in this command's reply.
                system.MarkDirty();
                return system.mesh() ? Console::Ok() : Console::Error("the navmesh could not be built (see log)");
            }
            // `rebuild` followed by further words also ends here.
            if (!args.empty()) return Console::Error("usage: navmesh [rebuild]");
            const NavMesh* mesh = system.mesh();
            if (!mesh) return Console::Error("the navmesh could not be built (see log)");
            return std::to_string(mesh->polygonCount());
        });
}

}  // namespace engine
