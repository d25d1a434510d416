/*
 * Builds the benchmark scene as JSON in the form the scene loader reads. Build starts from the
 * fixed managers, adds one floor under the whole grid, then puts a door and an NPC into each cell.
 * The column count decides the rows, the floor size and each position, so these stay in step.
 * Objects refer to one another by path strings such as /Hud/TalkPanel, so renaming or moving one
 * in Managers means changing each path to it.
 */
#include "support/ScalingScene.h"

#include <cmath>
#include <string>

namespace bench {

using nlohmann::json;

// 10 NPCs give 4 columns, 100 give 10 and 1,000 give 32. The minimum of 1 keeps Build from
// dividing by zero when npcs is 0.
int ScalingScene::Columns(int npcs) { return std::max(1, static_cast<int>(std::ceil(std::sqrt(npcs)))); }

namespace {

// The player stands at (-20, 0, -20), while the first cell spans -8 to 8 on both axes, so no
// patrol route reaches it. The HUD panels and the talk button start inactive.
json Managers() {
    return json::array({
        {{"name", "Player"},
         {"tag", "Player"},
         {"position", {-20, 0, -20}},
         {"components",
          {{{"type", "engine::CapsuleCollider"}, {"fields", {{"radius", 0.3}, {"height", 1.8}, {"center", {0, 0.9, 0}}}}},
           {{"type", "engine::Rigidbody"}, {"fields", {{"isKinematic", true}, {"useGravity", false}}}}}}},
        {{"name", "LevelManager"},
         {"components",
          {{{"type", "engine::AudioSource"}, {"fields", {{"playOnAwake", false}}}},
           {{"type", "Managers::LevelManager"},
            {"fields",
             {{"m_Player", "/Player"},
              {"m_GameManager", "/GameManager"},
              {"m_Joystick", "/Hud/New_joystick"},
              {"m_PlayerCamera", "/PlayerCamera"},
              {"m_TimerPanel", "/Hud/TimerPanel"},
              {"m_TimeText", "/Hud/TimerPanel/Time"},
              {"lbehaviours", {{"m_TalkButton", "/Hud/TalkButton"}, {"m_TalkPanel", "/Hud/TalkPanel"}}}}}},
           {{"type", "AIDialogManager"},
            {"fields",
             {{"PlayerName", "Player"},
              {"dialogCollection", {{{"dialogs", {"Hello!", "Hi there.", "Nice day.", "It is."}}}}}}}}}}},
        {{"name", "GameManager"},
         {"components",
          {{{"type", "engine::AudioSource"}, {"fields", {{"playOnAwake", false}}}},
           {{"type", "Managers::GameManagerMaster"},
            {"fields",
             {{"enabled", false},
              {"m_LevelManager", "/LevelManager"},
              {"m_TalkPanel", "/Hud/TalkPanel"},
              {"joystick", "/Hud/New_joystick"}}}}}}},
        {{"name", "PlayerCamera"}},
        {{"name", "Switcher"},
         {"components",
          {{{"type", "PlayerSwitching"}, {"fields", {{"joystick", "/Hud/New_joystick"}, {"Players", {"/Player"}}}}}}}},
        {{"name", "Hud"},
         {"children",
          {{{"name", "New_joystick"},
            {"components",
             {{{"type", "engine::Joystick"}, {"fields", {{"useKeyboard", false}, {"useGamepad", false}}}}}}},
           {{"name", "TimerPanel"},
            {"active", false},
            {"children", {{{"name", "Time"}, {"components", {{{"type", "engine::Text"}}}}}}}},
           {{"name", "TalkPanel"},
            {"active", false},
            {"children", {{{"name", "Line"}, {"components", {{{"type", "engine::Text"}}}}}}}},
           {{"name", "TalkButton"}, {"active", false}, {"components", {{{"type", "engine::Button"}}}}}}}},
    });
}

json Npc(int i, float x, float z) {
    // The route is in world coordinates. In a cell with z = 16 the NPC starts at 13 and its points
    // are 23 and 9, with the door at 16 between them.
    const json route = {{x, 0, z + ScalingScene::kRouteHalf}, {x, 0, z - ScalingScene::kRouteHalf}};
    json mover = i % 2 == 0
                     ? json{{"type", "Hearth::AI::HumanAIMovement"}, {"fields", {{"patrolPoints", route}, {"isPetrolling", true}}}}
                     : json{{"type", "Hearth::AI::PatrolRoute"}, {"fields", {{"patrolPoints", route}}}};
    // The body is kinematic and without gravity, so physics forces do not move it off its route.
    // The talk volume is a child and therefore travels with the NPC.
    return {{"name", "Npc" + std::to_string(i)},
            {"tag", "AI"},
            {"position", {x, 0, z + ScalingScene::kStartZ}},
            {"components",
             {{{"type", "engine::Animator"}, {"fields", {{"controller", "character"}}}},
              {{"type", "engine::NavMeshAgent"},
               {"fields", {{"speed", ScalingScene::kSpeed}, {"acceleration", ScalingScene::kAcceleration}}}},
              {{"type", "engine::CapsuleCollider"}, {"fields", {{"radius", 0.3}, {"height", 1.8}, {"center", {0, 0.9, 0}}}}},
              {{"type", "engine::Rigidbody"}, {"fields", {{"isKinematic", true}, {"useGravity", false}}}},
              mover}},
            {"children",
             {{{"name", "TalkVolume"},
               {"position", {0, 1, 1.5}},
               {"components",
                {{{"type", "engine::BoxCollider"}, {"fields", {{"isTrigger", true}, {"size", {2, 2, 3}}}}},
                 {{"type", "AIDialog"}}}}}}}};
}

}  // namespace

json ScalingScene::Build(int npcs) {
    json objects = Managers();
    const int cols = Columns(npcs);
    // Rounds up so that a part-filled last row still gets floor: 10 NPCs in 4 columns make (10 +
    // 3) / 4 = 3 rows.
    const int rows = (npcs + cols - 1) / cols;
    // One walkable floor under all cells (cell centres on the grid points).
    const float width = static_cast<float>(cols) * kCell, depth = static_cast<float>(rows) * kCell;
    // Cell centres lie on the grid points, so the floor's centre is moved by half a cell less than
    // half its size. With 4 columns it is 64 wide and centred at x = 24, which covers -8 to 56.
    objects.push_back({{"name", "Floor"},
                       {"position", {(width - kCell) / 2, 0, (depth - kCell) / 2}},
                       {"components",
                        {{{"type", "engine::NavMeshSource"}, {"fields", {{"shape", "Plane"}, {"size", {width, 0, depth}}}}}}}});
    for (int i = 0; i < npcs; ++i) {
        // Cells fill row by row: with 4 columns, NPC 5 is in column 1 of row 1, at x = 16 and z =
        // 16.
        const float x = static_cast<float>(i % cols) * kCell, z = static_cast<float>(i / cols) * kCell;
        objects.push_back({{"prefab", "Door"}, {"name", "Door" + std::to_string(i)}, {"position", {x, 0, z}}});
        objects.push_back(Npc(i, x, z));
    }
    return {{"objects", objects}};
}

}  // namespace bench
