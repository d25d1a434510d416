#pragma once

namespace engine {
class TypeRegistry;
}

// The NPC movers (HumanAIMovement, PatrolRoute, FriendController) for scene files and the console.
void RegisterNpcTypes(engine::TypeRegistry& registry);
