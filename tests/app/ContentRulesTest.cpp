// The game's content rules on small fixtures: a scene that keeps every rule passes cleanly, and each
// rule fails on a copy of it with one thing broken.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ContentRules.h"
#include "engine/Engine.h"
#include "engine/EngineSetup.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"
#include "game_flow/GameRegistration.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Each object always gets "components" and "children" arrays, even when empty, so At and the cases
// can index, push and erase without testing for them. Tag and layer are not set here; the few
// objects that need them get them afterwards.
json Obj(const std::string& name, json components = json::array(), json children = json::array()) {
    return {{"name", name}, {"components", std::move(components)}, {"children", std::move(children)}};
}
// The braces passed as fields follow nlohmann's rule: a list whose elements are all pairs starting
// with a string becomes an object, and other lists become arrays. So {{"pair", 0}} is the object
// {"pair": 0}, while the inner {"AI"} of a Tags field is an array of one string.
json Comp(const std::string& type, json fields = json::object()) { return {{"type", type}, {"fields", std::move(fields)}}; }

// A small play scene that keeps every rule: one playable girl, a bike, a door, a pick-up point, zones of
// several kinds in the level groups, a story trigger and the cast of the level behaviours.
json SoundScene() {
    // The two groups are built apart from the scene and copied into it at the end, so everything
    // done to them must come before the scene literal.
    json levels = Obj("Levels"), spawns = Obj("Spawns");
    // Level n lands at index n - 1, which is why the code below fills L4 through
    // levels["children"][3]. Each spawn group starts with the one child "Start" at index 0.
    for (int level = 1; level <= 10; ++level) {
        levels["children"].push_back(Obj("L" + std::to_string(level)));
        spawns["children"].push_back(Obj("S" + std::to_string(level), json::array(), json::array({Obj("Start")})));
    }
    // Builds one zone with its pick-up button and, unless the caller gave other Tags, the tag
    // "Player". The marker must stay second in the component list, because a map-marker case
    // removes it with erase(1).
    auto zone = [](const std::string& name, json fields, json children) {
        fields["pickup"] = "/Hud/PickUp";
        if (!fields.contains("Tags")) fields["Tags"] = json::array({"Player"});
        return Obj(name, json::array({Comp("PickItem", fields), Comp("MiniMapMarker")}), std::move(children));
    };
    // The reference stays valid because no further level is pushed into the group array after the
    // loop above; only the children of each level change.
    json& l1 = levels["children"][0];
    // NpcZone's item is called "Cup" like the copy in MissJean's hand, and its tag "AI" is the one
    // npc() gives the characters. NextA and NextB are here to be the targets of the "next" entry
    // in the behaviours.
    l1["children"] = json::array({
        zone("NpcZone", {{"AI", true}, {"Tags", {"AI"}}, {"item", "/Levels/L1/NpcZone/Cup"}},
             json::array({Obj("Anchor"), Obj("Cup")})),
        zone("NpcPlace", {{"AI", true}, {"Tags", {"AI"}}, {"jobtype", "PLACE_ITEM"}}, json::array({Obj("Anchor")})),
        zone("Placer", {{"jobtype", "PLACE_ITEM"}}, json::array({Obj("Anchor")})),
        Obj("NextA"), Obj("NextB"),
    });
    // Pair 0 is the one entry in the player's UseIK bodyTransform list, so the case that sets pair
    // to 1 points past its end. The item "Tab" has a namesake in the player's hand.
    levels["children"][1]["children"] = json::array({zone(
        "IKZone", {{"jobtype", "IK_PICKUP_ITEM"}, {"item", "/Levels/L2/IKZone/Tab"}, {"pair", 0}},
        json::array({Obj("Anchor"), Obj("Tab")}))});
    // FoodZone hands over to Table through nextState, so Table needs its own marker: the case that
    // removes it expects the problem on FoodZone, not on Table. Bag again matches a copy in the
    // player's hand.
    levels["children"][3]["children"] = json::array({
        zone("FoodZone", {{"item", "/Levels/L4/FoodZone/Bag"}, {"nextState", "/Levels/L4/Table"}},
             json::array({Obj("Anchor"), Obj("Bag")})),
        zone("Table", {{"jobtype", "PLACE_ITEM"}}, json::array({Obj("Anchor")})),
    });
    // Goal detects by layer and End by tag, so a changed layer on the bike is reported at Goal and
    // a misspelt m_Tag at End. End asks for a position and therefore carries the child "Spot"; a
    // case empties that child list.
    levels["children"][4]["children"] = json::array({
        Obj("Goal", json::array({Comp("Triggers::TransistionIntoState", {{"detectionBase", "LAYER"}})})),
        Obj("End", json::array({Comp("Triggers::TriggerLevelEnd", {{"m_Tag", "Player"}, {"RequirePosition", true}})}),
            json::array({Obj("Spot")})),
    });
    // The item's lower-case "bottle" is spelled exactly like the player's hand copy at
    // /Player/Hand/bottle.
    levels["children"][5]["children"] = json::array({zone(
        "BottleZone", {{"jobtype", "PLACE_ITEM"}, {"item", "/Levels/L6/BottleZone/bottle"}},
        json::array({Obj("Anchor"), Obj("bottle")}))});

    // The set-ups and story steps address group children up to 19 and spawn children up to 3.
    for (json& group : levels["children"])
        while (group["children"].size() < 20) group["children"].push_back(Obj("Spare" + std::to_string(group["children"].size())));
    // Start is already there, so the loop adds Spot1, Spot2 and Spot3, which gives indices 0 to 3.
    // There is no slack: the case that erases index 3 from S6 must already fail.
    for (json& group : spawns["children"])
        while (group["children"].size() < 4) group["children"].push_back(Obj("Spot" + std::to_string(group["children"].size())));

    // References are written as absolute paths of object names, so renaming or moving an object in
    // this fixture means changing every path that leads to it.
    json manager = {{"m_GameManager", "/GameManager"}, {"m_Joystick", "/Hud/Stick"}, {"m_PlayerCamera", "/Cam"}};
    // The field names are put together from the level number: level 3 gives m_l3Specifics =
    // "/Levels/L3" and m_l3PlayerPosition = "/Spawns/S3". Ten pairs match the ten groups built
    // above.
    for (int level = 1; level <= 10; ++level) {
        manager["m_l" + std::to_string(level) + "Specifics"] = "/Levels/L" + std::to_string(level);
        manager["m_l" + std::to_string(level) + "PlayerPosition"] = "/Spawns/S" + std::to_string(level);
    }
    // The sizes of the dialog lists matter. There are four lists, and the second holds four texts;
    // one case drops the fourth list and another the fourth text of the second list, and each
    // expects a non-empty problem. The cast members point at objects that the scene below must
    // hold under these very paths.
    manager["lbehaviours"] = {
        {"m_Bike", "/Bike"}, {"m_Friend", "/Tina"}, {"m_MissJean", "/MissJean"}, {"m_Tim", "/Cast/Tim"},
        {"m_MrPetter", "/Petter"}, {"m_MissRose", "/Rose"}, {"m_Timmy", "/Cast/Timmy"},
        {"m_Principal", "/Cast/Principal"}, {"m_Mother", "/Cast/Mother"}, {"m_Baby", "/Baby"},
        {"m_Son", "/Cast/Thomas"}, {"m_TalkPanel", "/Hud/Talk"}, {"m_TalkButton", "/Hud/TalkButton"},
        {"m_TrollyPlacer", "/Levels/L1/Placer"},
        {"next", json::array({{{"level", 1}, {"things", {"/Levels/L1/NextA", "/Levels/L1/NextB"}}}})},
        {"dialogs", json::array({{{"dialogs", {"Hello", "Hi"}}}, {{"dialogs", {"Mom?", "Yes", "Home", "Ok"}}},
                                 {{"dialogs", {"Tab?", "No"}}}, {{"dialogs", {"Dinner", "Coming"}}}})}};

    // The order of the components is relied on: TakeSelfie is at index 4, and the carries case
    // removes it with erase(4). New components belong at the end, or that index must move too. The
    // hand's L and R serve as the grips of the single UseIK entry, and Arrow carries the Pointer
    // that a child-name case hides by renaming its object.
    json player = Obj("Player",
                      json::array({Comp("Animator"), Comp("CapsuleCollider"), Comp("CharacterController"),
                                   Comp("BikeRiderAnimation"), Comp("TakeSelfie"),
                                   Comp("PlayerController", {{"m_PickUpButton", "/Hud/PickUp"},
                                                             {"m_InHandItems", {"/Player/Hand/Bag", "/Player/Hand/Tab", "/Player/Hand/bottle"}}}),
                                   Comp("JoystickEvent", {{"stick", "/Hud/Stick"}}),
                                   Comp("UseIK", {{"bodyTransform", json::array({{{"leftHand", "/Player/Hand/L"},
                                                                                   {"rightHand", "/Player/Hand/R"}}})}})}),
                      json::array({Obj("Hand", json::array(),
                                       json::array({Obj("Bag"), Obj("Tab"), Obj("bottle"), Obj("L"), Obj("R")})),
                                   Obj("Arrow", json::array({Comp("Pointer")}))}));
    // This tag is the one the zones, the door and the bike list in their Tags.
    player["tag"] = "Player";
    // The player's layer must stay different from the bike's 8: the layer case copies 8 onto the
    // player and expects the pick-up point to report it.
    player["layer"] = 10;

    // Tagging every character "AI" is what lets the zones of L1 that list "AI" find an object with
    // that tag. The case that changes NpcZone's Tags to "NPC" fails because nothing in the scene
    // bears it.
    auto npc = [](const std::string& name, json components = json::array(), json children = json::array()) {
        json o = Obj(name, std::move(components), std::move(children));
        o["tag"] = "AI";
        return o;
    };
    // Tina and Thomas show their hand copy 0; Tina, Rose and Petter are marked on the minimap.
    auto holder = [&](const std::string& name, const std::string& parent) {
        // The parent must end in a slash, as it is glued straight to the name: "/Cast/" with
        // "Thomas" gives "/Cast/Thomas/Hand/Bag". The marker sits at index 1, where the map-marker
        // case for Rose erases it. Thomas is built like Rose, so putting him in her place breaks
        // only the cast-name rule and not the marker or hand-copy ones.
        return npc(name,
                   json::array({Comp("Hearth::AI::AIController", {{"m_InHandItems", {parent + name + "/Hand/Bag"}}}),
                                Comp("MiniMapMarker"), Comp("Animator"), Comp("Hearth::AI::HumanAIMovement")}),
                   json::array({Obj("Hand", json::array(), json::array({Obj("Bag")}))}));
    };
    // The Arrow child needs its Pointer component as well as its name: one child-name case leaves
    // the object in place and only clears its components.
    json bike = Obj("Bike",
                    json::array({Comp("MiniMapMarker"), Comp("TakeLeaveVehicle", {{"vehicleType", "BIKE"}, {"EnterCarButton", "/Hud/On"},
                                                           {"ExitCarButton", "/Hud/Off"}, {"m_Enterance", "/Bike/Seat"},
                                                           {"m_BikeCanvas", "/Hud/BikeCanvas"}, {"Tags", {"Player"}}})}),
                    json::array({Obj("Arrow", json::array({Comp("Pointer")})), Obj("Seat")}));
    // The pick-up point looks for this tag; when a case changes it to "Untagged", the problem is
    // reported there and not on the bike.
    bike["tag"] = "PlayerCar";
    // Goal's layer detection depends on this value, so the case that sets it to 0 expects the
    // problem at /Levels/L5/Goal.
    bike["layer"] = 8;

    // Several lists here are tied by length or order. Players and camSettings have one entry each,
    // the five stars each carry an Image, and Inside comes before Outside under SimpleDoor because
    // the outside door looks at child 0 of its parent. The player, bike, levels and spawns are
    // copied in, so later edits to those variables would not reach the scene.
    json scene = {{"objects", json::array({
        Obj("GameManager", json::array({Comp("Managers::GameManagerMaster",
                                             {{"rateus", "/Rate"}, {"success", "/Hud/On"}, {"failSkip", "/Hud/On"},
                                              {"failed", "/Hud/On"}, {"pause", "/Hud/On"}, {"start", "/Hud/On"},
                                              {"report", "/Hud/On"}, {"joystick", "/Hud/Stick"},
                                              {"m_LevelManager", "/LevelManager"}, {"m_InsPanel", "/Hud/On"},
                                              {"m_UpButton", "/Hud/On"}, {"m_InstructionText", "/Hud/Message"},
                                              {"scoretext", "/Hud/Message"}}),
                                        Comp("PlayerSwitching", {{"joystick", "/Hud/Stick"}, {"cam", "/Cam"},
                                                                 {"levelManager", "/LevelManager"},
                                                                 {"Players", {"/Player"}},
                                                                 {"camSettings", json::array({json::object()})},
                                                                 {"CameraButton", {"/Hud/CamButton"}}})})),
        Obj("Hud", json::array(),
            json::array({Obj("Stick", json::array({Comp("Joystick")})), Obj("CamButton"),
                         Obj("PickUp", json::array({Comp("Button")})),
                         Obj("Talk", json::array(), json::array({Obj("Line", json::array({Comp("Text")}))})),
                         Obj("TalkButton"), Obj("On"),
                         Obj("Off"), Obj("BikeCanvas"), Obj("Message", json::array({Comp("Text")})),
                         Obj("Black", json::array({Comp("Image")}))})),
        Obj("Rate", json::array(),
            json::array({Obj("Stars", json::array({Comp("RateUsStarManager",
                                                        {{"stars", {"/Rate/Stars/S1", "/Rate/Stars/S2", "/Rate/Stars/S3",
                                                                    "/Rate/Stars/S4", "/Rate/Stars/S5"}},
                                                         {"buttonRateUs", "/Rate/RateUs"},
                                                         {"buttonWriteUs", "/Rate/WriteUs"}})}),
                             json::array({Obj("S1", json::array({Comp("Image")})), Obj("S2", json::array({Comp("Image")})),
                                          Obj("S3", json::array({Comp("Image")})), Obj("S4", json::array({Comp("Image")})),
                                          Obj("S5", json::array({Comp("Image")}))})),
                         Obj("RateUs"), Obj("WriteUs")})),
        Obj("Cam"), player, bike,
        Obj("Door", json::array({Comp("engine::Animator", {{"controller", "hingeddoor"}}),
                                 Comp("DoorSystem::DoorManager", {{"Tags", json::array({{{"Tag", "Player"}}})}})}),
            json::array({Obj("GoInSide"), Obj("GoOutSide"), Obj("MoveIn"), Obj("MoveOut"), Obj("Leaf")})),
        Obj("PickUpPoint", json::array({Comp("TakePassenger", {{"particles", "/PickUpPoint/Marker"},
                                                               {"helpingMale", "/Cast/Mother"},
                                                               {"endPosition", "/PickUpPoint/End"},
                                                               {"startCanvas", "/Hud/Message"},
                                                               {"startText", "/Hud/Message"},
                                                               {"BlackPanel", "/Hud/Black"},
                                                               {"blackScreen", "/Hud/Black"}})}),
            json::array({Obj("Marker"), Obj("End")})),
        npc("MissJean",
            json::array({Comp("Hearth::AI::AIController", {{"m_InHandItems", {"/MissJean/Hand/Cup"}}}), Comp("Animator"),
                         Comp("Hearth::AI::HumanAIMovement", {{"patrolPoints", json::array({{0, 0, 0}, {4, 0, 0}})}})}),
            json::array({Obj("Hand", json::array(), json::array({Obj("Cup")}))})),
        npc("Baby", json::array({Comp("Hearth::AI::AIController", {{"m_InHandItems", {"/Baby/Hand/bottle"}}}), Comp("UseIK"),
                                 Comp("Animator"), Comp("Hearth::AI::HumanAIMovement")}),
            json::array({Obj("Hand", json::array(),
                             json::array({Obj("bottle", json::array(), json::array({Obj("L"), Obj("R")}))}))})),
        holder("Tina", "/"), holder("Rose", "/"), holder("Petter", "/"),
        Obj("Cast", json::array(),
            json::array({npc("Tim"), npc("Timmy"), npc("Principal"), npc("Mother"), holder("Thomas", "/Cast/")})),
        Obj("SimpleDoor", json::array(),
            json::array({Obj("Inside", json::array({Comp("DoorOpenInsideSimple")})),
                         Obj("Outside", json::array({Comp("DoorOpenOutside", {{"Tags", {"Player"}}})}))})),
        Obj("LevelManager", json::array({Comp("Managers::LevelManager", manager)})),
        levels, spawns,
    })}};
    return scene;
}

