// The play scene's world and cast as the levels use them: the scene loads without a problem from the
// world, the navmesh joins the places the stories walk between, and every character and vehicle has what
// the level scripts reach on it.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "characters/AIController.h"
#include "characters/Camget.h"
#include "characters/JoystickEvent.h"
#include "characters/PlayerController.h"
#include "characters/PlayerSwitching.h"
#include "characters/UseIK.h"
#include "doors/DoubleCheck.h"
#include "effects/Pointer.h"
#include "engine/animation/Animator.h"
#include "engine/kits/BikeController.h"
#include "engine/kits/BikeRiderAnimation.h"
#include "engine/kits/CarController.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/kits/TrafficAgent.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "front_end/inAppPurchaseController.h"
#include "game_flow/AudioManager.h"
#include "game_flow/GameRegistration.h"
#include "npc/AIDialog.h"
#include "npc/HumanAIMovement.h"
#include "selfies/TakeSelfie.h"
#include "support/TestWorld.h"
#include "vehicles/TakeLeaveVehicle.h"
#include "vehicles/TakePassenger.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct WorldTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool added = false;
        if (!added) TestWorld::AddTypes([](TypeRegistry& r) { RegisterGameTypes(r); });
        added = true;
    }
    void SetUp() override { problems = world.LoadContentScene("MainScene"); }

    glm::vec3 At(const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? o->transform().position() : glm::vec3(0.0f);
    }

    TestWorld world;
    std::vector<std::string> problems;
};

// A problem of the world's own files: the world and vehicle prefabs, the characters, and every object of
// the scene file but the level manager's instance (whose insides the level content fills).
bool FromTheWorld(const std::string& problem) {
    for (const char* file : {"prefabs/world/", "prefabs/vehicles/", "prefabs/characters/"})
        if (problem.find(file) != std::string::npos) return true;
    return problem.find("scenes/MainScene.json:") != std::string::npos &&
           problem.find("scenes/MainScene.json: /LevelManager") == std::string::npos;
}

}  // namespace

TEST_F(WorldTest, MainSceneLoadsWithoutAProblemFromTheWorld) {
    for (const std::string& p : problems) EXPECT_FALSE(FromTheWorld(p)) << p;
    // The places the level content refers to, by the names of the map.
    for (const char* place :
         {"/World/House", "/World/House/Lounge", "/World/House/Kitchen", "/World/House/Lawn", "/World/House/GirlRoom",
          "/World/House/ThomasRoom", "/World/House/BabyRoom", "/World/Street", "/World/School",
          "/World/School/Parking", "/World/School/Hall", "/World/School/Classroom", "/World/School/Cafeteria",
          "/World/School/Office", "/World/School/Yard", "/World/TinaHouse", "/World/MomPlace", "/World/Picnic"})
        EXPECT_TRUE(world.Find(place)) << place;
}

// Every leg an autoplayed level walks or rides, and the rooms a level starts or ends in: the path found
// must reach the goal itself, not stop at the nearest reachable point.
TEST_F(WorldTest, NavmeshJoinsThePlacesTheLevelsUse) {
    struct Leg {
        const char* from;
        const char* to;
    };
    const Leg legs[] = {
        {"/World/House/GirlRoom/Start", "/World/House/FrontDoor/Outside"},  // down the stairs and out
        {"/World/House/FrontDoor/Outside", "/Bike"},
        {"/Bike", "/World/School/Parking/BikeTrigger"},
        {"/World/School/Parking/BikeTrigger", "/World/School/Hall/Centre"},
        {"/World/School/Hall/Centre", "/World/School/Classroom/Centre"},
        {"/World/School/Classroom/Aisle", "/World/School/Classroom/TinaSeat"},
        {"/World/School/Classroom/Aisle", "/World/School/Classroom/PlayerSeat"},
        {"/World/School/Classroom/Centre", "/World/School/Cafeteria/Centre"},
        {"/World/School/Cafeteria/CounterSpot", "/World/School/Cafeteria/TableSeat"},
        {"/World/School/Cafeteria/Centre", "/World/School/Office/PrincipalChair"},
        {"/World/School/Office/Centre", "/World/School/Yard/Fight"},
        {"/World/House/FrontDoor/Outside", "/World/TinaHouse/Centre"},
        {"/World/House/FrontDoor/Outside", "/World/MomPlace/Centre"},
        {"/World/MomPlace/PickUp", "/World/TinaHouse/DropOff"},
        {"/World/House/FrontDoor/Outside", "/World/Picnic/BenchSpot"},
        {"/World/House/GirlRoom/Start", "/World/House/GirlRoom/DeskSpot"},
        {"/World/House/GirlRoom/Start", "/World/House/ThomasRoom/ThomasSpot"},
        {"/World/House/GirlRoom/Start", "/World/House/BabyRoom/CribSpot"},
        {"/World/House/GirlRoom/Start", "/World/House/Lounge/Centre"},
        {"/World/House/Lounge/Centre", "/World/House/Kitchen/MomSpot"},
        {"/World/House/Kitchen/Centre", "/World/House/Lawn/Centre"},
    };
    NavMeshSystem& nav = NavMeshSystem::Of(world.engine());
    ASSERT_TRUE(nav.mesh()) << "the navmesh was not built";
    for (const Leg& leg : legs) {
        const glm::vec3 from = At(leg.from), to = At(leg.to);
        std::vector<glm::vec3> corners;
        ASSERT_TRUE(nav.CalculatePath(from, to, corners)) << leg.from << " -> " << leg.to;
        const glm::vec3 end = corners.back();
        EXPECT_LT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(to.x, to.z)), 0.6f)
            << leg.from << " -> " << leg.to << " ends at " << end.x << ", " << end.y << ", " << end.z;
        EXPECT_NEAR(end.y, to.y, 0.5f) << leg.from << " -> " << leg.to;
    }
}

