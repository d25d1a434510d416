/*
 * Places markers around a turned player and checks which ones the map returns and where, in units
 * where 1 is the map's edge. Positions are relative to the player's heading, with y forward and x
 * to the right.
 */
#include <gtest/gtest.h>

#include "engine/kits/MiniMapController.h"
#include "engine/kits/MiniMapMarker.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

TEST(MiniMapController, ShowsOnlyVisibleMarkersAroundTheTurnedPlayer) {
    TestWorld world;
    GameObject& player = world.Create("Player");
    player.transform().SetPosition({10, 0, 10});
    player.transform().SetEulerAngles({0, 90, 0});  // facing +X
    MiniMapController& map = world.CreateWith<MiniMapController>("MiniMap");
    map.playerTransform = player.transform();
    map.range = 20.0f;

    // The name doubles as the sprite, so a blip can be traced to its marker.
    auto marker = [&](const char* name, glm::vec3 at) -> MiniMapMarker& {
        MiniMapMarker& m = world.CreateWith<MiniMapMarker>(name);
        m.transform().SetPosition(at);
        m.sprite = name;
        return m;
    };
    marker("Ahead", {20, 0, 10});  // 10 m in front of the player
    marker("Left", {10, 0, 20});   // 10 m to the player's left (world +Z)
    marker("Far", {10, 0, -90});   // behind the right shoulder, out of range
    // These three sit about 14 m from the player, inside the range of 20, so just their
    // switched-off state keeps them out.
    marker("Hidden", {0, 0, 0}).isActive = false;
    marker("Disabled", {0, 0, 0}).SetEnabled(false);
    marker("Inactive", {0, 0, 0}).gameObject().SetActive(false);

    const auto blips = map.Blips();
    ASSERT_EQ(blips.size(), 3u);
    EXPECT_EQ(blips[0].sprite, "Ahead");
    EXPECT_NEAR(blips[0].position.x, 0.0f, 1e-5f);
    // 10 m ahead over a range of 20 gives 0.5.
    EXPECT_NEAR(blips[0].position.y, 0.5f, 1e-5f);
    EXPECT_EQ(blips[1].sprite, "Left");
    EXPECT_NEAR(blips[1].position.x, -0.5f, 1e-5f);
    EXPECT_NEAR(blips[1].position.y, 0.0f, 1e-5f);
    EXPECT_EQ(blips[2].sprite, "Far");
    EXPECT_TRUE(blips[2].clamped);
    // 100 m to the right would be 5, so it is pulled in to length 1.
    EXPECT_NEAR(glm::length(blips[2].position), 1.0f, 1e-5f);
    EXPECT_NEAR(blips[2].position.x, 1.0f, 1e-5f);  // to the right edge
}
