/*
 * Adds the physics component types to the type registry and two text commands to the console. Both
 * commands check the argument count, find the object by path and answer with text, an error if
 * either fails. The teleport command then parses its target, offers the move to the hook and
 * otherwise leaves it to PhysicsWorld::Teleport.
 */
#include "engine/physics/PhysicsRegistration.h"

#include <fmt/format.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsTypes(TypeRegistry& registry) {
    registry.Register<Collider>();
    registry.Register<BoxCollider>();
    registry.Register<SphereCollider>();
    registry.Register<CapsuleCollider>();
    registry.Register<CharacterController>();
    registry.Register<Rigidbody>();
}

void RegisterPhysicsConsoleCommands(Console& console, TeleportHook hook) {
    console.RegisterCommand(
        "pos", "pos PATH", [](Console& c, const std::vector<std::string>& args, const std::string&) {
            if (args.size() != 1) return Console::Error("usage: pos PATH");
            Ref<GameObject> object = c.FindObject(args[0]);
            if (!object) return Console::Error(fmt::format("no object at '{}'", args[0]));
            const glm::vec3 p = object->transform().position();
            return fmt::format("{} {} {}", Console::Number(p.x), Console::Number(p.y), Console::Number(p.z));
        });
    console.RegisterCommand(
        "teleport", "teleport PATH X Y Z",
        [hook](Console& c, const std::vector<std::string>& args, const std::string&) {
            if (args.size() != 4) return Console::Error("usage: teleport PATH X Y Z");
            Ref<GameObject> object = c.FindObject(args[0]);
            if (!object) return Console::Error(fmt::format("no object at '{}'", args[0]));
            glm::vec3 p;
            // args[0] is the path, so X, Y and Z are args[1] to args[3]. All are parsed before
            // anything moves, so a bad Z leaves the object in place.
            for (int i = 0; i < 3; ++i)
                if (!Console::ParseFloat(args[static_cast<size_t>(i) + 1], p[i]))
                    return Console::Error(fmt::format("'{}' is not a finite number", args[static_cast<size_t>(i) + 1]));
            // An empty hook tests false. When a hook returns true, the world's Teleport and its
            // velocity and fall resets are skipped.
            if (hook && hook(*object, p)) return Console::Ok();
            // Of adds a physics world if the engine has none yet.
            if (!PhysicsWorld::Of(c.engine()).Teleport(*object, p)) return Console::Error("not a finite position");
            return Console::Ok();
        });
}

}  // namespace engine