// The object at a path of names below the scene's roots.
json& At(json& scene, const std::vector<std::string>& path) {
    // Walks down one level per name, with list pointing at the children to search next. The path
    // must hold at least one name, since found is still null before the first step. The returned
    // reference points into the scene and is lost when an array holding the object is resized or
    // replaced.
    json* list = &scene["objects"];
    json* found = nullptr;
    for (const std::string& name : path) {
        // Reset at each level, so a name missing further down throws instead of returning its
        // parent.
        found = nullptr;
        // The search does not stop at a hit, so among siblings of the same name the last one is
        // returned.
        for (json& o : *list)
            if (o["name"] == name) found = &o;
        // A case that names an object the fixture no longer has stops with this message rather
        // than quietly breaking nothing.
        if (!found) throw std::runtime_error("no fixture object " + name);
        list = &(*found)["children"];
    }
    return *found;
}

// Returns the fields of the first component of that type, by reference, so a case can assign to
// them in place. Only the component type is checked: assigning to a misspelt field name simply
// adds a new key.
json& Fields(json& object, const std::string& type) {
    for (json& c : object["components"])
        if (c["type"] == type) return c["fields"];
    throw std::runtime_error("no fixture component " + type);
}

// GoogleTest makes a new fixture object for each test, so the registry is filled afresh and the
// content directory rebuilt every time.
class ContentRules : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes first because the checks, the scene loader and the rule-table test
        // all look types up in this registry.
        engine::RegisterAllEngineTypes(registry);
        RegisterGameTypes(registry);
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("content_rules_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, so no stale scene is
        // read.
        fs::remove_all(dir);
        // Creates the root as well as "scenes". An ofstream does not create directories, so this
        // must come before the first file is written.
        fs::create_directories(dir / "scenes");
        // The scene name must match the Level.json that Check writes. The stream is a temporary,
        // so the file is flushed and closed by the end of the statement.
        std::ofstream(dir / "build.json") << R"({ "scenes": [ { "name": "Level", "index": 0 } ] })";
        // The door's controller: its open state turns the child "Leaf".
        fs::create_directories(dir / "animators");
        // The file name matches the "controller" value on the fixture's Door, and the clip's
        // target is found by name: the case that renames Leaf to "Hinge" expects a problem on that
        // controller field.
        std::ofstream(dir / "animators" / "hingeddoor.json") << R"({"layers": [{"name": "Base", "states": [
            {"name": "Shut", "length": 1, "loop": true},
            {"name": "Open", "length": 1, "clip": {"target": "Leaf", "rotation": [0, 90, 0]}}]}]})";
    }
    // Also runs after a failed ASSERT in the test body, so the directory is removed either way.
    void TearDown() override { fs::remove_all(dir); }

    // Writes the scene over the previous one and runs the checks on the whole directory. Each
    // problem comes back as one line of text, and an empty list means that no rule was broken.
    std::vector<std::string> Check(const json& scene) {
        // Truncating matters because the cases reuse one file: a shorter scene must not keep the
        // tail of a longer one. The temporary stream closes at the semicolon, before the check
        // reads the file.
        std::ofstream(dir / "scenes" / "Level.json", std::ios::trunc) << scene.dump(1);
        return app::CheckGameContent(dir.string(), registry, nullptr, false);
    }
    // The problem lines start with this path, so it has to be built from the same dir string that
    // Check passes on.
    std::string File() const { return (dir / "scenes" / "Level.json").string(); }

    engine::TypeRegistry registry;
    fs::path dir;
};

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The other cases lean on this result: if the unbroken scene already gave a problem, that problem
// would turn up in each case beside the expected one. Comparing with an empty vector makes a
// failure print the lines.
TEST_F(ContentRules, TheSoundFixtureKeepsEveryRule) { EXPECT_EQ(Check(SoundScene()), std::vector<std::string>{}); }

