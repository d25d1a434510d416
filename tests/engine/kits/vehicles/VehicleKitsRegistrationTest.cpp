/*
 * Loads one JSON scene holding the vehicle components and checks that their fields arrive with the
 * right values and types. The types are registered during static initialisation, so they are known
 * before the test builds its world. The test then looks the objects up by path, compares plain
 * fields and resolved references, and finally goes through the by-name field access that the
 * console uses.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/TypeRegistry.h"
#include "engine/kits/BikeCamera.h"
#include "engine/kits/BikeController.h"
#include "engine/kits/BikeRiderAnimation.h"
#include "engine/kits/CarController.h"
#include "engine/kits/TrafficAgent.h"
#include "engine/kits/TrafficPath.h"
#include "engine/kits/VehicleKitsRegistration.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The variable exists for its initialiser, which runs before main and hands the registration
// function to TestWorld. A call inside the test body would have to come before the world is built.
const bool registered = [] {
    TestWorld::AddTypes(&RegisterVehicleKitTypes);
    return true;
}();

// References are written as object paths. The bike's leftHandTarget names a grandchild listed
// after the component that uses it, so it can be resolved only once the children exist.
const char* kScene = R"({
  "objects": [
    { "name": "CarCanvas", "components": [ { "type": "Canvas" } ] },
    { "name": "Car", "components": [
        { "type": "BoxCollider" }, { "type": "Rigidbody" },
        { "type": "CarController", "fields": { "enabled": false, "rigidbody": "/Car", "controlsCanvas": "/CarCanvas",
                                               "maxSpeed": 80, "steerRate": 45 } } ] },
    { "name": "Bike", "components": [
        { "type": "BikeController", "fields": { "activeControl": true, "controlsCanvas": "/CarCanvas",
                                                "leftHandTarget": "/Bike/Frame/Grip", "maxSpeed": 30 } } ],
      "children": [ { "name": "Frame", "children": [ { "name": "Grip" } ] } ] },
    { "name": "Player", "components": [ { "type": "BikeRiderAnimation", "fields": { "ikActive": true, "ikWeight": 0.5 } } ] },
    { "name": "PlayerCamera", "components": [ { "type": "BikeCamera", "fields": { "enabled": false, "target": "/Bike", "distance": 6 } } ] },
    { "name": "Lane", "components": [ { "type": "TrafficPath", "fields": { "loop": false } } ],
      "children": [ { "name": "A" }, { "name": "B", "position": [0, 0, 10] } ] },
    { "name": "TrafficCarsContainer", "children": [
        { "name": "Taxi", "components": [ { "type": "TrafficAgent", "fields": {
            "path": "/Lane", "speed": 7, "sensorDistance": 6, "sensorTags": ["Player", "PlayerCar"], "startPoint": 1 } } ] } ] }
  ]
})";

TEST(VehicleKitsRegistration, EveryTypeLoadsItsFieldsFromASceneFile) {
    TestWorld world;
    // An assertion, because the lines below dereference what the load created.
    ASSERT_EQ(world.LoadSceneJson(nlohmann::json::parse(kScene)), std::vector<std::string>{});

    auto car = world.Find("/Car")->GetComponent<CarController>();
    EXPECT_FALSE(car->enabled());
    // The same path notation yields what the field's type asks for: a component here, a GameObject
    // for controlsCanvas and a Transform for leftHandTarget.
    EXPECT_TRUE(car->rigidbody == world.Find("/Car")->GetComponent<Rigidbody>().TryGet());
    EXPECT_TRUE(car->controlsCanvas == world.Find("/CarCanvas").TryGet());
    EXPECT_EQ(car->maxSpeed, 80.0f);
    EXPECT_EQ(car->steerRate, 45.0f);

    auto bike = world.Find("/Bike")->GetComponent<BikeController>();
    EXPECT_TRUE(bike->activeControl);
    EXPECT_TRUE(bike->leftHandTarget == &world.Find("/Bike/Frame/Grip")->transform());
    EXPECT_EQ(bike->maxSpeed, 30.0f);

    auto pose = world.Find("/Player")->GetComponent<BikeRiderAnimation>();
    EXPECT_TRUE(pose->ikActive);
    EXPECT_EQ(pose->ikWeight, 0.5f);

    auto camera = world.Find("/PlayerCamera")->GetComponent<BikeCamera>();
    EXPECT_FALSE(camera->enabled());
    EXPECT_EQ(camera->distance, 6.0f);

    EXPECT_FALSE(world.Find("/Lane")->GetComponent<TrafficPath>()->loop);
    auto taxi = world.Find("/TrafficCarsContainer/Taxi")->GetComponent<TrafficAgent>();
    EXPECT_EQ(taxi->speed, 7.0f);
    EXPECT_EQ(taxi->sensorTags, (std::vector<std::string>{"Player", "PlayerCar"}));
    // The start point is checked after a step has run the agent. Index 1 is B, 10 units off, and a
    // step at speed 7 covers about 0.12, so the agent cannot have reached it and moved on.
    world.Step();
    EXPECT_EQ(taxi->targetPoint(), 1);

    // The game reads and writes the speeds through the console's field paths too.
    EXPECT_TRUE(world.Set("/Bike", "BikeController", "speed", "-2.5"));
    // The text "-2.5" must come back through the accessor as a number with its sign kept: a
    // negative speed is accepted.
    EXPECT_EQ(bike->speed(), -2.5f);
    // A bool is read back as the text "0" or "1", not as a word.
    EXPECT_EQ(world.Get("/TrafficCarsContainer/Taxi", "TrafficAgent", "isStopped"), "0");
}

}  // namespace