TEST_F(WorldTest, EveryCastMemberHasWhatTheLevelsReach) {
    const char* npcs[] = {"Tina", "MissJean", "Tim", "Timmy", "Petter", "Rose", "Principal", "Mother", "Baby", "Thomas"};
    Ref<GameObject> stick = world.Find("/Hud/New_joystick");
    ASSERT_TRUE(stick);

    auto commonBody = [&](GameObject& body) {
        const std::string name = body.name;
        EXPECT_EQ(body.transform().parent(), nullptr) << name << " is a scene root";
        EXPECT_TRUE(body.GetComponent<CapsuleCollider>()) << name;
        EXPECT_TRUE(body.GetComponent<CharacterController>()) << name;
        auto anim = body.GetComponent<Animator>();
        ASSERT_TRUE(anim) << name;
        EXPECT_EQ(anim->controllerName(), "character") << name;
        auto js = body.GetComponent<JoystickEvent>();
        ASSERT_TRUE(js) << name;
        EXPECT_TRUE(js->stick == stick->GetComponent<Joystick>()) << name << ": its stick is the HUD's joystick";
        auto ik = body.GetComponent<UseIK>();
        ASSERT_TRUE(ik) << name;
        EXPECT_TRUE(ik->m_LeftHPosition && ik->m_RightHPosition && ik->m_LookAtObject) << name;
        Ref<Transform> arrow = body.transform().Find("Arrow");
        ASSERT_TRUE(arrow) << name;
        EXPECT_TRUE(arrow->gameObject().GetComponent<Pointer>()) << name;
    };
    auto handCopies = [](const std::vector<Ref<GameObject>>& items, const std::string& who) {
        const std::vector<std::string> names = {"Bag", "Tab", "Phone", "FireExtinguisher", "bottle", "FoodTray"};
        ASSERT_EQ(items.size(), names.size()) << who;
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(items[i]) << who << " hand copy " << i;
            EXPECT_EQ(items[i]->name, names[i]) << who;
            EXPECT_FALSE(items[i]->activeSelf()) << who << ": " << names[i] << " starts hidden";
        }
    };

    Ref<GameObject> player = world.Find("/Player");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->tag(), "Player");
    EXPECT_EQ(player->layer(), 8);
    commonBody(*player);
    auto pc = player->GetComponent<PlayerController>();
    ASSERT_TRUE(pc);
    handCopies(pc->m_InHandItems, "Player");
    EXPECT_TRUE(pc->m_PickUpButton);
    EXPECT_TRUE(player->GetComponent<BikeRiderAnimation>());
    auto selfie = player->GetComponent<TakeSelfie>();
    ASSERT_TRUE(selfie);
    EXPECT_TRUE(selfie->Mobile == pc->m_InHandItems[2]) << "the selfie phone is her hand copy of the phone";
    EXPECT_TRUE(selfie->useMobileBtn && selfie->SelfieModeBtn && selfie->GalleryBtn && selfie->takeBtn &&
                selfie->cameraFrame && selfie->Gallery && selfie->makeSelfiePose);
    EXPECT_GE(selfie->Gallery->transform().childCount(), 5) << "picture, previous, next, close, notice";
    EXPECT_GE(player->GetComponentsInChildren<CameraRelated::Camget>().size(), 1u) << "her camera viewpoints";

    for (const char* name : npcs) {
        Ref<GameObject> npc = world.Find(std::string("/") + name);
        ASSERT_TRUE(npc) << name;
        EXPECT_EQ(npc->name, name);
        EXPECT_EQ(npc->tag(), "AI") << name;
        commonBody(*npc);
        EXPECT_FALSE(npc->GetComponent<JoystickEvent>()->enabled()) << name << " is not played";
        EXPECT_TRUE(npc->GetComponent<NavMeshAgent>()) << name;
        EXPECT_TRUE(npc->GetComponent<Hearth::AI::HumanAIMovement>()) << name;
        EXPECT_TRUE(npc->GetComponent<MiniMapMarker>()) << name;
        auto ai = npc->GetComponent<Hearth::AI::AIController>();
        ASSERT_TRUE(ai) << name;
        handCopies(ai->m_InHandItems, name);
    }

    // The character switching plays "Player" for both shop choices.
    auto switching = world.Find("/GameManager")->GetComponent<PlayerSwitching>();
    ASSERT_TRUE(switching);
    ASSERT_EQ(switching->Players.size(), 2u);
    for (const auto& p : switching->Players) EXPECT_TRUE(p == player.TryGet());
    EXPECT_EQ(switching->camSettings.size(), 2u);
    EXPECT_EQ(switching->CameraButton.size(), 2u);
}

