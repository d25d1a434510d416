// The small behaviours placed about the play scene's world and level groups, played in the real scene:
// the player walks into them as she would and the test looks at what the player would see.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/SettingsStore.h"
#include "engine/Transform.h"
#include "engine/kits/MiniMapMarker.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "support/TestWorld.h"

using engine::GameObject;
using engine::Ref;
using testing_support::TestWorld;

namespace {

class PlacedContentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterGameTypes); }

    void TearDown() override {
        Utility::LevelState::CurrentLevel = 0;
        Utility::LevelState::levelUncleared();
        Utility::LevelObjectsController::Names.clear();
    }

    // Starts the play scene at `level` (1..10) and confirms its start pop-up.
    void Play(int level) {
        Utility::LevelState::CurrentLevel = 0;
        Utility::LevelState::levelUncleared();
        Utility::LevelObjectsController::Names.clear();
        engine::SettingsStore::Current().SetInt("Level", level - 1);
        ASSERT_TRUE(world.LoadContentScene("MainScene").empty());
        world.Advance(2.5);
        ASSERT_EQ(Utility::LevelState::CurrentLevel, level);
        world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
        player = world.Find("/Player");
        ASSERT_TRUE(player);
    }

    // Walks her from where she stands onto `to`, then lets the physics see it.
    void WalkTo(const glm::vec3& to) {
        world.MoveAlong(*player, player->transform().position(), to, 20);
        world.Step(3);
    }

    Ref<GameObject> Get(const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        EXPECT_TRUE(o) << "no " << path;
        return o;
    }

    TestWorld world;
    Ref<GameObject> player;
};

}  // namespace

TEST_F(PlacedContentTest, LevelEightsWayMarkersVanishAsSheWalksDownToTheLoungeAndTheLastLeavesTheMap) {
    Play(8);
    const std::string markers = "/LevelManager/L8Specifics/TabZone/WayMarkers/";
    Ref<GameObject> tab = Get("/LevelManager/L8Specifics/TabZone");
    ASSERT_TRUE(tab);
    ASSERT_FALSE(tab->activeSelf()) << "the markers wait until her desk has sent her looking";
    tab->SetActive(true);  // as her desk's job does
    world.Step(2);

    for (const char* name : {"StairTop", "StairFoot", "LoungeDoor"}) {
        Ref<GameObject> marker = Get(markers + name);
        ASSERT_TRUE(marker && marker->activeSelf()) << name;
        WalkTo(marker->transform().position() + glm::vec3(0, 0.05f, 0));
        EXPECT_FALSE(marker->activeSelf()) << name << " vanishes as she reaches it";
    }
    auto map = Get(markers + "LoungeDoor")->GetComponent<engine::MiniMapMarker>();
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isActive) << "the lounge door's marker leaves the map with it";
    EXPECT_TRUE(tab->activeSelf()) << "the tab stays to be picked up";
}
