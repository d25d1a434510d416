// The play scene's world and cast as the levels use them: the scene loads without a problem from the
// world, the navmesh joins the places the stories walk between, and every character and vehicle has what
// the level scripts reach on it.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <sstream>
#include <string>
#include <utility>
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
#include "engine/ui/UiSystem.h"
#include "engine/ui/Image.h"
#include "engine/platform/SystemServices.h"
#include "front_end/RateUsStarManager.h"
#include "game_flow/GameManagerMaster.h"
#include "front_end/gameplay.h"
#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "game_flow/LevelState.h"
#include "level_scripting/LevelBehaviours.h"
#include "selfies/CapturedImage.h"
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

// Loads the play scene anew for each test and keeps the loader's messages instead of asserting on
// them, so a test of the doors does not fail over a message that the loading test is there to
// judge.
struct WorldTest : ::testing::Test {
    static void SetUpTestSuite() {
        // The guard outlives the suite's setup, so the types are added once per process even when
        // the suite is run repeatedly.
        static bool added = false;
        if (!added) TestWorld::AddTypes([](TypeRegistry& r) { RegisterGameTypes(r); });
        added = true;
    }
    // The scene is loaded but not stepped here. A test can still change settings before the first
    // step, or load the scene again under other ones.
    void SetUp() override { problems = world.LoadContentScene("MainScene"); }

    // A missing object is recorded as a failure and the origin is returned, so the caller can
    // finish its computation; the failure message names the path that was not found.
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
    // A message from one of these folders counts wherever the object it names stands, so the
    // exception for the level manager below does not apply to it.
    for (const char* file : {"prefabs/world/", "prefabs/vehicles/", "prefabs/characters/"})
        if (problem.find(file) != std::string::npos) return true;
    // For the scene file the object's path decides: "scenes/MainScene.json: /Bike" counts as the
    // world's, "scenes/MainScene.json: /LevelManager/..." does not. The test depends on the loader
    // writing the path right after the colon and a space.
    return problem.find("scenes/MainScene.json:") != std::string::npos &&
           problem.find("scenes/MainScene.json: /LevelManager") == std::string::npos;
}