TEST_F(WorldTest, VehiclesTrafficAndPickUpPointsAreWired) {
    Ref<GameObject> bike = world.Find("/Bike");
    ASSERT_TRUE(bike);
    EXPECT_EQ(bike->tag(), "PlayerCar") << "pick-up points serve the player's vehicle";
    auto ride = bike->GetComponent<TakeLeaveVehicle>();
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->vehicleType, TakeLeaveVehicle::VehicleType::BIKE);
    ASSERT_FALSE(ride->Tags.empty());
    EXPECT_EQ(ride->Tags[0], "Player");
    EXPECT_TRUE(ride->EnterCarButton && ride->ExitCarButton && ride->m_Enterance && ride->m_PassengerSeat &&
                ride->m_BikeCanvas && ride->m_CarCanvas);
    ASSERT_TRUE(bike->GetComponent<BikeController>());
    ASSERT_TRUE(bike->GetComponent<BoxCollider>());
    EXPECT_TRUE(bike->GetComponent<BoxCollider>()->isTrigger);
    ASSERT_GE(bike->transform().childCount(), 1);
    GameObject& frame = bike->transform().GetChild(0).gameObject();
    EXPECT_EQ(frame.name, "Frame") << "riders sit on child 0";
    // Boarding switches off the boarding volume and the rider's colliders: what trigger volumes see of a
    // ridden bike is its frame's solid body, tagged as the player's vehicle, on a body that reports them.
    ASSERT_TRUE(frame.GetComponent<BoxCollider>());
    EXPECT_FALSE(frame.GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(frame.tag(), "PlayerCar");
    ASSERT_TRUE(bike->GetComponent<Rigidbody>());
    EXPECT_TRUE(bike->GetComponent<Rigidbody>()->isKinematic);
    ASSERT_TRUE(bike->transform().Find("Arrow"));
    EXPECT_TRUE(bike->transform().Find("Arrow")->gameObject().GetComponent<Pointer>());

    Ref<GameObject> car = world.Find("/Car");
    ASSERT_TRUE(car);
    auto drive = car->GetComponent<TakeLeaveVehicle>();
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->vehicleType, TakeLeaveVehicle::VehicleType::CAR);
    EXPECT_TRUE(drive->EnterCarButton && drive->ExitCarButton && drive->m_CarCanvas);
    EXPECT_TRUE(car->GetComponent<Rigidbody>());
    ASSERT_TRUE(car->GetComponent<CarController>());
    EXPECT_FALSE(car->GetComponent<CarController>()->enabled()) << "nobody drives it yet";
    EXPECT_TRUE(car->transform().Find("Arrow"));
    ASSERT_TRUE(car->transform().Find("Body"));
    EXPECT_EQ(car->transform().Find("Body")->gameObject().tag(), "PlayerCar") << "seen while driven";

    // The shop's choice switches between the bike's models.
    auto choice = world.Find("/VehicleChoice")->GetComponent<Managers::InApp::inAppPurchaseController>();
    ASSERT_TRUE(choice);
    for (const auto* m : {&choice->FirstChoice, &choice->SecondChoice, &choice->ThirdChoice}) {
        ASSERT_TRUE(*m);
        EXPECT_EQ((*m)->transform().parent()->gameObject().name, "Models");
    }

    Ref<GameObject> traffic = world.Find("/TrafficCarsContainer");
    ASSERT_TRUE(traffic);
    int cars = 0, walkers = 0;
    for (int i = 0; i < traffic->transform().childCount(); ++i) {
        GameObject& o = traffic->transform().GetChild(i).gameObject();
        auto agent = o.GetComponent<TrafficAgent>();
        ASSERT_TRUE(agent) << o.name;
        ASSERT_TRUE(agent->path) << o.name;
        if (o.name.rfind("Pedestrian", 0) == 0) {
            ++walkers;
            EXPECT_FALSE(o.GetComponentsInChildren<AIDialog>().empty()) << o.name << " has a talk volume";
        } else {
            ++cars;
        }
    }
    EXPECT_GE(cars, 4);
    EXPECT_GE(walkers, 4);

    for (const char* point : {"/World/Street/PickUpPoints/MomPickUp", "/World/Street/PickUpPoints/TinaPickUp"}) {
        Ref<GameObject> o = world.Find(point);
        ASSERT_TRUE(o) << point;
        auto pick = o->GetComponent<TakePassenger>();
        ASSERT_TRUE(pick) << point;
        EXPECT_TRUE(pick->helpingMale && pick->endPosition && pick->startCanvas && pick->startText && pick->BlackPanel &&
                    pick->blackScreen && pick->particles)
            << point;
        EXPECT_FALSE(pick->endPosition->activeSelf()) << point << ": the destination shows once picked up";
    }
}

