/*
 * Checks how choosing a character hands over the stick, follow camera, minimap, buttons and
 * CharacterUtil's player. gameplay::count, a global, holds the shop's choice, which getPlayer
 * reads in preference to its argument; tests set it before the call and put it back to 0.
 * PlayerSwitching also keeps a current number, which handlers such as getMom can move away from
 * that choice, and the action buttons follow the number. The viewpoint tests build on the same
 * fixture: getPlayer first, then SetUpNewPlayer gives that character's viewpoints to the camera.
 * The last test builds similar wiring from scene JSON and presses real buttons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/Camget.h"
#include "characters/CharactersRegistration.h"
#include "characters/JoystickEvent.h"
#include "characters/MovieMakerWithPlayerSwtiching.h"
#include "characters/PlayerController.h"
#include "characters/PlayerSwitching.h"
#include "effects/RotateAroundObject.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapController.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "front_end/gameplay.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/PlayScene.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleCamera.h"
#include "vehicles/VehiclesRegistration.h"

using namespace engine;
using CameraRelated::Camget;
using CameraRelated::MovieMakerWithPlayerSwtiching;
using CameraRelated::VehicleCamera;
using testing_support::TestWorld;

namespace {

// Plain pointers into objects the test world owns, gathered so a test can name a person by index.
// Copying one copies only the pointers.
struct Character {
    GameObject* object = nullptr;
    Animator* anim = nullptr;
    JoystickEvent* walker = nullptr;
    PlayerController* controller = nullptr;
    GameObject* pickUpButton = nullptr;
};

// The play scene with three playable characters, the follow camera on the player camera and the
// character switch on the game manager's object.
struct PlayerSwitchingTest : ::testing::Test {
    // Members are built in the order they are declared, and the later ones need the earlier: play
    // fills the world, then the camera object is looked up in it, then components are added to
    // what was found. Moving world or play down would leave the references below without their
    // objects.
    TestWorld world;
    game_flow_test::PlayScene play{world};
    GameObject& cameraObject = *world.Find("/PlayerCamera");
    VehicleCamera& follow = cameraObject.AddComponent<VehicleCamera>();
    PlayerSwitching& switching = play.gm->gameObject().AddComponent<PlayerSwitching>();
    Joystick& stick = *play.joystick->GetComponent<Joystick>();
    MiniMapController& minimap = world.CreateWith<MiniMapController>("MiniMap");
    Button* runButton = nullptr;
    std::vector<Character> cast;
    std::vector<GameObject*> cameraButtons;

    void SetUp() override {
        game_flow_test::ResetLevelState();
        // The choice is global and outlives the world, so it is cleared before and after each
        // test; a leftover 2 would otherwise change who is played in the next one.
        gameplay::count = 0;
        auto& run = world.Create("RunButton");
        run.AddComponent<Image>();
        runButton = &run.AddComponent<Button>();
        switching.runbtn = runButton;
        switching.runslow = "runslow";
        switching.runfast = "runfast";
        switching.joystick = &stick;
        switching.cam = &cameraObject;
        switching.levelManager = play.lm;
        switching.minimap = &minimap;
        for (int i = 0; i < 3; ++i) {
            Character c;
            c.object = &world.Create("Person" + std::to_string(i));
            c.anim = &c.object->AddComponent<Animator>();
            c.anim->SetController("character");
            c.walker = &c.object->AddComponent<JoystickEvent>();
            c.walker->stick = &stick;
            c.controller = &c.object->AddComponent<PlayerController>();
            c.pickUpButton = &world.Create("PickUp" + std::to_string(i));
            c.controller->m_PickUpButton = c.pickUpButton;
            cast.push_back(c);
            switching.Players.emplace_back(c.object);
            // Every entry differs in all three values, so settings taken from the wrong index show
            // up. Person 2, for instance, gets height 3, distance 6 and angle 14.
            switching.camSettings.push_back({1.0f + i, 4.0f + i, 12.0f + i});
            auto& button = world.Create("CameraButton" + std::to_string(i));
            // Starts hidden, so a button found active later was shown by the switch or by the test
            // itself.
            button.SetActive(false);
            cameraButtons.push_back(&button);
            switching.CameraButton.emplace_back(&button);
        }
        world.Step();
    }
    void TearDown() override { gameplay::count = 0; }

    // Counts over the whole cast, not over Players, so a character missing from the switch's list
    // is counted too.
    int EnabledWalkers() const {
        int n = 0;
        for (const Character& c : cast) n += c.walker->enabled() ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(PlayerSwitchingTest, TheShopsChoiceIsPlayedWhateverIndexTheLevelPasses) {
    // getPlayer is passed 0 each time, so choices 1 and 2 prove that the shop's choice wins over
    // the argument. Going 1, 0, 2 on one fixture also means each later round must take the stick
    // away from the character of the round before.
    for (int k : {1, 0, 2}) {
        gameplay::count = k;
        // Set beforehand so that the check further down proves getPlayer clears it, rather than
        // finding a value that was never true.
        cast[static_cast<size_t>(k)].anim->SetBool("run", true);
        cameraButtons[0]->SetActive(true);  // a button shown earlier stays shown
        switching.getPlayer(0);
        const Character& played = cast[static_cast<size_t>(k)];
        const std::string what = "shop index " + std::to_string(k);
        EXPECT_EQ(switching.currentNumber(), k) << what;
        EXPECT_TRUE(switching.getCurrentPlayer() == played.object) << what;
        EXPECT_TRUE(played.walker->enabled()) << what;
        // Together with the check above, a count of one means that the enabled walker is the
        // played one and nobody else's.
        EXPECT_EQ(EnabledWalkers(), 1) << what << ": only the played character takes the stick";
        EXPECT_TRUE(stick.xAxisTransform == &played.object->transform()) << what;
        EXPECT_TRUE(stick.yAxisTransform == &played.object->transform()) << what;
        EXPECT_FLOAT_EQ(stick.speed.y, 3.0f) << what;
        EXPECT_FALSE(played.anim->GetBool("run")) << what;
        EXPECT_TRUE(follow.target == &played.object->transform()) << what;
        // The three values come from the entry at the same index as the player: for k = 2 they are
        // 3, 6 and 14.
        EXPECT_FLOAT_EQ(follow.height, 1.0f + k) << what;
        EXPECT_FLOAT_EQ(follow.distance, 4.0f + k) << what;
        EXPECT_FLOAT_EQ(follow.Angle, 12.0f + k) << what;
        EXPECT_TRUE(minimap.playerTransform == &played.object->transform()) << what;
        EXPECT_TRUE(Utility::CharacterUtil::player() == played.object) << what;
        EXPECT_TRUE(cameraButtons[static_cast<size_t>(k)]->activeSelf()) << what;
        EXPECT_TRUE(cameraButtons[0]->activeSelf()) << what;
    }
}

TEST_F(PlayerSwitchingTest, TheFollowCameraPausesHalfASecondAfterTheSwitch) {
    gameplay::count = 1;
    switching.getPlayer(0);
    EXPECT_FALSE(follow.enabled()) << "paused while the character is placed";
    const glm::vec3 before = cameraObject.transform().position();
    // Moved during the pause on purpose. If the camera were still following, it would start
    // travelling towards x = 40 and the position check below would fail.
    cast[1].object->transform().SetPosition({40.0f, 0.0f, 40.0f});  // the set-up teleports her
    world.Advance(0.4);
    EXPECT_FALSE(follow.enabled());
    EXPECT_EQ(cameraObject.transform().position(), before) << "no sweep across the map";
    // 0.4 + 0.2 = 0.6 seconds since the switch, just past the half second. The two readings
    // bracket the end of the pause without depending on the exact frame.
    world.Advance(0.2);
    EXPECT_TRUE(follow.enabled());
    world.Step();
    // Entry 1 has a follow distance of 5, so a camera that has caught up with a character at x =
    // 40 stands well past 30.
    EXPECT_GT(cameraObject.transform().position().x, 30.0f);
}

TEST_F(PlayerSwitchingTest, ASwitchHandlerMovesTheButtonsButNotTheStickOrCamera) {
    // No getPlayer is needed first. The handler itself gives the stick and camera to the shop's
    // choice, cast[0], but sets the current number to cast[1], and from here on the two differ.
    switching.getMom();  // shop index 0
    EXPECT_TRUE(follow.target == &cast[0].object->transform());
    EXPECT_TRUE(stick.xAxisTransform == &cast[0].object->transform());
    EXPECT_TRUE(cast[0].walker->enabled());
    EXPECT_TRUE(switching.getCurrentPlayer() == cast[1].object);

    // Run, PickUp and UseShovel go by the current number, so each must change cast[1] and leave
    // cast[0] as it was, although cast[0] holds the stick.
    switching.Run();
    EXPECT_TRUE(cast[1].anim->GetBool("Run"));
    EXPECT_FALSE(cast[0].anim->GetBool("Run"));
    switching.PickUp();
    EXPECT_FALSE(cast[1].pickUpButton->activeSelf());
    EXPECT_TRUE(cast[0].pickUpButton->activeSelf());
    switching.UseShovel();
    EXPECT_TRUE(cast[1].controller->b_useShovel);
    EXPECT_FALSE(cast[0].controller->b_useShovel);

    // Brings the number back in line with gameplay::count, from 1 to 0.
    switching.getNewPlayer();  // back to the shop's choice
    EXPECT_EQ(switching.currentNumber(), 0);
}

TEST_F(PlayerSwitchingTest, RunButtonTogglesRunningAndItsPictureFollowsThePresses) {
    switching.getPlayer(0);
    // The picture goes by the number of presses: odd ones show runfast, even ones runslow. While
    // nothing else touches the Run flag, flag and picture agree.
    const std::vector<std::pair<bool, std::string>> expected = {{true, "runfast"}, {false, "runslow"}, {true, "runfast"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        switching.Run();
        EXPECT_EQ(cast[0].anim->GetBool("Run"), expected[i].first) << "press " << i + 1;
        EXPECT_EQ(runButton->image->sprite, expected[i].second) << "press " << i + 1;
    }
    // Running stopped elsewhere does not re-sync the picture.
    cast[0].walker->Stop();
    // This is press 4, an even one, so the picture is runslow just as after press 2, even though
    // the walker was stopped in between.
    switching.Run();
    EXPECT_EQ(runButton->image->sprite, "runslow");
    EXPECT_EQ(switching.runPresses(), 4);
}

TEST_F(PlayerSwitchingTest, BadIndexesAreLoggedAndNeverLeaveTheLevelWithoutAPlayer) {
    // Starts from a valid choice other than 0, so the later number 0 can only come from the
    // fallback and not from a starting value.
    gameplay::count = 1;
    switching.getPlayer(0);
    EXPECT_EQ(switching.currentNumber(), 1);
    gameplay::count = 5;  // no such character in this scene: the first one is played
    switching.getPlayer(0);
    EXPECT_TRUE(world.ErrorLogged("the shop's choice 5 has no entry in Players (3 set); playing the first"));
    EXPECT_EQ(switching.currentNumber(), 0);
    EXPECT_TRUE(follow.target == &cast[0].object->transform());

    gameplay::count = 0;
    // Two entries leave 0 and 1 as valid indexes. The shop's choice of 0 is still in the list
    // while getDaughter's number 3 is not, which separates the two kinds of bad index: a bad
    // choice falls back to the first player, a bad number makes the actions do nothing.
    switching.Players.resize(2);
    switching.getDaughter();  // number 3: past the list
    switching.Run();
    switching.PickUp();
    switching.UseShovel();
    switching.HookItem();
    switching.UnHook();
    EXPECT_TRUE(world.ErrorLogged("PickUp ignored, number 3 addresses no player"));
    // Person 0 holds the shop's choice, so these two checks show that an ignored action does not
    // land on that character instead.
    EXPECT_TRUE(cast[0].pickUpButton->activeSelf());
    EXPECT_FALSE(cast[0].controller->b_useShovel);
    // With a number outside the list there is no current player to return, and the result must be
    // empty rather than the nearest entry.
    EXPECT_FALSE(switching.getCurrentPlayer());
}

// Both shop choices playing one girl: whichever entry names her, the switch-off step must not undo her stick.
TEST_F(PlayerSwitchingTest, ACharacterListedForSeveralShopChoicesKeepsHerStickFromEachOfThem) {
    // The telling cases name the played character in another entry too. In {1, 0, 1} with choice
    // 2, cast[1] is played but is also entry 0; switching off every entry whose index is not 2
    // would disable her own walker. Comparing characters instead of indexes keeps her on and turns
    // off only cast[0].
    const struct {
        std::vector<int> players;  // indexes into the cast, one per shop choice
        int choice;
    } cases[] = {{{0, 0}, 0}, {{0, 0}, 1}, {{1, 0, 1}, 2}, {{2, 1, 2}, 0}};
    for (const auto& c : cases) {
        switching.Players.clear();
        switching.camSettings.clear();
        switching.CameraButton.clear();
        // Players, camSettings and CameraButton are parallel lists with one entry per shop choice,
        // so they are cleared and refilled together and stay the same length.
        for (int who : c.players) {
            switching.Players.emplace_back(cast[static_cast<size_t>(who)].object);
            switching.camSettings.push_back({2.0f, 5.0f, 10.0f});
            switching.CameraButton.emplace_back(cameraButtons[0]);
        }
        // Listed characters start with their stick on; the others are not the switch's business.
        for (const Character& person : cast) person.walker->SetEnabled(false);
        for (int who : c.players) cast[static_cast<size_t>(who)].walker->SetEnabled(true);
        gameplay::count = c.choice;
        switching.getPlayer(0);
        // Two lookups: the choice picks an entry, and the entry picks a person. For {2, 1, 2} with
        // choice 0 that is cast[2].
        const Character& played = cast[static_cast<size_t>(c.players[static_cast<size_t>(c.choice)])];
        const std::string what = "choice " + std::to_string(c.choice) + " of " + std::to_string(c.players.size());
        EXPECT_TRUE(played.walker->enabled()) << what;
        EXPECT_EQ(EnabledWalkers(), 1) << what << ": every other listed character is switched off";
        EXPECT_TRUE(Utility::CharacterUtil::player() == played.object) << what;
    }
}

// ---------------------------------------------------------------- viewpoints

struct ViewpointsTest : PlayerSwitchingTest {
    // Base members are built first, so play and the camera object are ready here. The movie maker
    // sits on the same object as the PlayerSwitching under test.
    MovieMakerWithPlayerSwtiching& movie = play.gm->gameObject().AddComponent<MovieMakerWithPlayerSwtiching>();
    // The orbit component is not added by this fixture; it must already be on the player camera's
    // object when the fixture is built.
    RotateAroundObject& orbit = *cameraObject.GetComponent<RotateAroundObject>();

    // The Camget component is what makes an object a viewpoint. Its parent and the order of
    // creation decide its place in the hierarchy, and the returned transform is compared by
    // address with the camera's list.
    Transform& Point(const std::string& name, GameObject& parent) {
        auto& point = world.Create(name, &parent);
        point.AddComponent<Camget>();
        return point.transform();
    }
    void SetUp() override {
        // The test framework calls only this override, so without the base call the cast would be
        // empty and the switch unwired.
        PlayerSwitchingTest::SetUp();
        movie.cam = &cameraObject;
    }
};

TEST_F(ViewpointsTest, ThePlayedCharactersActiveViewpointsInHierarchyOrderReplaceTheCameras) {
    GameObject& girl = *cast[1].object;
    Transform& front = Point("Front", girl);
    // Head has no Camget and must not appear in the list itself, yet the search has to go through
    // it to reach Eyes. Because Eyes is nested before Side, the expected order is depth first:
    // Front, Eyes, Side. Going level by level would give Front, Side, Eyes.
    auto& head = world.Create("Head", &girl);
    Transform& eyes = Point("Eyes", head);
    Transform& side = Point("Side", girl);
    // A fourth viewpoint, switched off, so a list of three shows that inactive ones are left out.
    Point("Hidden", girl).gameObject().SetActive(false);
    gameplay::count = 1;
    switching.getPlayer(0);
    movie.SetUpNewPlayer();
    ASSERT_EQ(follow.cameraSwitchView.size(), 3u);
    EXPECT_TRUE(follow.cameraSwitchView[0] == &front);
    EXPECT_TRUE(follow.cameraSwitchView[1] == &eyes);
    EXPECT_TRUE(follow.cameraSwitchView[2] == &side);

    // A level step puts its own viewpoint first; the next set-up replaces the whole list.
    follow.cameraSwitchView.insert(follow.cameraSwitchView.begin(), &world.Create("LevelView").transform());
    // The list holds four entries at this point. Getting three again, with Front first, shows that
    // it is rebuilt and not added to.
    movie.SetUpNewPlayer();
    ASSERT_EQ(follow.cameraSwitchView.size(), 3u);
    EXPECT_TRUE(follow.cameraSwitchView[0] == &front);

    // One switch moves the state from the first view to index 1, which is Eyes here.
    movie.CameraSwitch();
    EXPECT_EQ(follow.SwitchState(), 1);
}

TEST_F(ViewpointsTest, ACharacterWithoutViewpointsLeavesTheCamerasAlone) {
    Transform& old = world.Create("OldView").transform();
    // The camera gets a list of its own first, so the test can tell "left alone" from "emptied":
    // the error is logged and the single old entry remains.
    follow.cameraSwitchView = {&old};
    switching.getPlayer(0);
    movie.SetUpNewPlayer();
    EXPECT_TRUE(world.ErrorLogged("No Camget Script or camera points found!"));
    ASSERT_EQ(follow.cameraSwitchView.size(), 1u);
    EXPECT_TRUE(follow.cameraSwitchView[0] == &old);
}

TEST_F(ViewpointsTest, RotateCameraTogglesBetweenOrbitAndFollowing) {
    switching.getPlayer(0);
    // During the pause the follow camera is disabled anyway, and finding it disabled after
    // RotateCamera would prove nothing.
    world.Advance(0.6);  // past the switch's camera pause
    movie.SetUpNewPlayer();
    movie.RotateCamera();
    EXPECT_TRUE(orbit.enabled());
    EXPECT_FALSE(follow.enabled());
    EXPECT_TRUE(orbit.player == &cast[0].object->transform());
    movie.RotateCamera();
    EXPECT_FALSE(orbit.enabled());
    EXPECT_TRUE(follow.enabled());
    // Going back to following does not clear the orbit's player.
    EXPECT_TRUE(orbit.player == &cast[0].object->transform());
}

// ---------------------------------------------------------------- scene wiring

namespace {

// Scenes name components by type, so the character and vehicle types must be registered before the
// JSON is loaded; the fixtures above add theirs directly from C++ and use no such names.
struct SceneWiringTest : ::testing::Test {
    static void SetUpTestSuite() {
        TestWorld::AddTypes(RegisterCharactersTypes);
        TestWorld::AddTypes(RegisterVehiclesTypes);
    }
    TestWorld world;
};

// A button bound by names alone: pressing it looks up the operation on the PlayerSwitching of
// /GameManager. Both anchors are at the centre, so x is the offset from there; at -200 and 200 the
// 100 wide buttons cannot overlap, and a press reaches just one.
nlohmann::json HudButton(const std::string& name, const std::string& operation, float x) {
    return {{"name", name},
            {"components",
             {{{"type", "UiRect"},
               {"fields", {{"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}}, {"anchoredPosition", {x, 0}},
                           {"sizeDelta", {100, 100}}}}},
              {{"type", "Image"}, {"fields", {{"sprite", "runslow"}}}},
              {{"type", "Button"},
               {"fields",
                {{"onClick", {{{"target", "/GameManager"}, {"component", "PlayerSwitching"}, {"operation", operation}}}}}}}}}};
}

// Only an Animator and a walker on the shared stick, which is what switching and running need.
// There is no PlayerController, so the item actions are not tried on these people.
nlohmann::json Person(const std::string& name) {
    return {{"name", name},
            {"components",
             {{{"type", "Animator"}, {"fields", {{"controller", "character"}}}},
              {{"type", "JoystickEvent"}, {"fields", {{"stick", "/Canvas/New_joystick"}}}}}}};
}

}  // namespace

TEST_F(SceneWiringTest, HudButtonsBoundInTheSceneActOnThePlayedCharacter) {
    // Choice 1 is the second entry of Players, Tina, so the camera must take the second settings
    // too: distance 6 and angle 25, not Mom's 5 and 20.
    gameplay::count = 1;
    const nlohmann::json scene = {
        {"objects",
         {{{"name", "PlayerCamera"}, {"components", {{{"type", "CameraRelated::VehicleCamera"}}}}},
          Person("Mom"),
          Person("Tina"),
          {{"name", "Canvas"},
           {"components", {{{"type", "Canvas"}}}},
           {"children",
            {{{"name", "New_joystick"}, {"components", {{{"type", "Joystick"}, {"fields", {{"useKeyboard", false}}}}}}},
             HudButton("Run", "Run", -200), HudButton("Dad", "getDad", 200)}}},
          {{"name", "GameManager"},
           {"components",
            {{{"type", "PlayerSwitching"},
              {"fields",
               {{"runbtn", "/Canvas/Run"},
                {"runslow", "runslow"},
                {"runfast", "runfast"},
                {"joystick", "/Canvas/New_joystick"},
                {"cam", "/PlayerCamera"},
                {"Players", {"/Mom", "/Tina"}},
                {"camSettings", {{{"height", 1}, {"distance", 5}, {"angle", 20}},
                                 {{"height", 1.5}, {"distance", 6}, {"angle", 25}}}}}}}}}}}}};
    ASSERT_TRUE(world.LoadSceneJson(scene).empty());
    world.Step();
    auto switching = world.Find("/GameManager")->GetComponent<PlayerSwitching>();
    switching->getPlayer(0);
    auto follow = world.Find("/PlayerCamera")->GetComponent<VehicleCamera>();
    EXPECT_TRUE(follow->target == &world.Find("/Tina")->transform());
    EXPECT_FLOAT_EQ(follow->distance, 6.0f);
    EXPECT_FLOAT_EQ(follow->Angle, 25.0f);
    // The scene has no GameManagerMaster. The switch reports that and still completes, as the
    // camera checks above show.
    EXPECT_TRUE(world.ErrorLogged("no GameManagerMaster to pause the camera"));

    std::string why;
    ASSERT_TRUE(world.Press("/Canvas/Run", &why)) << why;
    EXPECT_TRUE(world.Find("/Tina")->GetComponent<Animator>()->GetBool("Run"));
    EXPECT_EQ(world.Find("/Canvas/Run")->GetComponent<Image>()->sprite, "runfast");
    // Dad's handler makes the number address entry 0, which is Mom in this scene, so the next Run
    // press starts her and must not toggle Tina.
    ASSERT_TRUE(world.Press("/Canvas/Dad", &why)) << why;
    ASSERT_TRUE(world.Press("/Canvas/Run", &why)) << why;
    EXPECT_TRUE(world.Find("/Mom")->GetComponent<Animator>()->GetBool("Run"));
    EXPECT_TRUE(world.Find("/Tina")->GetComponent<Animator>()->GetBool("Run")) << "Tina's running is hers to stop";
    // This fixture has no TearDown to reset the global choice, so the test puts it back itself.
    gameplay::count = 0;
}
