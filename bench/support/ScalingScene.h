#pragma once
#include <nlohmann/json.hpp>

namespace bench {

// The scaling scene: `npcs` patrolling NPCs, each in its own 16 x 16 m cell of one walkable floor,
// with a talk volume of its own and a door of its own.
//
// Cell i sits at ((i % cols) * 16, 0, (i / cols) * 16), cols = ceil(sqrt(npcs)). In it (local
// coordinates): the door prefab at the origin facing +Z; the NPC starting at (0, 0, -3) and
// patrolling between (0, 0, 7) and (0, 0, -7), so every lap takes it through the door once each
// way (the door swings its leaf and collider open, walks it through, swings shut and re-arms its
// volumes). Even NPCs are driven by
// HumanAIMovement (patrolling, with its player test), odd ones by PatrolRoute. The played
// character stands outside the grid, and the managers the talk volumes and doors reach (level
// manager, game manager, HUD, character switch) are there as in a play scene.
// bench/peer/ builds the same layout for Godot from the same numbers.
struct ScalingScene {
    static constexpr float kCell = 16.0f;
    static constexpr float kRouteHalf = 7.0f;
    static constexpr float kStartZ = -3.0f;
    static constexpr float kSpeed = 2.4f;
    static constexpr float kAcceleration = 8.0f;

    static int Columns(int npcs);
    static nlohmann::json Build(int npcs);
};

}  // namespace bench
