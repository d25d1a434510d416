// The roadside-talk and NPC-job test scene, loaded with every game type: a pedestrian who stops for
// the player and talks through the talk button, and a worker walking a pick-up zone chained to a
// place zone.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "characters/AIController.h"
#include "characters/PickItem.h"
#include "engine/EngineSetup.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/SceneManager.h"
#include "engine/TypeRegistry.h"
#include "engine/kits/TrafficAgent.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/GameRegistration.h"
#include "npc/AIDialogManager.h"
#include "npc/HumanAIMovement.h"
#include "support/TestWorld.h"

using namespace engine;
using Hearth::AI::AIController;
using Hearth::AI::AIReport;
using Hearth::AI::HumanAIMovement;
using testing_support::TestWorld;

namespace {

class NpcTalkScene : public ::testing::Test {
protected:
    NpcTalkScene() {
        InstallEngineSystems(world.engine());
        RegisterAllEngineTypes(registry);
        RegisterGameTypes(registry);
        world.engine().scenes().Register("tests/NpcTalkTest", -1, [this](Scene& s) {
            const LoadResult r = loader.LoadScene(s, "tests/NpcTalkTest");
            for (const auto& p : r.problems) ADD_FAILURE() << p;
            return !r.fileFailed;
        });
        AIController::onReport = [this](const AIReport& r) { reports.push_back(r); };
        EXPECT_TRUE(world.engine().scenes().LoadSceneNow("tests/NpcTalkTest"));
        world.Step();  // Awake and Start
    }
    ~NpcTalkScene() override { AIController::onReport = nullptr; }

    template <class T>
    T& Get(const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        if (!o) throw std::runtime_error("no object " + path);
        Ref<T> c = o->GetComponent<T>();
        if (!c) throw std::runtime_error("missing component on " + path);
        return *c;
    }
    GameObject& Obj(const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    Transform& At(const std::string& path) { return Obj(path).transform(); }

    TestWorld world;
    TypeRegistry registry;
    SceneLoader loader{SCHOOLDAY_CONTENT_DIR, registry};
    std::vector<AIReport> reports;
};

TEST_F(NpcTalkScene, LoadsCleanWithThePedestrianCollected) {
    EXPECT_EQ(world.ErrorCount(), 0);
    auto& manager = Get<AIDialogManager>("/LevelManager");
    EXPECT_EQ(manager.trafficParent, world.Find("/TrafficCarsContainer"));
    ASSERT_EQ(manager.people.size(), 1u);
    EXPECT_EQ(manager.people[0].m_Name, "Pedestrian ");
    EXPECT_EQ(manager.dialogCollection.size(), 3u);
}

TEST_F(NpcTalkScene, PedestrianStopsForThePlayerAndTalksThroughTheTalkButton) {
    auto& walker = Get<TrafficAgent>("/TrafficCarsContainer/Pedestrian (1)");
    auto& gm = Get<Managers::GameManagerMaster>("/GameManager");
    auto& manager = Get<AIDialogManager>("/LevelManager");
    GameObject& button = Obj("/Hud/TalkButton");
    world.Advance(1.0);
    EXPECT_FALSE(walker.isStopped());
    const glm::vec3 before = At("/TrafficCarsContainer/Pedestrian (1)").position();
    EXPECT_GT(before.z, 10.5f) << "walks towards its second point";

    // The player steps in front of it, into its sensor and its talk volume.
    At("/Player").SetPosition(before + glm::vec3(0, 0, 1.5f));
    world.Step(2);
    EXPECT_TRUE(walker.isStopped());
    EXPECT_TRUE(gm.isPopulation);
    EXPECT_TRUE(button.activeSelf());
    const glm::vec3 halted = At("/TrafficCarsContainer/Pedestrian (1)").position();
    world.Advance(1.0);
    EXPECT_LT(glm::distance(halted, At("/TrafficCarsContainer/Pedestrian (1)").position()), 1e-3f);

    // The talk button goes to the armed roadside conversation, not to the level's talk.
    const auto& armed = manager.activeDialogRecord();
    ASSERT_FALSE(armed.dialogs.empty());
    Get<Button>("/Hud/TalkButton").Click();
    world.Step();
    EXPECT_TRUE(Obj("/Hud/TalkPanel").activeSelf());
    EXPECT_EQ(Get<Text>("/Hud/TalkPanel/Line").text, armed.dialogs.front());

    // Leaving hides the button, ends the routing and lets the pedestrian walk on.
    At("/Player").SetPosition(glm::vec3(15, 0, 15));
    world.Step(2);
    EXPECT_FALSE(gm.isPopulation);
    EXPECT_FALSE(button.activeSelf());
    EXPECT_FALSE(walker.isStopped());
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(NpcTalkScene, WorkerPicksUpInTheZoneAndTheChainGoesOnToThePlaceZone) {
    auto& mover = Get<HumanAIMovement>("/Worker");
    auto& ai = Get<AIController>("/Worker");
    Transform& worker = At("/Worker");
    GameObject& placeZone = Obj("/PlaceZone");
    GameObject& button = Obj("/Hud/TalkButton");
    ASSERT_FALSE(placeZone.activeSelf());
    mover.setDestination(&At("/WorkGoal"));

    // Frame by frame until the pick-up zone serves it: the turn to the book happens in that frame.
    bool served = false;
    for (int frame = 0; frame < 600 && !served; ++frame) {
        world.Step();
        EXPECT_FALSE(button.activeSelf()) << "an NPC's zone shows no button";
        served = ai.jobtype() == AIController::JOBTYPE::PICKUP_ITEM || ai.b_PickedUp;
    }
    ASSERT_TRUE(served) << "the worker never entered the pick-up zone";
    EXPECT_EQ(ai.item(), world.Find("/Book"));
    glm::vec3 toBook = At("/Book").position() - worker.position();
    toBook.y = 0.0f;
    const glm::vec3 facing = worker.forward();
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(facing.x, 0, facing.z)), glm::normalize(toBook)), 0.99f)
        << "faces the book in the frame it is served";
    EXPECT_TRUE(placeZone.activeSelf()) << "the chained zone is switched on at the pick-up";

    // The report comes when the book is in hand; the walk carries it on into the place zone.
    bool placed = false;
    for (int frame = 0; frame < 900 && !placed; ++frame) {
        world.Step();
        EXPECT_FALSE(button.activeSelf());
        for (const auto& r : reports) placed = placed || r.callback == "AIItemPlaceAction";
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().callback, "AIPickUpAction");
    EXPECT_EQ(reports.front().subject, world.Find("/Book"));
    EXPECT_TRUE(placed) << "the place zone served the worker";
    EXPECT_EQ(Get<PickItem>("/PlaceZone").servedCharacter(), world.Find("/Worker"));
    for (const auto& l : engine::Log::Peek())
        if (l.level == engine::LogLevel::Error) ADD_FAILURE() << l.message;
}

}  // namespace