// Every field the game's components carry is readable by `get`, private run-time state included; that
// state is read-only, so `set` refuses it and only the component changes it. Each type is read on an
// instance in the shipped scenes, or on a fresh one when no shipped scene carries it.
TEST_F(WorldTest, EveryListedFieldOfEveryComponentReadsAndPrivateStateIsReadOnly) {
    struct Case {
        const char* type;
        const char* fields;  // a leading * marks a read-only field
    };
    // The names are the contract for reading by text. The test goes from this list to the registry
    // and not the other way round, so a new field is covered only once it is added here.
    const Case cases[] = {
        {"GameManagerMaster",
         "talkpanel scoretext *AdsObj success failSkip failed pause start rateus report "
         "m_TalkPanel joystick ohno Click FailAudio m_LevelManager m_InsPanel m_UpButton "
         "m_InstructionText PlayerName_Text *levelId levelup isfailed isPopulation"},
        {"LevelManager",
         "m_l1PlayerPosition m_l2PlayerPosition m_l3PlayerPosition m_l4PlayerPosition "
         "m_l5PlayerPosition m_l6PlayerPosition m_l7PlayerPosition m_l8PlayerPosition "
         "m_l9PlayerPosition m_l10PlayerPosition m_l1Specifics m_l2Specifics m_l3Specifics "
         "m_l4Specifics m_l5Specifics m_l6Specifics m_l7Specifics m_l8Specifics m_l9Specifics "
         "m_l10Specifics m_Player lbehaviours m_GameManager m_Joystick m_PlayerCamera SuccessAudio "
         "SuccessParticles m_SecondaryHud m_TimerPanel m_FillingPanel m_RunButton m_BikeCanas "
         "m_TimeText time *action CLevelSpecifics readytoGo islevelEnded *gameManagerMaster "
         "moviemaker"},
        {"CutSceneManager", "timelinePlayers timelines cam m_TalkPanel directorindex curntTime totalTime checkingTime"},
        {"SoundManager", "clips *m_AudioSource"},
        {"Tutorials", "tutorialPanel progress"},
        {"TransistionIntoState",
         "*PLAYER m_Tag detectionBase callType methodCall particles RequirePosition "
         "showDoingWrongInfo isNextState updateArrow m_NextState instructionsText"},
        {"TriggerLevelEnd",
         "*PLAYER m_Tag detectionBase callType methodCall particles RequirePosition "
         "showDoingWrongInfo instructionsText"},
        {"PickItem",
         "item m_Particles isNextState nextState pickup Tags m_Animation jobtype m_CarryAnimation "
         "m_CarryAnimations m_PlayOtherAnim requirePosition AI pair *character"},
        {"PlayerController",
         "m_PickUpButton m_UseShovelButton m_InHandItems UpdateNext b_useShovel b_PickedUp "
         "workWithShovel *m_Item *m_Position *m_Rotation *m_NextState *m_PreviousState "
         "*stateParticles *jobtype *m_Animation *carry *carryAnims *handPair *otherAnim"},
        {"AIController",
         "m_InHandItems UpdateNext b_PickedUp *m_Item *m_Position *m_Rotation *m_NextState "
         "*m_PreviousState *stateParticles *jobtype *carry *m_Animation *carryAnims *otherAnim"},
        {"JoystickEvent", "stick walkSpeed runSpeed Sound_Object *animator"},
        {"UseIK",
         "m_LeftHPosition m_RightHPosition m_LeftFPosition m_RightFPosition isSelfie lookingAt "
         "m_LookAtObject bodyTransform useHand useHandNFoot *animator"},
        {"PlayerSwitching",
         "*x runbtn runslow runfast joystick cam levelManager Players camSettings minimap *number "
         "CameraButton"},
        {"MovieMakerWithPlayerSwtiching", "*vcamera *Player cam"},
        {"HookItem",
         "m_HookingPoint m_HookButton m_UnHookButton characterData isSelfie m_LookAtObject *m_Item "
         "*m_Particles *m_LeftHPosition *m_RightHPosition *m_HookPosition *isAvail *animator"},
        {"TrollyController", "playerTags LeftHand RightHand m_PlayerPosition m_Items m_Particles CartItems"},
        {"Shovel", "particles *player *ice *counted"},
        {"HumanAIMovement",
         "destination patrolPoints isPetrolling destin lookat m_Offset zspeed xspeed reached "
         "running isWaiting playerDetected index *animator *agent"},
        {"PatrolRoute", "patrolPoints destination index *agent *animator"},
        {"FriendController", "m_StoppingPoint stopPoint RMDist walking *animator"},
        {"AIDialogManager",
         "PlayerName useTrafficPeople otherPeople trafficParent m_AIParent people dialogCollection "
         "*activeDialog dialog count Notes"},
        {"AIDialog", "dialogCollection useTheseDialogs animator"},
        {"DoorManager",
         "RoomItems previousRoomItems Tags playPlayerAnimation inSide outSide moveIn moveOut "
         "playerSwitch targetPosition m_Player shutDoorWait movePlayerWait isMoving destination "
         "*animator *navigationSuspended"},
        {"InSide", "doorManager"},
        {"OutSide", "doorManager"},
        {"InnerDoorOpenInside",
         "previousRoomItems nextRoomItems DCheck outterDCheck Tags SimpleDoorTags *animator *solid "
         "*opposite"},
        {"InnerDoorOpenOutside",
         "previousRoomItems nextRoomItems outterDCheck innerDCheck doubleCheck Tags SimpleDoorTags "
         "*animator *solid *opposite"},
        {"DoorOpenInside", "RoomItems Tags doorOpened *animator *solid *opposite"},
        {"DoorOpenExtension", "RoomItems Tags doorOpened *animator *solid *opposite"},
        {"DoorOpenInsideSimple", "RoomItems *animator *solid *opposite"},
        {"DoorOpenOutside", "RoomItems Tags *animator *solid *opposite"},
        {"DoorOpenOutsideSimple", "RoomItems DoorStatus Tags animator solid"},
        {"DoubleCheck", "count time RoomItems PlayerEntered Tags"},
        {"OutterDoubleCheck", "RoomItems Tags"},
        {"EnterLawn", "blackScreen kitchen lawn Tags"},
        {"TakeLeaveVehicle",
         "vehicleType EnterCarButton ExitCarButton *Player *m_Camera m_Enterance Tags m_CarCanvas "
         "m_Particles m_BikeCanvas m_PassengerSeat *m_Arrow *playerPointer *driving"},
        {"VehicleCamera", "target smooth distance height Angle cameraSwitchView lineOfSightMask *yVelocity *Switch"},
        {"TakePassenger", "particles helpingMale endPosition startCanvas startText BlackPanel blackScreen male"},
        {"TailOptions", "Tags OpenTailButton CloseTailButton PickUpButton isChecking animator"},
        {"TakeSelfie",
         "Mobile mobileSprites useMobileBtn SelfieModeBtn GalleryBtn cameraFrame takeBtn "
         "SelfieTaken makeSelfiePose Gallery *Person *pics *picCounter *clipping isUsing "
         "isSelfieMode m_Camera"},
        {"MakeSelfiePoze", "Tags isReady lookAt *model"},
        {"VideoLogo", "canvases"},
        {"PrivacyPolicy", "LoadingCanvas policyPanel1 PolicyPanel2"},
        {"LogoPresetation",
         "*execution mainCanvas ExitCanvas NameCanvas loadSceneAfter loadobj loadingBarFiller "
         "Speed"},
        {"PlayerInfo", "NameObject NameField MainCanvas ExitCanvas"},
        {"mainmenu", "exitscreen playerButton click resetPanel resetConfirm music volum volumLabel on off videoLogo logoScreen *x"},
        {"CLManager", "level *levelKey levelIcons container lockImage totalLevels *goHome"},
        {"loadingscene", "loadobj loadingBarFiller levelName"},
        {"LoadingOnMainMenu", "loadingBarFiller MainCanvas Speed audioManger"},
        {"gameplay",
         "light bikes LockedBike cam pos1 pos2 prices score carprice buycar maincanvas popup "
         "notEnoughscr buy play HealthBar UnlockPanel Unlocktext next back *purchasedcar1 "
         "sound_touch speed *startTime *journeyLength *scorecount *levelId *p *q"},
        {"DailyRewardManage",
         "myImage panell *dateFixed *currentTime *remainingTime timeRemaining timer DayCoin c "
         "claimText score Days b coins claimcoinimage dailybtn"},
        {"TimeReward",
         "timeInMinutes claimButtom displayText rewardCoins *targetTime *remainingTime claimimage "
         "coins timeRewardPanel"},
        {"RewardScript", "speed"},
        {"RateUsStarManager", "numberOfStarsToAcceptReview stars buttonRateUs buttonWriteUs mailto subject body"},
        {"AnimatedText", "letterPaused message textComp TickSound"},
        {"Allads", "*mStartAppInitialized"},
        {"Pointer", "point isUpdated"},
        {"PathParticlePointer", "pointers FinalPoint Arrow count"},
        {"SelfDeactived", "b_RemoveMaker m_Tag"},
        {"RotateAroundObject", "player axis angle"},
        {"RotateObjectC", "rotateX rotateY rotateZ"},
        {"RotateScript", "speed"},
        {"particleScript", "p1"},
        {"particle2", "p"},
        {"Ikscript", "animator ikActive rightHandObj lookObj"},
        {"inAppPurchaseController",
         "FirstChoice SecondChoice ThirdChoice PlayerCam buttonsForFC buttonsForSC buttonsForTC "
         "*CurrentChoice"},
        {"InAppSinglePlayerController", "firstChoice SecondChoice ThirdChoice"},
    };
    const TypeRegistry& registry = TestWorld::Registry();
    // Holds the types still waiting for an instance. The pointers stay valid because the table
    // lives until the test ends and is not changed.
    std::vector<const Case*> left;
    for (const Case& c : cases) left.push_back(&c);
    // Works on one instance of one type and uses non-fatal checks, so a single unreadable field
    // does not hide the state of the fields after it.
    auto check = [&](const Case& c, Component& component, const TypeInfo& type, const std::string& where) {
        std::istringstream words(c.fields);
        for (std::string name; words >> name;) {
            const bool readOnly = name.front() == '*';
            // The star belongs to the table alone: "*AdsObj" is looked up as AdsObj and expected
            // to have no setter.
            if (readOnly) name.erase(0, 1);
            const Result<std::string> value = registry.GetText(component, type, name);
            EXPECT_TRUE(value) << c.type << "." << name << " on " << where << ": " << value.error;
            const FieldDef* def = type.fields.Find(name);
            if (!def) continue;  // already reported by the read
            // Checked in both directions: a starred field must not have a setter, and an unstarred
            // one must have one.
            EXPECT_EQ(def->hasSetter, !readOnly) << c.type << "." << name;
            if (readOnly && value) {
                // Writes back the text that was just read. Since that text is valid for the field,
                // a refusal comes from its being read-only and not from a bad value.
                const Status set = registry.SetText(component, type, name, *value);
                EXPECT_FALSE(set) << c.type << "." << name;
                // The wording is tested as well, so the refusal tells whoever typed the command
                // what stopped it.
                EXPECT_NE(set.error.find("is read-only"), std::string::npos) << set.error;
            }
        }
    };
    // In the shipped scenes first, on the component the scene carries.
    for (const char* scene : {"MainScene", "MainMenu", "InAppPurchase", "CrazyLevelScene", "Loading"}) {
        // SetUp has already loaded the play scene. The other scenes are loaded here and must come
        // up without any message at all.
        if (std::string(scene) != "MainScene") {
            ASSERT_TRUE(world.LoadContentScene(scene).empty()) << scene;
        }
        // Returning true takes a type off the list. It is checked in the first scene that carries
        // it, and the later scenes have less to search for.
        std::erase_if(left, [&](const Case* c) {
            const TypeInfo* type = registry.Find(c->type);
            if (!type) {
                ADD_FAILURE() << "no registered type " << c->type;
                // Dropped after being reported, so an unknown type gives one failure instead of
                // one for each scene and does not reach the part that creates instances.
                return true;
            }
            Ref<Component> found;
            world.scene().ForEachObject([&](GameObject& object) {
                // Keeps the first instance met and ignores the rest, since the field list belongs
                // to the type and not to the object.
                if (!found) found = type->FindOn(object);
            });
            // Stays on the list for the next scene and, if none has it, for the fresh instances at
            // the end.
            if (!found) return false;
            check(*c, *found, *type, found->gameObject().Path());
            return true;
        });
    }
    // The rest on a fresh component of their own.
    ASSERT_TRUE(world.LoadSceneJson({{"objects", nlohmann::json::array()}}, "Fresh").empty());
    for (const Case* c : left) {
        const TypeInfo* type = registry.Find(c->type);
        // A type without a create function cannot be put on a fresh object, so the test stops here
        // before calling it.
        ASSERT_TRUE(type && type->create) << c->type;
        // A separate object for each type keeps one component from meeting another that happens to
        // sit beside it.
        Component& component = type->create(world.Create(std::string("Fresh") + c->type));
        check(*c, component, *type, "a fresh object");
    }
}