// Started as a level, the character switching hands the level manager the girl.
TEST_F(WorldTest, LevelOneStartsWithThePlayerPlayed) {
    engine::SettingsStore::Current().SetInt("Level", 0);
    world.Step(2);
    EXPECT_EQ(world.Get("/LevelManager", "Managers::LevelManager", "m_Player"), "/Player");
}

// The house's swinging doors, walked through as she walks: each opens for her with the bool of its side, and
// the room content and double checks they serve follow her. (The leaves have no colliders: the doors never
// shut anybody in.)
TEST_F(WorldTest, TheHouseDoorsSwingForHerAndSwitchTheRoomsTheyServe) {
    world.Step();
    Ref<GameObject> player = world.Find("/Player");
    ASSERT_TRUE(player);
    auto walkInto = [&](const std::string& path) {
        ASSERT_TRUE(PhysicsWorld::Of(world.engine()).Teleport(*player, At(path))) << path;
        world.Step(3);
    };
    auto door = [&](const std::string& name, const char* parameter) {
        Ref<GameObject> o = world.Find("/World/House/" + name);
        Animator* a = o ? o->GetComponent<Animator>().TryGet() : nullptr;
        return a && a->GetBool(parameter);
    };
    auto shown = [&](const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        return o && o->activeInHierarchy();
    };
    auto check = [&](const std::string& path) { return world.Find(path)->GetComponent<DoubleCheck>(); };
    for (const char* name : {"EntranceDoor", "KitchenDoor", "LoungeDoor"}) {
        Ref<GameObject> o = world.Find(std::string("/World/House/") + name);
        ASSERT_TRUE(o) << name;
        ASSERT_GE(o->transform().childCount(), 2u) << name;
        EXPECT_EQ(o->transform().GetChild(0).gameObject().name, "Inside") << name << ": the outside trigger's opposite";
        EXPECT_TRUE(o->transform().Find("Outside")) << name << ": the inside trigger's opposite";
    }

    // In by the front door: it opens outward, the hall's content comes on and its double check counts down ...
    walkInto("/World/House/EntranceDoor/Outside");
    EXPECT_TRUE(door("EntranceDoor", "openDoor"));
    EXPECT_TRUE(shown("/World/House/HallDecor"));
    EXPECT_TRUE(check("/World/House/HallDecor/DoubleCheck")->count);
    // ... until she walks on into the hall: the content stays.
    walkInto("/World/House/HallDecor/DoubleCheck");
    EXPECT_TRUE(check("/World/House/HallDecor/DoubleCheck")->PlayerEntered);
    world.Advance(11.0);
    EXPECT_TRUE(shown("/World/House/HallDecor"));
    EXPECT_FALSE(door("EntranceDoor", "openDoor"));

    // Into the kitchen by the hall door: its content comes on; she turns back, and 10 s later it goes off.
    walkInto("/World/House/KitchenDoor/Outside");
    EXPECT_TRUE(door("KitchenDoor", "openDoor"));
    EXPECT_TRUE(shown("/World/House/KitchenDecor"));
    EXPECT_TRUE(check("/World/House/KitchenDecor/DoubleCheck")->count);
    walkInto("/World/House/Hall");
    world.Advance(11.0);
    EXPECT_FALSE(shown("/World/House/KitchenDecor"));
    // Coming in from the lounge brings it back.
    walkInto("/World/House/KitchenCheck");
    EXPECT_TRUE(shown("/World/House/KitchenDecor"));

    // Out of the kitchen by the hall door: it opens inward, and 5 s later the kitchen's content goes off.
    walkInto("/World/House/KitchenDoor/Inside");
    EXPECT_TRUE(door("KitchenDoor", "inside"));
    EXPECT_FALSE(shown("/World/House/KitchenDoor/Outside"));
    walkInto("/World/House/Hall");
    world.Advance(5.5);
    EXPECT_FALSE(door("KitchenDoor", "inside"));
    EXPECT_TRUE(shown("/World/House/KitchenDoor/Outside"));
    EXPECT_FALSE(shown("/World/House/KitchenDecor"));

    // The lounge door from the hall opens for good; out of the lounge its content goes off behind her.
    walkInto("/World/House/LoungeDoor/Outside");
    EXPECT_TRUE(door("LoungeDoor", "openDoor"));
    walkInto("/World/House/Lounge/Centre");
    walkInto("/World/House/LoungeDoor/Inside");
    EXPECT_TRUE(door("LoungeDoor", "inside"));
    walkInto("/World/House/Hall");
    world.Advance(5.5);
    EXPECT_FALSE(shown("/World/House/LoungeDecor"));
    EXPECT_TRUE(door("LoungeDoor", "openDoor"));

    // Out by the front door: 5 s later the hall's content goes off.
    walkInto("/World/House/EntranceDoor/Inside");
    EXPECT_TRUE(door("EntranceDoor", "inside"));
    walkInto("/World/Street/HouseFront");
    world.Advance(5.5);
    EXPECT_FALSE(shown("/World/House/HallDecor"));
    EXPECT_EQ(world.ErrorCount(), 0);
}

