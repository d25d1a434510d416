/*
 * Sets, reads and calls a timeline player through the type registry by text names, and checks the
 * results against the real component and the error log.
 */
#include <gtest/gtest.h>

#include "engine/TypeRegistry.h"
#include "engine/kits/TimelinePlayer.h"
#include "engine/platform/PlatformRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

TEST(KitFields, TimelinePlayerFieldsAndOperationsWorkByName) {
    TestWorld world;
    TypeRegistry registry;
    RegisterPlatformKitTypes(registry);
    GameObject& object = world.Create("Director");
    TimelinePlayer& player = object.AddComponent<TimelinePlayer>();

    EXPECT_TRUE(registry.SetText(object, "TimelinePlayer", "extrapolation", "Loop"));
    EXPECT_EQ(player.extrapolation, TimelinePlayer::WrapMode::Loop);
    EXPECT_EQ(*registry.GetText(object, "TimelinePlayer", "state"), "Stopped");

    // A failed write returns a status whose error names the asset, and leaves the field at "none".
    const Status missing = registry.SetText(object, "TimelinePlayer", "asset", "no_such_timeline");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("no_such_timeline"), std::string::npos);
    EXPECT_EQ(*registry.GetText(object, "TimelinePlayer", "asset"), "none");

    // Playing without an asset is an error in the log, not a crash.
    EXPECT_TRUE(registry.Call(object, "TimelinePlayer", "Play"));
    EXPECT_TRUE(world.ErrorLogged("has no timeline to play"));
    for (const char* type : {"MiniMapMarker", "MiniMapController", "VideoPlayer", "CinematicCameraController"})
        EXPECT_TRUE(registry.Find(type)) << type;
}