// Each case breaks one thing; every problem it gives must come from the named rule, and one of them must
// name the expected object, component and field.
TEST_F(ContentRules, EachRuleFailsOnTheFixtureWithItsFaultAndNamesFileObjectFieldAndRule) {
    struct Case {
        // The rule as it appears in a problem line, between ": " and ": ".
        std::string rule;
        // Edits in place a scene made for this case alone, so it need not undo anything.
        std::function<void(json&)> breakIt;
        std::string where;  // "PATH [COMPONENT].FIELD" of the expected problem
    };
    // Each change should upset one rule only, because a problem from another rule fails the case
    // too. The place that reports is often not the place that was changed: emptying S7 is reported
    // on the LevelManager field that points to it.
    const std::vector<Case> cases = {
        {"reference-set", [](json& s) { Fields(At(s, {"PickUpPoint"}), "TakePassenger")["helpingMale"] = nullptr; },
         "/PickUpPoint [TakePassenger].helpingMale"},
        {"reference-set", [](json& s) { Fields(At(s, {"Player"}), "JoystickEvent")["stick"] = nullptr; },
         "/Player [JoystickEvent].stick"},
        {"reference-set",
         [](json& s) { Fields(At(s, {"LevelManager"}), "Managers::LevelManager")["lbehaviours"]["m_Tim"] = nullptr; },
         "/LevelManager [Managers::LevelManager].lbehaviours.m_Tim"},
        {"reference-set", [](json& s) { Fields(At(s, {"LevelManager"}), "Managers::LevelManager")["m_l3Specifics"] = nullptr; },
         "/LevelManager [Managers::LevelManager].m_l3Specifics"},
        {"child-index", [](json& s) { At(s, {"Spawns", "S7"})["children"] = json::array(); },
         "/LevelManager [Managers::LevelManager].m_l7PlayerPosition"},
        {"reference-set", [](json& s) { Fields(At(s, {"Levels", "L4", "FoodZone"}), "PickItem")["pickup"] = nullptr; },
         "/Levels/L4/FoodZone [PickItem].pickup"},
        {"reference-set", [](json& s) { Fields(At(s, {"Levels", "L4", "FoodZone"}), "PickItem")["item"] = nullptr; },
         "/Levels/L4/FoodZone [PickItem].item"},
        {"reference-set", [](json& s) { Fields(At(s, {"Bike"}), "TakeLeaveVehicle")["m_Enterance"] = nullptr; },
         "/Bike [TakeLeaveVehicle].m_Enterance"},
        {"hand-copy",
         [](json& s) {  // the world's tray is "Food", her hand copy "Bag"
             // The object is renamed and the item path follows it, so the reference still resolves
             // and only the mismatch with the hand copy's name is left.
             At(s, {"Levels", "L4", "FoodZone", "Bag"})["name"] = "Food";
             Fields(At(s, {"Levels", "L4", "FoodZone"}), "PickItem")["item"] = "/Levels/L4/FoodZone/Food";
         },
         "/Levels/L4/FoodZone [PickItem].item"},
        {"hand-copy",
         [](json& s) {
             // The same for a character's zone: "Mug" exists in the world, but the hand that
             // should show it has only "Cup".
             At(s, {"Levels", "L1", "NpcZone", "Cup"})["name"] = "Mug";
             Fields(At(s, {"Levels", "L1", "NpcZone"}), "PickItem")["item"] = "/Levels/L1/NpcZone/Mug";
         },
         "/Levels/L1/NpcZone [PickItem].item"},
        {"child-name", [](json& s) { At(s, {"Player", "Arrow"})["name"] = "Pointer"; },
         "/GameManager [PlayerSwitching].Players"},
        {"child-name", [](json& s) { At(s, {"Bike", "Arrow"})["components"] = json::array(); },
         "/Bike [TakeLeaveVehicle].\"Arrow\""},
        {"child-name", [](json& s) { At(s, {"Door", "MoveIn"})["name"] = "Movein"; },
         "/Door [DoorSystem::DoorManager].\"GoInSide\", \"GoOutSide\", \"MoveIn\", \"MoveOut\""},
        {"child-name", [](json& s) { At(s, {"Door", "Leaf"})["name"] = "Hinge"; }, "/Door [engine::Animator].controller"},
        {"child-index", [](json& s) { At(s, {"Levels", "L4", "Table"})["children"] = json::array(); },
         "/Levels/L4/Table [PickItem].jobtype"},
        {"child-index", [](json& s) { At(s, {"Levels", "L5", "End"})["children"] = json::array(); },
         "/Levels/L5/End [Triggers::TriggerLevelEnd].RequirePosition"},
        {"ik-grips", [](json& s) { Fields(At(s, {"Levels", "L2", "IKZone"}), "PickItem")["pair"] = 1; },
         "/Levels/L2/IKZone [PickItem].pair"},
        {"ik-grips", [](json& s) { At(s, {"Baby", "Hand", "bottle"})["children"] = json::array({Obj("L")}); },
         "/LevelManager [Managers::LevelManager].lbehaviours.m_Baby"},
        {"non-empty", [](json& s) { Fields(At(s, {"MissJean"}), "Hearth::AI::HumanAIMovement")["patrolPoints"] = json::array(); },
         "/MissJean [Hearth::AI::HumanAIMovement].patrolPoints"},
        {"non-empty",
         [](json& s) {
             // Tim has no components in the sound scene. Tina carries the same movement component
             // without the flag or any points and passes, so it is isPetrolling that makes the
             // route required here.
             At(s, {"Cast", "Tim"})["components"] =
                 json::array({Comp("Hearth::AI::HumanAIMovement", {{"isPetrolling", true}})});
         },
         "/Cast/Tim [Hearth::AI::HumanAIMovement].patrolPoints"},
        {"non-empty", [](json& s) { At(s, {"Cast", "Tim"})["components"] = json::array({Comp("Hearth::AI::PatrolRoute")}); },
         "/Cast/Tim [Hearth::AI::PatrolRoute].patrolPoints"},
        {"non-empty", [](json& s) { Fields(At(s, {"GameManager"}), "PlayerSwitching")["Players"] = json::array(); },
         "/GameManager [PlayerSwitching].Players"},
        {"non-empty", [](json& s) { Fields(At(s, {"Levels", "L4", "Table"}), "PickItem")["Tags"] = json::array(); },
         "/Levels/L4/Table [PickItem].Tags"},
        {"non-empty",
         [](json& s) { Fields(At(s, {"LevelManager"}), "Managers::LevelManager")["lbehaviours"]["next"] = json::array(); },
         "/LevelManager [Managers::LevelManager].lbehaviours.next"},
        {"same-length", [](json& s) { Fields(At(s, {"GameManager"}), "PlayerSwitching")["camSettings"] = json::array(); },
         "/GameManager [PlayerSwitching].camSettings"},
        {"distinct-entries", [](json& s) { Fields(At(s, {"Levels", "L4", "Table"}), "PickItem")["Tags"] = {"Player", "Player"}; },
         "/Levels/L4/Table [PickItem].Tags"},
        {"distinct-entries",
         [](json& s) {
             // The door's tags are objects with a "Tag" key rather than plain strings, so
             // duplicates have to be found by that inner value.
             Fields(At(s, {"Door"}), "DoorSystem::DoorManager")["Tags"] = json::array({{{"Tag", "Player"}}, {{"Tag", "Player"}}});
         },
         "/Door [DoorSystem::DoorManager].Tags"},
        {"layer", [](json& s) { At(s, {"Player"})["layer"] = 8; }, "/PickUpPoint [TakePassenger].kOnFootLayer"},
        {"layer", [](json& s) { At(s, {"Bike"})["layer"] = 0; }, "/Levels/L5/Goal [Triggers::TransistionIntoState].detectionBase"},
        {"tag", [](json& s) { Fields(At(s, {"Levels", "L5", "End"}), "Triggers::TriggerLevelEnd")["m_Tag"] = "Plyer"; },
         "/Levels/L5/End [Triggers::TriggerLevelEnd].m_Tag"},
        {"tag", [](json& s) { At(s, {"Bike"})["tag"] = "Untagged"; }, "/PickUpPoint [TakePassenger].\"PlayerCar\""},
        {"tag", [](json& s) { Fields(At(s, {"Levels", "L1", "NpcZone"}), "PickItem")["Tags"] = {"NPC"}; },
         "/Levels/L1/NpcZone [PickItem].Tags"},
        {"tag", [](json& s) { Fields(At(s, {"Bike"}), "TakeLeaveVehicle")["Tags"] = {"PlayerCar"}; },
         "/Bike [TakeLeaveVehicle].Tags"},
        {"child-index",
         [](json& s) {
             // Erasing from index 10 to the end leaves indices 0 to 9 of the 20 children. IKZone
             // is at index 0 and stays, so its own rules still hold and only the group's size is
             // at fault.
             json& kids = At(s, {"Levels", "L2"})["children"];
             kids.erase(kids.begin() + 10, kids.end());
         },
         "/LevelManager [Managers::LevelManager].m_l2Specifics"},
        {"child-index", [](json& s) { At(s, {"Spawns", "S6"})["children"].erase(3); },
         "/LevelManager [Managers::LevelManager].m_l6PlayerPosition"},
        {"child-index", [](json& s) { At(s, {"Hud", "Talk", "Line"})["components"] = json::array(); },
         "/LevelManager [Managers::LevelManager].lbehaviours.m_TalkPanel"},
        {"child-name", [](json& s) { At(s, {"SimpleDoor", "Outside"})["name"] = "Out"; },
         "/SimpleDoor/Inside [DoorOpenInsideSimple].\"Outside\""},
        {"child-index",
         [](json& s) {
             // Swapping keeps both names under the parent, so the inside door still finds
             // "Outside"; only the lookup by position goes wrong.
             json& kids = At(s, {"SimpleDoor"})["children"];
             std::swap(kids[0], kids[1]);
         },
         "/SimpleDoor/Outside [DoorOpenOutside].child 0 of the parent"},
        {"hand-copy",
         [](json& s) { Fields(At(s, {"Tina"}), "Hearth::AI::AIController")["m_InHandItems"] = json::array(); },
         "/LevelManager [Managers::LevelManager].lbehaviours.m_Friend"},
        {"map-marker", [](json& s) { At(s, {"Rose"})["components"].erase(1); },
         "/LevelManager [Managers::LevelManager].lbehaviours.m_MissRose"},
        {"map-marker", [](json& s) { At(s, {"Levels", "L4", "Table"})["components"].erase(1); },
         "/Levels/L4/FoodZone [PickItem].nextState"},
        {"non-empty",
         [](json& s) { Fields(At(s, {"LevelManager"}), "Managers::LevelManager")["lbehaviours"]["dialogs"].erase(3); },
         "/LevelManager [Managers::LevelManager].lbehaviours.dialogs"},
        {"non-empty",
         [](json& s) {
             // The second list shrinks from four texts to three. It is not empty, yet it is still
             // reported under the non-empty rule, and the list's index 1 becomes part of the field
             // path.
             Fields(At(s, {"LevelManager"}), "Managers::LevelManager")["lbehaviours"]["dialogs"][1]["dialogs"].erase(3);
         },
         "/LevelManager [Managers::LevelManager].lbehaviours.dialogs.1.dialogs"},
        {"reference-set", [](json& s) { Fields(At(s, {"GameManager"}), "Managers::GameManagerMaster")["failSkip"] = nullptr; },
         "/GameManager [Managers::GameManagerMaster].failSkip"},
        {"carries", [](json& s) { At(s, {"Rate", "Stars"})["components"] = json::array(); },
         "/GameManager [Managers::GameManagerMaster].rateus"},
        {"reference-set", [](json& s) { Fields(At(s, {"Rate", "Stars"}), "RateUsStarManager")["buttonWriteUs"] = nullptr; },
         "/Rate/Stars [RateUsStarManager].buttonWriteUs"},
        {"same-length", [](json& s) { Fields(At(s, {"Rate", "Stars"}), "RateUsStarManager")["stars"].erase(4); },
         "/Rate/Stars [RateUsStarManager].stars"},
        {"same-length", [](json& s) { At(s, {"Rate", "Stars", "S2"})["components"] = json::array(); },
         "/Rate/Stars [RateUsStarManager].stars.1"},
        {"carries", [](json& s) { At(s, {"Player"})["components"].erase(4); },
         "/GameManager [PlayerSwitching].Players"},
        {"carries", [](json& s) { At(s, {"Baby"})["components"].erase(2); }, "/Baby [Hearth::AI::AIController].(its object)"},
        {"non-empty",
         [](json& s) { At(s, {"Cam"})["components"] = json::array({Comp("Managers::SoundManager")}); },
         "/Cam [Managers::SoundManager].clips"},
        {"same-length",
         [](json& s) {
             // Two bikes stand against one entry in Players, and the problem is expected on
             // Players, not on the component added here. Both bike paths lead to existing objects,
             // so no reference is left unset.
             At(s, {"Cam"})["components"] = json::array({Comp("gameplay", {{"bikes", {"/Bike", "/Cast/Tim"}}})});
         },
         "/GameManager [PlayerSwitching].Players"},
        {"cast-name",
         [](json& s) { Fields(At(s, {"LevelManager"}), "Managers::LevelManager")["lbehaviours"]["m_MissRose"] = "/Cast/Thomas"; },
         "/LevelManager [Managers::LevelManager].lbehaviours.m_MissRose"},
    };
    // All the cases share one directory and one Level.json, so they must run one after another.
    for (const Case& c : cases) {
        json scene = SoundScene();
        c.breakIt(scene);
        const std::vector<std::string> problems = Check(scene);
        // Stops the whole test, as the steps below have nothing to look at without a problem. The
        // later checks use EXPECT, so a mismatch there still lets the remaining cases run.
        ASSERT_FALSE(problems.empty()) << c.rule << " at " << c.where << ": no problem";
        // Looks at every problem, not just the expected one, so a change that trips a second rule
        // shows up as a failure.
        for (const std::string& p : problems)
            EXPECT_NE(p.find(": " + c.rule + ": "), std::string::npos) << c.rule << " at " << c.where << ":\n" << Lines(problems);
        // Cuts at the first space, so object names in "where" must not contain one. "/Bike
        // [TakeLeaveVehicle].m_Enterance" gives the path "/Bike".
        const std::string path = c.where.substr(0, c.where.find(' '));
        // Keeps the "]." in front, as in "].m_Enterance", so the text must begin right after the
        // bracket and cannot match just the end of a longer field path.
        const std::string field = c.where.substr(c.where.find("]."));
        bool named = false;
        // One matching line is enough. The rfind with position 0 is a starts-with test, and the "
        // [" after the path keeps "/Rate/Stars" from matching a child such as "/Rate/Stars/S2".
        for (const std::string& p : problems)
            named = named || (p.rfind(File() + ": " + path + " [", 0) == 0 && p.find(field + ": " + c.rule + ": ") != std::string::npos);
        EXPECT_TRUE(named) << c.rule << ": no problem names " << File() << ": " << c.where << "\n" << Lines(problems);
    }
}