// Level one's item behind the car's tailgate: reachable (its collider on) once she opens the tailgate;
// walking away hides the buttons and the item again, without a word in the error log.
TEST_F(WorldTest, TheCarsTailgateOpensForHerAndReachesTheLevelsStoredItem) {
    world.Step(2);
    Ref<GameObject> player = world.Find("/Player");
    ASSERT_TRUE(player);
    auto shown = [&](const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        return o && o->activeInHierarchy();
    };
    auto itemReachable = [&] {
        Ref<BoxCollider> box = world.Find("/LevelManager/L1Specifics/TailItem1")->GetComponent<BoxCollider>();
        return box && box->enabled();
    };
    EXPECT_FALSE(itemReachable());
    ASSERT_TRUE(PhysicsWorld::Of(world.engine()).Teleport(*player, At("/Car/Tailgate/TailgateStand")));
    world.Step(3);
    ASSERT_TRUE(shown("/Hud/OpenTailButton"));
    std::string why;
    ASSERT_TRUE(world.Press("/Hud/OpenTailButton", &why)) << why;
    world.Step(2);
    EXPECT_TRUE(shown("/Hud/CloseTailButton"));
    EXPECT_TRUE(itemReachable());
    // Closed, it stops watching: the item stays reachable while she stands there, and the open button comes
    // back only when she steps up to the tailgate again.
    ASSERT_TRUE(world.Press("/Hud/CloseTailButton", &why)) << why;
    world.Step(2);
    EXPECT_FALSE(shown("/Hud/CloseTailButton"));
    EXPECT_FALSE(shown("/Hud/OpenTailButton"));
    ASSERT_TRUE(PhysicsWorld::Of(world.engine()).Teleport(*player, At("/World/Street/HouseFront")));
    world.Step(3);
    EXPECT_FALSE(shown("/Hud/OpenTailButton"));
    EXPECT_FALSE(shown("/Hud/CloseTailButton"));
    EXPECT_FALSE(itemReachable());
    EXPECT_EQ(world.ErrorCount(), 0);
}

// The play scene's audio manager lives on across scene loads, once: a restart's copy gives way to the first.
TEST_F(WorldTest, ThePlaySceneKeepsOneAudioManagerAcrossARestart) {
    world.Step();
    const Ref<AudioManager> first = AudioManager::instance;
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->gameObject().activeInHierarchy());
    world.LoadContentScene("MainScene");
    world.Step(2);
    EXPECT_TRUE(AudioManager::instance == first.TryGet());
    int managers = 0;
    for (Scene* scene : world.engine().scenes().loadedScenes())
        scene->ForEachObject([&](GameObject& o) { managers += o.GetComponent<AudioManager>() ? 1 : 0; });
    EXPECT_EQ(managers, 1);
}