// The records the components hold are read field by field through dotted paths.
TEST_F(WorldTest, TheRecordsTheComponentsHoldListTheirFields) {
    // The path goes from the component into its record, then into a list by index, then to a field
    // of that element: lbehaviours, dialogs, element 0, talkAnimOne.
    EXPECT_EQ(world.Get("/LevelManager", "LevelManager", "lbehaviours.dialogs.0.talkAnimOne"), "talkA");
    // A container with nothing in it still reads, as a pair of braces, and does not count as an
    // error.
    EXPECT_EQ(world.Get("/LevelManager", "LevelManager", "lbehaviours.actions"), "{}");
    // These are checked on the type descriptions, without an instance, so the test covers the
    // field names and not their values.
    const std::pair<const ValueType*, const char*> records[] = {
        {&ValueTypeOf<Serialized::Dialog::DialogSystem>(),
         "dialogs panel talkButton onFinish teext iterator isFinished firstPerson SecondPerson talkAnimOne talkAnimTwo"},
        {&ValueTypeOf<Serialized::StatePreserver>(), "item preState"},
        {&ValueTypeOf<Serialized::NextItem>(), "level things"},
        {&ValueTypeOf<Serialized::LevelBehaviours>(),
         "m_Bike m_Friend m_MissJean m_Tim m_MrPetter m_MissRose m_Timmy m_Principal m_Mother m_Baby m_Son m_launch "
         "m_TrollyPlacer CutSceneInvisibles next m_TalkPanel m_TalkButton dialogs actions dialog actionCount "
         "placingActions"},
        {&ValueTypeOf<CapturedImage>(), "name texture"},
    };
    for (const auto& [type, fields] : records) {
        // Fatal, because a value type that is no record has no field table and the loop below goes
        // through that pointer.
        ASSERT_NE(type->RecordFields(), nullptr) << type->Name();
        std::istringstream words(fields);
        for (std::string name; words >> name;)
            EXPECT_NE(type->RecordFields()->Find(name), nullptr) << type->Name() << "." << name;
    }
}

// The process-wide state: every listed static reads; the managers' instances read as the path of the
// live one; the private and derived ones refuse `set`.
TEST_F(WorldTest, TheProcessWideStaticsReadAndTheInstancesNameTheLiveManagers) {
    // The managers announce themselves once the scene runs, so the instance entries are read after
    // the first steps.
    world.Step(2);
    StaticFields& statics = StaticFields::Global();
    // The flag says whether the entry is expected to refuse a write.
    const std::pair<const char*, bool> names[] = {
        {"LevelState.CurrentLevel", false},       {"LevelState.level", true},
        {"LevelState.failCounter", true},         {"LevelObjectsController.Names", false},
        {"PlayerCollection.ItemCollected", true}, {"VideoLogo.showlogo", false},
        {"LogoPresetation.firstLaunch", false},   {"LoadingOnMainMenu.firsttime", false},
        {"gameplay.count", false},                {"GallerySaver.counter", false},
        {"GallerySaver.renderTexture", true},     {"GallerySaver.rect", true},
        {"GameManagerMaster.instance", true},     {"LevelManager.instance", true},
        {"SoundManager.instance", true},          {"AudioManager.instance", true},
        {"Allads.instance", true},                {"gameplay.instance", true},
        {"TimeReward.instance", true},
    };
    for (const auto& [name, readOnly] : names) {
        const Result<std::string> value = statics.Get(name);
        ASSERT_TRUE(value) << name << ": " << value.error;
        EXPECT_EQ(statics.IsReadOnly(name), readOnly) << name;
        if (readOnly) {
            // As with the component fields, the value just read is offered back, so being
            // read-only is the one reason left for a refusal.
            const Status set = statics.Set(name, *value);
            EXPECT_FALSE(set) << name;
            EXPECT_NE(set.error.find("is read-only"), std::string::npos) << set.error;
        }
    }
    // A static that holds an object is shown as that object's path, so it is compared with the
    // path of the manager found in the scene.
    EXPECT_EQ(*statics.Get("GameManagerMaster.instance"), world.Find("/GameManager")->Path());
    EXPECT_EQ(*statics.Get("LevelManager.instance"), world.Find("/LevelManager")->Path());
    EXPECT_EQ(*statics.Get("gameplay.instance"), "none");  // the shop is not loaded
    Utility::LevelState::increasefailCounter();
    // Changed through the game's own function and read again through the table: the entry must
    // follow the live counter and not a copy made at registration.
    EXPECT_EQ(*statics.Get("LevelState.failCounter"), std::to_string(Utility::LevelState::getfailCounter()));
    Utility::LevelState::resetfailCounter();
    EXPECT_EQ(*statics.Get("LevelState.failCounter"), "0");
    // The flag is reported as a number, 1 for cleared and 0 for not. The last call also leaves it
    // at 0, because these statics outlive the test.
    Utility::LevelState::MakelevelCleared();
    EXPECT_EQ(*statics.Get("LevelState.level"), "1");
    Utility::LevelState::levelUncleared();
    EXPECT_EQ(*statics.Get("LevelState.level"), "0");
}

}  // namespace