// Every row of the table names its component, field and reason, and the component is a registered type;
// a plain reference row names a reference field that type really has (a typo would check nothing).
TEST_F(ContentRules, EveryRowNamesARegisteredComponentAFieldAndAReason) {
    // Declared before the scene that refers to it, so it is destroyed after the scene.
    engine::Engine engine;
    engine::Scene scene(engine, "Rows", -1);
    for (const app::ContentRule& rule : app::ContentRules()) {
        EXPECT_FALSE(rule.name.empty());
        EXPECT_FALSE(rule.field.empty()) << rule.name;
        EXPECT_FALSE(rule.reason.empty()) << rule.name << " " << rule.field;
        // Rows name their component as text, so a renamed type is noticed only through this
        // lookup.
        const engine::TypeInfo* type = registry.Find(rule.component);
        // An ASSERT, because the type is dereferenced below.
        ASSERT_NE(type, nullptr) << rule.name << ": " << rule.component;
        // For rows with other checks the field may be a description, such as "child 0 of the
        // parent" or a quoted child name, which no type could supply a value for.
        if (rule.check != &app::RequireReference) continue;
        ASSERT_TRUE(type->create) << rule.component;
        // Each row gets an object of its own, so components created for earlier rows cannot affect
        // this one.
        engine::GameObject& object = scene.CreateObject(std::string(rule.component));
        // Creates a real component and reads the field back by name, which proves that the field
        // exists under exactly that spelling.
        const auto text = registry.GetText(type->create(object), *type, rule.field);
        ASSERT_TRUE(text) << rule.component << "." << rule.field << ": " << text.error;
        // A newly created component has nothing assigned, so a reference reads as "none". A field
        // of another kind, such as a number, gives other text and fails here.
        EXPECT_EQ(*text, "none") << rule.component << "." << rule.field << " is not an unset reference";
    }
    scene.Unload();
}

