/*
 * Drives a level manager one simulated frame at a time and checks what it does to the HUD, the
 * camera, the sound and the level state. The fixture builds bare objects, wires them into both
 * managers and takes one step, so each test begins with the level manager started. Tests then call
 * its methods or write its fields, advance the world to just before and just after a deadline, and
 * read the outcome from the wired objects. Level number, cleared flag and name list are static, so
 * the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/Pointer.h"
#include "effects/RotateAroundObject.h"
#include "engine/Time.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/kits/BikeCamera.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/Text.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "support/TestWorld.h"

using namespace engine;
using Managers::GameManagerMaster;
using Managers::LevelManager;
using Utility::LevelObjectsController;
using Utility::LevelState;
using testing_support::TestWorld;

namespace {

// Length of one world step. Adding it to a countdown value cancels the step that follows, so a
// case can name the time left after the frame.
constexpr float kFrame = 1.0f / 60.0f;

// A level manager wired to the HUD pieces it switches, and a game manager that never starts
// (its Start would run a level set-up of its own).
struct LevelManagerTest : ::testing::Test {
    // Has to stay the first member: the references below are initialised from it in declaration
    // order.
    TestWorld world;
    GameObject& gmObject = world.Create("GameManager");
    AudioSource& gmSource = gmObject.AddComponent<AudioSource>();
    GameManagerMaster& gm = gmObject.AddComponent<GameManagerMaster>();
    GameObject& upButton = world.Create("UpButton");
    Text& instructionText = world.CreateWith<Text>("InstructionText");
    Joystick& joystick = world.CreateWith<Joystick>("New_joystick");
    RotateAroundObject& orbit = world.CreateWith<RotateAroundObject>("PlayerCamera");
    GameObject& timerPanel = world.Create("TimerPanel");
    Text& timeText = world.CreateWith<Text>("TimeText");
    GameObject& secondaryHud = world.Create("SecondaryHud");
    // A child of the secondary HUD, so a test can tell hiding these controls from hiding the whole
    // HUD.
    GameObject& selfieControls = world.Create("Controls", &secondaryHud);
    GameObject& runButton = world.Create("RunButton");
    GameObject& bikeCanvas = world.Create("BikeCanvas");
    GameObject& player = world.Create("Player");
    GameObject& lmObject = world.Create("LevelManager");
    AudioSource& lmSource = lmObject.AddComponent<AudioSource>();
    LevelManager& lm = lmObject.AddComponent<LevelManager>();

    void SetUp() override {
        // Must come before the step at the end of this method, because that step is what would run
        // Start on an enabled component.
        gm.SetEnabled(false);
        gm.m_UpButton = &upButton;
        gm.m_InstructionText = &instructionText;
        orbit.SetEnabled(false);
        lm.m_GameManager = &gmObject;
        lm.m_Joystick = &joystick.gameObject();
        lm.m_PlayerCamera = &orbit.gameObject();
        lm.m_TimerPanel = &timerPanel;
        lm.m_TimeText = &timeText;
        lm.m_SecondaryHud = &secondaryHud;
        lm.m_RunButton = &runButton;
        lm.m_BikeCanas = &bikeCanvas;
        lm.m_Player = &player;
        // Starts hidden, so a test that finds it active knows that the level manager showed it.
        timerPanel.SetActive(false);
        // Level three ends by itself when the name list is empty, as it is here, so the default is
        // a level without that rule.
        LevelState::CurrentLevel = 1;
        LevelState::levelUncleared();
        LevelObjectsController::Names.clear();
        world.Step();  // Start: the level manager takes the game manager
    }
    // The time scale is static and some tests leave it at zero; without this the next test's clock
    // would stand still.
    void TearDown() override { Time::timeScale = 1.0f; }
};

}  // namespace

TEST_F(LevelManagerTest, CountdownTextShowsMinutesAndTwoDigitSeconds) {
    struct Case {
        float left;  // before the frame
        const char* shown;
    };
    // Minutes and seconds are cut, not rounded: 250 s less a frame is 249.98 s, so 249 whole
    // seconds, 4 × 60 + 9. In the same way 59.5 s stays "0:59" instead of becoming "1:00".
    const Case cases[] = {
        {250.0f, "4:09"},            // 250 s less one frame
        {59.5f + kFrame, "0:59"},
        {60.0f + kFrame, "1:00"},
        {0.01f, "0:00"},             // the frame that crosses zero shows no negative minute
    };
    lm.StartTime();
    EXPECT_TRUE(timerPanel.activeSelf());
    for (const Case& c : cases) {
        // Written straight before the step, so each case stands alone and does not inherit time
        // from the one before.
        lm.time = c.left;
        world.Step();
        EXPECT_EQ(timeText.text, c.shown) << c.left;
    }
}

TEST_F(LevelManagerTest, CountdownHoldsWhilePausedAndResumes) {
    lm.StartTime();
    world.Step();
    ASSERT_EQ(timeText.text, "4:09");
    // The text changes once a second only, so the raw value is kept to catch a smaller drift
    // during the pause.
    const float left = lm.time;

    Time::timeScale = 0.0f;
    // 120 frames are two seconds; a countdown that ignored the pause would show "4:07".
    world.Step(120);
    EXPECT_FLOAT_EQ(lm.time, left);
    EXPECT_EQ(timeText.text, "4:09");

    Time::timeScale = 1.0f;
    world.Advance(1.0);
    EXPECT_EQ(timeText.text, "4:08");
}

TEST_F(LevelManagerTest, ExpiryIsReportedOnceToTheGameManager) {
    lm.StartTime();
    lm.time = 0.02f;
    world.Step(2);  // 0.02 → 0.003 → −0.013: still counting on the frame it crosses zero
    EXPECT_FALSE(gm.isfailed);
    EXPECT_TRUE(lm.readytoGo);

    // The third step finds the time already below zero, and this is the frame that reports the
    // failure and switches the timer and joystick off.
    world.Step();
    EXPECT_TRUE(gm.isfailed);
    EXPECT_FALSE(lm.readytoGo);
    EXPECT_FALSE(timerPanel.activeSelf());
    EXPECT_FALSE(joystick.gameObject().activeSelf());

    // The flag is cleared by hand, so a second report within the next half second would show up as
    // true again.
    gm.isfailed = false;
    world.Step(30);
    EXPECT_FALSE(gm.isfailed);
}

// The sequence has two deadlines, about 4 s and 7 s after Success. The waits add up to 3.9, 4.1,
// 6.9 and 7.1 s, one on each side of both.
TEST_F(LevelManagerTest, SuccessSequenceOrbitsTheCameraAndClearsTheLevelSevenSecondsLater) {
    BikeCamera& bikeCamera = orbit.gameObject().AddComponent<BikeCamera>();  // won while riding
    lm.SuccessAudio = std::make_shared<AudioClip>("win", std::vector<std::int16_t>(4410, 1000));
    auto& silent = *AudioSystem::Of(world.engine()).silent();
    // Empties the record of played sounds, so the count of one below covers only what Success
    // causes.
    silent.ClearPlayed();

    lm.Success();
    world.Advance(3.9);
    EXPECT_FALSE(lm.islevelEnded);
    EXPECT_FALSE(orbit.enabled());
    EXPECT_TRUE(secondaryHud.activeSelf());

    world.Advance(0.2);
    EXPECT_TRUE(lm.islevelEnded);
    EXPECT_TRUE(orbit.enabled());
    EXPECT_TRUE(orbit.player == &player.transform());
    EXPECT_FALSE(bikeCanvas.activeSelf());
    EXPECT_FALSE(bikeCamera.enabled());
    EXPECT_FALSE(secondaryHud.activeSelf());
    EXPECT_FALSE(joystick.gameObject().activeSelf());
    // The game manager's own source is turned down at the same moment, while the win clip plays
    // from the level manager's source.
    EXPECT_FLOAT_EQ(gmSource.volume, 0.2f);
    ASSERT_EQ(silent.played().size(), 1u);
    EXPECT_EQ(silent.played()[0].clip, "win");
    EXPECT_EQ(silent.played()[0].source, "/LevelManager");
    EXPECT_FALSE(LevelState::levelCleared());

    world.Advance(2.8);
    EXPECT_FALSE(LevelState::levelCleared());
    world.Advance(0.2);
    EXPECT_TRUE(LevelState::levelCleared());
}

TEST_F(LevelManagerTest, LevelThreeSucceedsOnceWhenTheLastNameIsGone) {
    LevelState::CurrentLevel = 3;
    LevelObjectsController::Names = {"Tina"};
    world.Step(10);
    EXPECT_FALSE(lm.islevelEnded);

    LevelObjectsController::Names.clear();
    // One step is enough here: the ended flag is set in the frame that finds the list empty,
    // without the four-second wait seen after Success.
    world.Step();
    EXPECT_TRUE(lm.islevelEnded);
    world.Advance(7.1);
    EXPECT_TRUE(LevelState::levelCleared());

    // The list is still empty, so a sequence started again would set the flag within these 8 s,
    // which is longer than the seven it takes.
    LevelState::levelUncleared();
    world.Advance(8.0);
    EXPECT_FALSE(LevelState::levelCleared());
}

TEST_F(LevelManagerTest, SelfieAndPlayerHudSwitches) {
    // All four are switched on first, so the hide call must be what turns them off. The up button
    // is wired to the game manager, not to the level manager.
    GameObject* selfieSet[] = {&selfieControls, &runButton, &timerPanel, &upButton};
    for (GameObject* o : selfieSet) o->SetActive(true);

    lm.hideUIForSelfie();
    for (GameObject* o : selfieSet) EXPECT_FALSE(o->activeSelf()) << o->name;
    EXPECT_TRUE(secondaryHud.activeSelf());
    lm.showUIForSelfie();
    for (GameObject* o : selfieSet) EXPECT_TRUE(o->activeSelf()) << o->name;

    lm.hidePlayerUI();
    EXPECT_FALSE(secondaryHud.activeSelf());
    EXPECT_FALSE(joystick.gameObject().activeSelf());
    lm.showPlayerUI();
    EXPECT_TRUE(secondaryHud.activeSelf());
    EXPECT_TRUE(joystick.gameObject().activeSelf());

    orbit.SetEnabled(true);
    lm.StopCameraRotation();
    EXPECT_FALSE(orbit.enabled());

    // Leaves the time scale at zero; TearDown restores it.
    lm.Tutorial();
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_FALSE(joystick.gameObject().activeSelf());
}

TEST_F(LevelManagerTest, SetUpPlacesThePlayerAimsTheArrowAndStartsTheLevel) {
    GameObject& arrow = world.Create("Arrow", &player);
    Pointer& pointer = arrow.AddComponent<Pointer>();
    GameObject& spawn = world.Create("Spawn1");
    GameObject& start = world.Create("Start", &spawn);
    // Only the child is moved, so the position expected below shows that the player is placed at
    // the spawn's child and not at the spawn itself.
    start.transform().SetPosition({3, 0, 7});
    GameObject& group = world.Create("Level1");
    // The arrow is expected to aim at child 2, so the group needs at least three children.
    for (int i = 0; i < 3; ++i) world.Create("Child" + std::to_string(i), &group);
    group.SetActive(false);
    lm.m_l1PlayerPosition = &spawn;
    lm.m_l1Specifics = &group;

    lm.LevelOne();
    EXPECT_EQ(player.transform().position(), glm::vec3(3, 0, 7));
    EXPECT_TRUE(arrow.activeSelf());
    EXPECT_TRUE(pointer.point == &group.transform().GetChild(2));
    EXPECT_EQ(instructionText.text, "Take your bag, get on bike and go to school!");
    EXPECT_TRUE(group.activeSelf());
    EXPECT_TRUE(lm.getLevelSpecifics() == &group);
    EXPECT_TRUE(lm.readytoGo);
    EXPECT_TRUE(timerPanel.activeSelf());
}

TEST_F(LevelManagerTest, LevelThreeStartsWithTheFullNameListEvenAfterAnUnfinishedAttempt) {
    LevelObjectsController::Names = {"Rose"};  // left over from a failed attempt
    lm.m_l3Specifics = &world.Create("Level3");
    lm.LevelThree();
    // Vector equality checks order and length too: appending to the leftover entry would give four
    // names, and keeping it would give one.
    EXPECT_EQ(LevelObjectsController::Names, (std::vector<std::string>{"Tina", "Rose", "Petter"}));
}