TEST_F(WorldTest, MainSceneLoadsWithoutAProblemFromTheWorld) {
    // Tested one by one, so a failing run prints each offending message instead of a bare count.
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
    // A leg is tested in the direction given, from the first path to the second.
    struct Leg {
        const char* from;
        const char* to;
    };
    // The legs start and end at named spots in the scene, so moving a spot moves the test along
    // with it, while renaming one makes At report it.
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
    // Without a mesh all the legs would fail alike, so the test stops here with the real cause.
    ASSERT_TRUE(nav.mesh()) << "the navmesh was not built";
    for (const Leg& leg : legs) {
        const glm::vec3 from = At(leg.from), to = At(leg.to);
        std::vector<glm::vec3> corners;
        // A true result is not the whole proof, since a path may end short of its goal. That is
        // why its last corner is measured as well.
        ASSERT_TRUE(nav.CalculatePath(from, to, corners)) << leg.from << " -> " << leg.to;
        const glm::vec3 end = corners.back();
        // Distance on the ground and height are judged apart. A path that ends one storey below
        // the goal has the right x and z and passes here, but fails the height check that follows.
        EXPECT_LT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(to.x, to.z)), 0.6f)
            << leg.from << " -> " << leg.to << " ends at " << end.x << ", " << end.y << ", " << end.z;
        EXPECT_NEAR(end.y, to.y, 0.5f) << leg.from << " -> " << leg.to;
    }
}