TEST_F(ContentRules, TypesWithoutAShippedPlaceNeedAReasonAndReasonsMustStillHold) {
    engine::Engine engine;
    engine::Scene scene(engine, "Menu", -1);
    // Reads from the directory made in SetUp, so Menu.json only has to be written before LoadScene
    // is called.
    engine::SceneLoader loader(dir.string(), registry);
    // Pointer is placed twice, at /A/B and at /C, to show which place is kept; Shovel is placed
    // once, and no other component appears.
    std::ofstream(dir / "scenes" / "Menu.json")
        << R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "components": [ { "type": "Pointer" } ] } ] },
                             { "name": "C", "components": [ { "type": "Pointer" }, { "type": "Shovel" } ] } ] })";
    ASSERT_TRUE(loader.LoadScene(scene, "Menu").ok());
    app::TypePlaces places;
    // Records where each type in the loaded scene sits, as the scene name, a colon and the object
    // path. It has to run while the scene is still loaded.
    places.Note(scene, "Menu", registry);
    EXPECT_EQ(places.PlaceOf("Pointer"), "Menu:/A/B");  // the first object in the tree wins
    EXPECT_EQ(places.PlaceOf("Shovel"), "Menu:/C");
    // An empty string is the answer for a type that was not seen in any noted scene.
    EXPECT_EQ(places.PlaceOf("TakePassenger"), "");

    // One entry for each outcome: an unplaced type with a reason is accepted, a placed type with a
    // reason is outdated, and a name that is not registered is an error.
    const std::map<std::string, std::string, std::less<>> reasons = {
        {"TakePassenger", "waits for the street"}, {"Shovel", "no snow yet"}, {"NoSuchType", "gone"}};
    const std::vector<std::string> problems = places.Problems(registry, reasons);
    // Compares whole lines. The small Menu scene leaves other registered types without a place, so
    // the test looks for particular lines instead of comparing the full list.
    auto has = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p == text; });
    };
    // An absent line would also pass if the message were reworded; the next check expects the same
    // wording for TailOptions and so keeps this one meaningful.
    EXPECT_FALSE(has("[TakePassenger]: type-placed: no shipped scene places it, and no reason is listed why"));
    EXPECT_TRUE(has("[TailOptions]: type-placed: no shipped scene places it, and no reason is listed why"));
    // The message names the place that was found, so the outdated reason can be traced to the
    // object.
    EXPECT_TRUE(has("[Shovel]: type-placed: a reason is listed why it is not placed, and Menu:/C places it"));
    EXPECT_TRUE(has("[NoSuchType]: type-placed: a reason is listed for a type that is not registered"));
    // Being placed is enough; Pointer has no entry among the reasons and needs none.
    EXPECT_FALSE(has("[Pointer]: type-placed: no shipped scene places it, and no reason is listed why"));

    const std::vector<std::string> lines = places.Lines(registry, reasons);
    // One line per registered type, placed or not, so the reason listed for NoSuchType must not
    // add a line.
    EXPECT_EQ(lines.size(), registry.TypeNames().size());
    // Type and place are separated by two spaces, and the comparison is exact.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Pointer  Menu:/A/B"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TakePassenger  none: waits for the street"), lines.end());
    // A type with neither a place nor a reason is still listed, so the gap can be seen in the
    // listing as well as among the problems.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TailOptions  none: no reason given"), lines.end());
    scene.Unload();
}

}  // namespace
