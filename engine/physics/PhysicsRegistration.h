#pragma once
#include <functional>
#include <glm/glm.hpp>

namespace engine {

class Console;
class GameObject;
class TypeRegistry;

// Colliders (the base and each shape), Rigidbody and CharacterController.
void RegisterPhysicsTypes(TypeRegistry& registry);

// Moves an object the physics world does not own (a navigation agent): true when it
// took care of the object, false to let the world move it as usual.
using TeleportHook = std::function<bool(GameObject& object, const glm::vec3& position)>;

// Console commands:
//   pos PATH              world position "x y z"
//   teleport PATH X Y Z   moves the object (a rigid body loses its velocity, a character
//                         mover its fall; `hook` is asked first, e.g. for agents)
void RegisterPhysicsConsoleCommands(Console& console, TeleportHook hook = {});

}  // namespace engine