TEST_F(WorldTest, EveryCastMemberHasWhatTheLevelsReach) {
    const char* npcs[] = {"Tina", "MissJean", "Tim", "Timmy", "Petter", "Rose", "Principal", "Mother", "Baby", "Thomas"};
    Ref<GameObject> stick = world.Find("/Hud/New_joystick");
    ASSERT_TRUE(stick);

    // The ASSERTs inside leave just this lambda, so a character with something missing is reported
    // and the test goes on to the next checks.
    auto commonBody = [&](GameObject& body) {
        const std::string name = body.name;
        // The scripts and tests address the cast by paths such as "/Tina", which hold only while
        // the bodies have no parent.
        EXPECT_EQ(body.transform().parent(), nullptr) << name << " is a scene root";
        EXPECT_TRUE(body.GetComponent<CapsuleCollider>()) << name;
        EXPECT_TRUE(body.GetComponent<CharacterController>()) << name;
        auto anim = body.GetComponent<Animator>();
        ASSERT_TRUE(anim) << name;
        // One controller for the whole cast means the same animator parameters can be set on
        // whoever is being played.
        EXPECT_EQ(anim->controllerName(), "character") << name;
        auto js = body.GetComponent<JoystickEvent>();
        ASSERT_TRUE(js) << name;
        // Compares the component itself: a stick that merely looks the same would not receive the
        // player's input.
        EXPECT_TRUE(js->stick == stick->GetComponent<Joystick>()) << name << ": its stick is the HUD's joystick";
        auto ik = body.GetComponent<UseIK>();
        ASSERT_TRUE(ik) << name;
        EXPECT_TRUE(ik->m_LeftHPosition && ik->m_RightHPosition && ik->m_LookAtObject) << name;
        // Looked up by name among the body's children, so the arrow must keep both its name and
        // its place under the body.
        Ref<Transform> arrow = body.transform().Find("Arrow");
        ASSERT_TRUE(arrow) << name;
        EXPECT_TRUE(arrow->gameObject().GetComponent<Pointer>()) << name;
    };
    // Everyone carries the six story items; the girl and Mom also carry level one's groceries.
    auto handCopies = [](const std::vector<Ref<GameObject>>& items, const std::string& who) {
        // The order is part of the contract, because the copies are reached by index: number 2 is
        // the phone, which the selfie check below relies on.
        std::vector<std::string> names = {"Bag", "Tab", "Phone", "FireExtinguisher", "bottle", "FoodTray"};
        // Added at the end, so the six shared items keep the same index on everybody and these two
        // become 6 and 7.
        if (who == "Player" || who == "Mother") names.insert(names.end(), {"Groceries1", "Groceries2"});
        // Checked before the loop, which indexes the items by the length of the name list.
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
    EXPECT_EQ(player->layer(), 10) << "the player on foot, as the pick-up points know her";
    commonBody(*player);
    auto pc = player->GetComponent<PlayerController>();
    ASSERT_TRUE(pc);
    handCopies(pc->m_InHandItems, "Player");
    EXPECT_TRUE(pc->m_PickUpButton);
    EXPECT_TRUE(player->GetComponent<BikeRiderAnimation>());
    auto selfie = player->GetComponent<TakeSelfie>();
    ASSERT_TRUE(selfie);
    EXPECT_TRUE(selfie->Mobile == pc->m_InHandItems[2]) << "the selfie phone is her hand copy of the phone";
    // References set in the scene file; a missing one would otherwise show only when she first
    // opens the selfie mode.
    EXPECT_TRUE(selfie->useMobileBtn && selfie->SelfieModeBtn && selfie->GalleryBtn && selfie->takeBtn &&
                selfie->cameraFrame && selfie->Gallery && selfie->makeSelfiePose);
    // A lower limit, so further children may be added to the gallery without touching the test.
    EXPECT_GE(selfie->Gallery->transform().childCount(), 5) << "picture, previous, next, close, notice";
    EXPECT_GE(player->GetComponentsInChildren<CameraRelated::Camget>().size(), 1u) << "her camera viewpoints";

    // The same demands for the whole list. A missing character stops the test, since the lines
    // after it all work on that object.
    for (const char* name : npcs) {
        Ref<GameObject> npc = world.Find(std::string("/") + name);
        ASSERT_TRUE(npc) << name;
        EXPECT_EQ(npc->name, name);
        EXPECT_EQ(npc->tag(), "AI") << name;
        commonBody(*npc);
        // commonBody has made sure that the component is there; here it must be switched off, so
        // that the stick on the HUD is not followed by the rest of the cast.
        EXPECT_FALSE(npc->GetComponent<JoystickEvent>()->enabled()) << name << " is not played";
        EXPECT_TRUE(npc->GetComponent<NavMeshAgent>()) << name;
        EXPECT_TRUE(npc->GetComponent<Hearth::AI::HumanAIMovement>()) << name;
        EXPECT_TRUE(npc->GetComponent<MiniMapMarker>()) << name;
        auto ai = npc->GetComponent<Hearth::AI::AIController>();
        ASSERT_TRUE(ai) << name;
        // The name decides the expected list: Mother has eight copies, the others in this loop
        // six.
        handCopies(ai->m_InHandItems, name);
    }

    // The character switching plays "Player" for both shop choices.
    auto switching = world.Find("/GameManager")->GetComponent<PlayerSwitching>();
    ASSERT_TRUE(switching);
    // The shop's choice picks an entry, so there must be one for 0 and one for 1, both leading to
    // the same girl.
    ASSERT_EQ(switching->Players.size(), 2u);
    for (const auto& p : switching->Players) EXPECT_TRUE(p == player.TryGet());
    // These two lists run parallel to Players and need the same length, or a choice would find a
    // player without her camera or button.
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
    // Fatal because the next line reads the first entry.
    ASSERT_FALSE(ride->Tags.empty());
    EXPECT_EQ(ride->Tags[0], "Player");
    EXPECT_TRUE(ride->EnterCarButton && ride->ExitCarButton && ride->m_Enterance && ride->m_PassengerSeat &&
                ride->m_BikeCanvas && ride->m_CarCanvas);
    ASSERT_TRUE(bike->GetComponent<BikeController>());
    ASSERT_TRUE(bike->GetComponent<BoxCollider>());
    // The root's box is the volume she steps into to get the boarding button, so it must let her
    // pass; the solid part is the frame's own box, tested below.
    EXPECT_TRUE(bike->GetComponent<BoxCollider>()->isTrigger);
    // The riders' place is found by child index and not by name, so a new child put before the
    // frame would move them onto the wrong object.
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
    // The same component serves both vehicles, and this value selects the behaviour, so the car
    // has to differ from the bike here.
    EXPECT_EQ(drive->vehicleType, TakeLeaveVehicle::VehicleType::CAR);
    EXPECT_TRUE(drive->EnterCarButton && drive->ExitCarButton && drive->m_CarCanvas);
    EXPECT_TRUE(car->GetComponent<Rigidbody>());
    ASSERT_TRUE(car->GetComponent<CarController>());
    // Switched off at the start so that input meant for her on foot does not drive the parked car.
    EXPECT_FALSE(car->GetComponent<CarController>()->enabled()) << "nobody drives it yet";
    EXPECT_TRUE(car->transform().Find("Arrow"));
    // As on the bike, the tag has to be on the body, because that is the part the trigger volumes
    // meet.
    ASSERT_TRUE(car->transform().Find("Body"));
    EXPECT_EQ(car->transform().Find("Body")->gameObject().tag(), "PlayerCar") << "seen while driven";

    // The shop's choice switches between the bike's models.
    auto choice = world.Find("/VehicleChoice")->GetComponent<Managers::InApp::inAppPurchaseController>();
    ASSERT_TRUE(choice);
    // Pointers to the three members, so that one loop can check them in place. A null choice stops
    // the test before its parent is asked for.
    for (const auto* m : {&choice->FirstChoice, &choice->SecondChoice, &choice->ThirdChoice}) {
        ASSERT_TRUE(*m);
        EXPECT_EQ((*m)->transform().parent()->gameObject().name, "Models");
    }

    Ref<GameObject> traffic = world.Find("/TrafficCarsContainer");
    ASSERT_TRUE(traffic);
    int cars = 0, walkers = 0;
    // Just the direct children are counted, so each agent has to sit immediately under the
    // container.
    for (int i = 0; i < traffic->transform().childCount(); ++i) {
        GameObject& o = traffic->transform().GetChild(i).gameObject();
        auto agent = o.GetComponent<TrafficAgent>();
        ASSERT_TRUE(agent) << o.name;
        // An agent without a path would have nowhere to go, and the object's name in the message
        // tells which one it is.
        ASSERT_TRUE(agent->path) << o.name;
        // A search limited to position 0 tests the start of the name: "Pedestrian3" is a walker,
        // anything else counts as a car.
        if (o.name.rfind("Pedestrian", 0) == 0) {
            ++walkers;
            EXPECT_FALSE(o.GetComponentsInChildren<AIDialog>().empty()) << o.name << " has a talk volume";
        } else {
            ++cars;
        }
    }
    // Lower limits for a street that looks alive; more traffic can be added freely.
    EXPECT_GE(cars, 4);
    EXPECT_GE(walkers, 4);

    for (const char* point : {"/World/Street/PickUpPoints/MomPickUp", "/World/Street/PickUpPoints/TinaPickUp"}) {
        Ref<GameObject> o = world.Find(point);
        ASSERT_TRUE(o) << point;
        auto pick = o->GetComponent<TakePassenger>();
        ASSERT_TRUE(pick) << point;
        // Everything the point touches when it takes a passenger in is checked together, and the
        // message names the point.
        EXPECT_TRUE(pick->helpingMale && pick->endPosition && pick->startCanvas && pick->startText && pick->BlackPanel &&
                    pick->blackScreen && pick->particles)
            << point;
        EXPECT_FALSE(pick->endPosition->activeSelf()) << point << ": the destination shows once picked up";
    }
}

// Started as a level, the character switching hands the level manager the girl.
TEST_F(WorldTest, LevelOneStartsWithThePlayerPlayed) {
    // The stored number counts from 0, so 0 means level one. The scene is loaded but has not run
    // yet, so the setting is in place before the first step.
    engine::SettingsStore::Current().SetInt("Level", 0);
    world.Step(2);
    // Asked for under its full name with the namespace; elsewhere the short name serves for the
    // same component.
    EXPECT_EQ(world.Get("/LevelManager", "Managers::LevelManager", "m_Player"), "/Player");
}

// Whichever bike the shop's choice shows, the girl is played with her own stick on, so she walks and
// her walking animation and footsteps follow the joystick.
TEST_F(WorldTest, EitherShopChoicePlaysTheGirlWithHerStickOn) {
    for (int choice : {0, 1}) {
        SCOPED_TRACE("shop choice " + std::to_string(choice));
        // Set before the scene is loaded again, since SetUp's copy was loaded under the choice
        // that held before.
        gameplay::count = choice;
        // Stored as 1, which is level two.
        engine::SettingsStore::Current().SetInt("Level", 1);
        world.LoadContentScene("MainScene");
        // The same opening as in the game: the scene gets time to put up its start pop-up, and
        // then the pop-up is confirmed.
        world.Advance(2.5);
        world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
        world.Step(2);
        Ref<GameObject> player = world.Find("/Player");
        ASSERT_TRUE(player);
        EXPECT_EQ(world.Get("/LevelManager", "Managers::LevelManager", "m_Player"), "/Player");
        // Checked before the stick is pushed, so that a failure tells whether her component was
        // off or did not react.
        EXPECT_TRUE(player->GetComponent<JoystickEvent>()->enabled());
        // Fully forward: nothing sideways and 1 along the stick's upright axis.
        world.PushJoystick(0, 1);
        // A few steps let the animator's value climb, and the limit of 0.5 leaves room for
        // smoothing.
        world.Step(10);
        EXPECT_GT(player->GetComponent<Animator>()->GetFloat("Vertical"), 0.5f);
        EXPECT_TRUE(world.Find("/Player/Footsteps")->activeSelf());
        // Let go inside the loop, so the next choice starts from a stick at rest.
        world.ReleaseJoystick();
    }
    // This static outlives the test, and other tests expect the first choice.
    gameplay::count = 0;
}

// A pick-up point answers the girl on foot: walking into one, she is told to come back with a vehicle.
TEST_F(WorldTest, APickUpPointTellsTheGirlOnFootToComeWithAVehicle) {
    Ref<GameObject> point = world.Find("/World/Street/PickUpPoints/TinaPickUp");
    Ref<GameObject> player = world.Find("/Player");
    Ref<GameObject> message = world.Find("/Hud/PassengerMessage");
    ASSERT_TRUE(point && player && message);
    world.Step(2);
    // Switched on by hand here; the step after it lets the physics take in the volume before she
    // arrives.
    point->SetActive(true);
    world.Step();
    // The message must be hidden at first, or seeing it later would not show that her walk brought
    // it up.
    ASSERT_FALSE(message->activeSelf());
    const glm::vec3 at = point->transform().position();
    // She starts 6 units in front of the point and walks to its centre, so she enters the volume
    // from outside rather than appearing in it.
    world.MoveAlong(*player, at + glm::vec3(0, 0.05f, -6), at + glm::vec3(0, 0.05f, 0), 12);
    world.Step(2);
    EXPECT_TRUE(message->activeSelf()) << "walking in shows nothing";
    // The panel and its wording are checked apart: the panel could open while still holding the
    // text of an earlier passenger.
    EXPECT_EQ(world.Get("/Hud/PassengerMessage/Text", "Text", "text"), "Come with a bike or Car");
    EXPECT_TRUE(point->activeSelf()) << "she is no vehicle: the point waits";
}

// Selfie mode lays its viewfinder over the whole view; the buttons that may show meanwhile (getting on
// the bike or into the car, a job's pick-up) must still take a tap through it.
TEST_F(WorldTest, TheSelfieViewfinderLeavesTheButtonsBeneathItPressable) {
    world.Step(2);
    auto* ui = world.engine().GetSystem<engine::UiSystem>();
    ASSERT_TRUE(ui);
    Ref<GameObject> frame = world.Find("/Hud/Selfie/CameraFrame");
    ASSERT_TRUE(frame);
    // Shown directly, without going through the selfie mode, so the test concerns the overlay
    // alone and not the buttons that mode hides.
    frame->SetActive(true);
    for (const char* path : {"/Hud/BikeButtons/GetOnBike", "/Hud/CarButtons/GetInCar", "/LevelManager/LevelHud/PickUpButton",
                             "/Hud/Selfie/TakeButton"}) {
        Ref<GameObject> button = world.Find(path);
        ASSERT_TRUE(button) << path;
        // A button cannot be seen under an inactive parent, so the whole chain is switched on: for
        // GetOnBike that is the button, BikeButtons and Hud.
        for (Transform* t = &button->transform(); t; t = t->parent()) t->gameObject().SetActive(true);
        // One step lets the interface take in the newly shown objects before it is asked.
        world.Step();
        // Asks whether a tap would land without tapping, so none of the four actions is set off;
        // the reason tells what lies in the way.
        const engine::PressCheck check = ui->CanPress(*button);
        EXPECT_TRUE(check.ok) << path << ": " << check.reason;
        // Hidden again so that it does not lie over the next button in the list. The parents stay
        // on, which the loop does not mind.
        button->SetActive(false);
    }
}

// Level three's rating prompt: the pop-up opens 10 s after the start, with its stars; two stars offer the
// feedback mail in the rating button's place, three the store rating.
TEST_F(WorldTest, LevelThreesRatingPromptOffersTheMailOrTheStoreByStars) {
    // Stored as 2, which is level three. It needs the scene to be loaded again, because SetUp
    // loaded it before this was written.
    engine::SettingsStore::Current().SetInt("Level", 2);
    world.LoadContentScene("MainScene");
    world.Advance(2.5);
    world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
    // One second past the prompt's 10 s, counted from the confirmed start.
    world.Advance(11.0);
    const std::string window = "/PopUps/RatePopUp/Window";
    ASSERT_TRUE(world.Find("/PopUps/RatePopUp")->activeInHierarchy()) << "no rating prompt";
    auto stars = world.Find(window + "/Stars")->GetComponent<RateUsStarManager>();
    ASSERT_TRUE(stars);
    // Fatal, because the checks below index all five stars.
    ASSERT_EQ(stars->stars.size(), 5u);
    Ref<GameObject> rate = world.Find(window + "/Rate");
    Ref<GameObject> write = world.Find(window + "/WriteUs");
    // The manager must hold the very buttons of this window, since the test reads them by path
    // while the manager switches its own references.
    EXPECT_TRUE(stars->buttonRateUs == rate.TryGet());
    EXPECT_TRUE(stars->buttonWriteUs == write.TryGet());
    // A star is shown lit or dark through the alpha of its image, while the object itself stays
    // active, so that is what has to be read.
    auto alpha = [&](int i) { return stars->stars[static_cast<std::size_t>(i)]->GetComponent<Image>()->color.a; };
    EXPECT_EQ(alpha(4), 0.0f) << "the fifth star starts dark";
    EXPECT_TRUE(rate->activeSelf());
    EXPECT_FALSE(write->activeSelf());

    struct Tap {
        int slot;
        bool storeOffered;
    };
    // The order goes up, down and up again, so stars must also go dark when fewer are chosen.
    // Slots count from 0: slot 1 is two stars and offers the mail, slot 2 is three and offers the
    // store.
    for (const Tap tap : {Tap{1, false}, Tap{2, true}, Tap{0, false}, Tap{4, true}}) {
        const std::string what = "star " + std::to_string(tap.slot + 1);
        std::string why;
        ASSERT_TRUE(world.Press(window + "/Stars/Slot" + std::to_string(tap.slot), &why)) << what << ": " << why;
        // The tapped star and those before it are lit: slot 2 gives 1, 1, 1, 0, 0.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(alpha(i), i <= tap.slot ? 1.0f : 0.0f) << what << ", star " << i + 1;
        // The two checks together demand that exactly one of the buttons shows after each tap.
        EXPECT_EQ(rate->activeSelf(), tap.storeOffered) << what;
        EXPECT_EQ(write->activeSelf(), !tap.storeOffered) << what;
    }
    // The loop ended on five stars with the store on offer, so one star is chosen to bring the
    // mail button back.
    ASSERT_TRUE(world.Press(window + "/Stars/Slot0"));
    auto* system = world.engine().GetSystem<engine::SystemServices>();
    ASSERT_TRUE(system);
    // Counted before the press, so the test can demand exactly one new entry and is not misled by
    // what was opened earlier.
    const std::size_t before = system->opened().size();
    std::string why;
    ASSERT_TRUE(world.Press(window + "/WriteUs", &why)) << why;
    ASSERT_EQ(system->opened().size(), before + 1);
    // Only the start of the address is tested, so its recipient and text can change in the
    // content.
    EXPECT_EQ(system->opened().back().rfind("mailto:", 0), 0u) << system->opened().back();
}

// The house's swinging doors, walked through as she walks: each opens for her with the bool of its side, and
// the room content and double checks they serve follow her. (The leaves have no colliders: the doors never
// shut anybody in.)
TEST_F(WorldTest, TheHouseDoorsSwingForHerAndSwitchTheRoomsTheyServe) {
    world.Step();
    Ref<GameObject> player = world.Find("/Player");
    ASSERT_TRUE(player);
    // She is put straight at the spot, which keeps her out of the volumes in between; each call
    // therefore sets off the one volume under test. The steps after it let the physics report her.
    auto walkInto = [&](const std::string& path) {
        ASSERT_TRUE(PhysicsWorld::Of(world.engine()).Teleport(*player, At(path))) << path;
        world.Step(3);
    };
    // A door or animator that is missing reads as false. The loop further down asserts that the
    // three doors exist, so a false later on speaks about the bool and not about a missing door.
    auto door = [&](const std::string& name, const char* parameter) {
        Ref<GameObject> o = world.Find("/World/House/" + name);
        Animator* a = o ? o->GetComponent<Animator>().TryGet() : nullptr;
        return a && a->GetBool(parameter);
    };
    // Judged with all the parents, so content below a switched-off room counts as hidden, and so
    // does a path that is not found.
    auto shown = [&](const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        return o && o->activeInHierarchy();
    };
    auto check = [&](const std::string& path) { return world.Find(path)->GetComponent<DoubleCheck>(); };
    for (const char* name : {"EntranceDoor", "KitchenDoor", "LoungeDoor"}) {
        Ref<GameObject> o = world.Find(std::string("/World/House/") + name);
        ASSERT_TRUE(o) << name;
        // Checked first, because the next line takes child 0 without asking.
        ASSERT_GE(o->transform().childCount(), 2u) << name;
        // The outer trigger finds its opposite by position, so Inside has to stay the first child;
        // the inner one finds Outside by name.
        EXPECT_EQ(o->transform().GetChild(0).gameObject().name, "Inside") << name << ": the outside trigger's opposite";
        EXPECT_TRUE(o->transform().Find("Outside")) << name << ": the inside trigger's opposite";
    }

    // In by the front door: it opens outward, the hall's content comes on and its double check counts down ...
    walkInto("/World/House/EntranceDoor/Outside");
    EXPECT_TRUE(door("EntranceDoor", "openDoor"));
    EXPECT_TRUE(shown("/World/House/HallDecor"));
    // The count flag means that the content is on trial: it goes off again unless she is seen
    // further in.
    EXPECT_TRUE(check("/World/House/HallDecor/DoubleCheck")->count);
    // ... until she walks on into the hall: the content stays.
    walkInto("/World/House/HallDecor/DoubleCheck");
    // Being seen by the double check is what ends the trial. After that the wait of 11 s, longer
    // than the 10 s allowed, must not switch the hall off.
    EXPECT_TRUE(check("/World/House/HallDecor/DoubleCheck")->PlayerEntered);
    world.Advance(11.0);
    EXPECT_TRUE(shown("/World/House/HallDecor"));
    // The same wait is well past the door's own delay, so the bool must have dropped by now.
    EXPECT_FALSE(door("EntranceDoor", "openDoor"));

    // Into the kitchen by the hall door: its content comes on; she turns back, and 10 s later it goes off.
    walkInto("/World/House/KitchenDoor/Outside");
    EXPECT_TRUE(door("KitchenDoor", "openDoor"));
    EXPECT_TRUE(shown("/World/House/KitchenDecor"));
    EXPECT_TRUE(check("/World/House/KitchenDecor/DoubleCheck")->count);
    // The hall lies outside the kitchen's double check, so its countdown runs on to the end.
    walkInto("/World/House/Hall");
    world.Advance(11.0);
    EXPECT_FALSE(shown("/World/House/KitchenDecor"));
    // Coming in from the lounge brings it back.
    walkInto("/World/House/KitchenCheck");
    // She has not used the hall door this time, so it is the check volume on its own that brings
    // the content back.
    EXPECT_TRUE(shown("/World/House/KitchenDecor"));

    // Out of the kitchen by the hall door: it opens inward, and 5 s later the kitchen's content goes off.
    walkInto("/World/House/KitchenDoor/Inside");
    EXPECT_TRUE(door("KitchenDoor", "inside"));
    // The opposite volume is off while the door stands open, so her walk on into the hall is not
    // taken for a new entry.
    EXPECT_FALSE(shown("/World/House/KitchenDoor/Outside"));
    walkInto("/World/House/Hall");
    // Half a second over the 5 s delay. The door shuts, the outer volume returns and the kitchen's
    // content goes off, all within this wait.
    world.Advance(5.5);
    EXPECT_FALSE(door("KitchenDoor", "inside"));
    EXPECT_TRUE(shown("/World/House/KitchenDoor/Outside"));
    EXPECT_FALSE(shown("/World/House/KitchenDecor"));

    // The lounge door from the hall opens for good; out of the lounge its content goes off behind her.
    walkInto("/World/House/LoungeDoor/Outside");
    EXPECT_TRUE(door("LoungeDoor", "openDoor"));
    walkInto("/World/House/Lounge/Centre");
    // Leaving the lounge sets the inside bool while openDoor is still on from her entry, unlike at
    // the other two doors.
    walkInto("/World/House/LoungeDoor/Inside");
    EXPECT_TRUE(door("LoungeDoor", "inside"));
    walkInto("/World/House/Hall");
    world.Advance(5.5);
    EXPECT_FALSE(shown("/World/House/LoungeDecor"));
    // Read after the wait that clears the bool at the other doors: here openDoor has to outlast
    // it, though the room behind has gone off.
    EXPECT_TRUE(door("LoungeDoor", "openDoor"));

    // Out by the front door: 5 s later the hall's content goes off.
    walkInto("/World/House/EntranceDoor/Inside");
    EXPECT_TRUE(door("EntranceDoor", "inside"));
    // In the street she stands clear of the house's volumes, so nothing she touches brings the
    // hall's content back during the wait.
    walkInto("/World/Street/HouseFront");
    world.Advance(5.5);
    EXPECT_FALSE(shown("/World/House/HallDecor"));
    // Taken at the end, so it covers the whole round: an error logged at any of the doors fails
    // the test.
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
    // Reachable is decided by the collider and not by the object being active: the item can lie in
    // view and still not answer her until its box is on.
    auto itemReachable = [&] {
        Ref<BoxCollider> box = world.Find("/LevelManager/L1Specifics/TailItem1")->GetComponent<BoxCollider>();
        return box && box->enabled();
    };
    // The item must be out of reach at first, or the check after the tailgate opens would prove
    // nothing.
    EXPECT_FALSE(itemReachable());
    ASSERT_TRUE(PhysicsWorld::Of(world.engine()).Teleport(*player, At("/Car/Tailgate/TailgateStand")));
    world.Step(3);
    // Fatal, because the press that follows needs this button to be showing.
    ASSERT_TRUE(shown("/Hud/OpenTailButton"));
    std::string why;
    ASSERT_TRUE(world.Press("/Hud/OpenTailButton", &why)) << why;
    world.Step(2);
    // The close button and the item's collider are both expected from the one press on the open
    // button.
    EXPECT_TRUE(shown("/Hud/CloseTailButton"));
    EXPECT_TRUE(itemReachable());
    // Closed, it stops watching: the item stays reachable while she stands there, and the open button comes
    // back only when she steps up to the tailgate again.
    ASSERT_TRUE(world.Press("/Hud/CloseTailButton", &why)) << why;
    world.Step(2);
    EXPECT_FALSE(shown("/Hud/CloseTailButton"));
    EXPECT_FALSE(shown("/Hud/OpenTailButton"));
    // She is moved off to the street, so leaving the volume is what triggers the clean-up, without
    // a press on anything.
    ASSERT_TRUE(PhysicsWorld::Of(world.engine()).Teleport(*player, At("/World/Street/HouseFront")));
    world.Step(3);
    EXPECT_FALSE(shown("/Hud/OpenTailButton"));
    EXPECT_FALSE(shown("/Hud/CloseTailButton"));
    // The item was still reachable as she left, so this shows that leaving is what puts it out of
    // reach again.
    EXPECT_FALSE(itemReachable());
    EXPECT_EQ(world.ErrorCount(), 0);
}

// The play scene's audio manager lives on across scene loads, once: a restart's copy gives way to the first.
TEST_F(WorldTest, ThePlaySceneKeepsOneAudioManagerAcrossARestart) {
    world.Step();
    // Keeps a handle on the object itself and not just its path, since after the restart a copy
    // from the scene file would have the same path.
    const Ref<AudioManager> first = AudioManager::instance;
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->gameObject().activeInHierarchy());
    // Loaded a second time as a restart does, which brings in the scene file's own audio manager
    // beside the living one.
    world.LoadContentScene("MainScene");
    world.Step(2);
    // The static must still name the first manager, so a copy that put itself in its place fails
    // here.
    EXPECT_TRUE(AudioManager::instance == first.TryGet());
    int managers = 0;
    // Goes through all the loaded scenes, because an object kept across loads need not belong to
    // the scene just loaded; looking there alone could miss it or a second one.
    for (Scene* scene : world.engine().scenes().loadedScenes())
        scene->ForEachObject([&](GameObject& o) { managers += o.GetComponent<AudioManager>() ? 1 : 0; });
    EXPECT_EQ(managers, 1);
}
