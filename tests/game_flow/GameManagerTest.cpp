/*
 * Drives the game manager through a simulated play scene and checks what the player would meet:
 * pop-ups, countdown, coins, saved settings, advert requests and the time scale. Most tests create
 * a TestWorld, write the saved settings, build a PlayScene on top and then move time on, in that
 * order, because start-up reads the settings. Buttons are then imitated by calling the manager's
 * methods directly, and the results are read from the scene objects, the settings store and the
 * advert service. Delays are pinned by sampling just before and just after they end. LevelState
 * and Time::timeScale are static state that outlives a single call, so tests reset or restore them
 * by hand. The last test loads the real MainScene and presses its buttons by path instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "characters/PlayerSwitching.h"
#include "effects/EffectsRegistration.h"
#include "engine/Log.h"
#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "engine/Scene.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/audio/AudioListener.h"
#include "engine/kits/AdsService.h"
#include "front_end/MenuRegistration.h"
#include "front_end/ShopRegistration.h"
#include "game_flow/GameFlowRegistration.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelFlowRegistration.h"
#include "vehicles/VehicleCamera.h"
#include "PlayScene.h"

using engine::SettingsStore;
using engine::Time;
using game_flow_test::PlayScene;
using testing_support::TestWorld;
using Utility::LevelState;

namespace {

// LevelState is static and would carry a level, a cleared flag or a fail count from one test into
// the next, so it is reset on both sides of a test. These hooks run once per TEST_F; tests that
// build several worlds in a loop or in blocks must call the reset themselves when they need a
// fresh state.
struct GameManagerTest : ::testing::Test {
    void SetUp() override { game_flow_test::ResetLevelState(); }
    void TearDown() override { game_flow_test::ResetLevelState(); }
};

// Matches a whole request line, so a banner request with a different size or position does not
// count.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Matches a fragment of the message at exactly one level; the same text logged at another level is
// not counted.
int LogCount(engine::LogLevel level, const std::string& text) {
    int n = 0;
    for (const auto& line : engine::Log::Peek())
        if (line.level == level && line.message.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace

TEST_F(GameManagerTest, SavedLevelIndexStartsThatLevel) {
    struct Case {
        int saved;  // -1000: key absent
        int level;
    };
    // The saved value is a zero-based index while CurrentLevel counts from one: 3 starts level 4,
    // 9 starts level 10, and an absent key starts level 1 just as index 0 would.
    for (const Case c : {Case{-1000, 1}, Case{3, 4}, Case{9, 10}}) {
        SCOPED_TRACE(c.saved);
        game_flow_test::ResetLevelState();
        TestWorld world;
        // Must come before the play scene is built and stepped, or start-up would not see the
        // saved level.
        if (c.saved != -1000) SettingsStore::Current().SetInt("Level", c.saved);
        PlayScene play(world);
        world.Step();
        EXPECT_EQ(LevelState::CurrentLevel, c.level);
        // The groups are zero-based, so level 4 is found at index 3.
        EXPECT_TRUE(play.levelGroups[c.level - 1]->activeSelf()) << "the level's set-up ran";
        EXPECT_EQ(SettingsStore::Current().GetInt("panel"), 0);
    }
}

TEST_F(GameManagerTest, SavedIndexOutsideTheLevelsStartsNothingButTheHudRuns) {
    // 10 is the first index past the last level, since index 9 already means level 10; -1 covers
    // the lower edge and 99 a value far outside.
    for (int saved : {10, -1, 99}) {
        SCOPED_TRACE(saved);
        game_flow_test::ResetLevelState();
        TestWorld world;
        SettingsStore::Current().SetInt("Level", saved);
        SettingsStore::Current().SetInt("TotalScore", -7);  // shown as it is
        PlayScene play(world);
        // Three seconds is well past the two-second wait of the start pop-up, so finding it closed
        // shows that it was not scheduled, rather than merely still waiting.
        world.Advance(3.0);
        EXPECT_EQ(LevelState::CurrentLevel, 0);
        EXPECT_FALSE(play.start->activeSelf());
        for (auto* group : play.levelGroups) EXPECT_FALSE(group->activeSelf());
        EXPECT_EQ(play.score->text, "-7");
    }
}

TEST_F(GameManagerTest, StartPopUpOpensTwoSecondsAfterLoad) {
    TestWorld world;
    PlayScene play(world);
    auto& ads = engine::AdsService::Get();
    world.Advance(1.9);
    EXPECT_FALSE(play.start->activeSelf());
    EXPECT_TRUE(play.joystick->activeSelf());
    // Taking the requests empties the list, so what is read after the pop-up opens was asked for
    // by the pop-up and not by the scene load.
    ads.TakeRequests();
    world.Advance(0.2);
    EXPECT_TRUE(play.start->activeSelf());
    EXPECT_FALSE(play.joystick->activeSelf());
    EXPECT_EQ(Time::timeScale, 1.0f) << "the start pop-up shows while time runs";
    const auto requests = ads.TakeRequests();
    EXPECT_TRUE(Contains(requests, "banner show bottom medium-rectangle"));
    EXPECT_TRUE(Contains(requests, "banner hide top"));

    play.gm->startok();
    EXPECT_FALSE(play.start->activeSelf());
    EXPECT_TRUE(play.joystick->activeSelf());
    EXPECT_EQ(SettingsStore::Current().GetInt("panel"), 1);
    // The list was emptied when the pop-up's requests were taken, so this interstitial can come
    // only from the calls since then, which means from startok.
    EXPECT_TRUE(Contains(ads.TakeRequests(), "interstitial 7"));
}

TEST_F(GameManagerTest, PauseHoldsCountdownAndSequencesUntilResume) {
    TestWorld world;
    PlayScene play(world);
    // One of the two seconds before the start pop-up is used up here; the rest must still be
    // outstanding after the pause.
    world.Advance(1.0);
    play.gm->PauseMenu();
    EXPECT_TRUE(play.pause->activeSelf());
    EXPECT_FALSE(play.joystick->activeSelf());
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_EQ(engine::AudioListener::volume, 0.0f);

    const float countdown = play.lm->time;
    const std::string shown = play.timeText->text;
    // Counted in frames, not seconds: the frames do run, but with a time scale of zero neither the
    // countdown nor the pending wait may move.
    world.Step(300);
    EXPECT_EQ(play.lm->time, countdown);
    EXPECT_EQ(play.timeText->text, shown);
    EXPECT_FALSE(play.start->activeSelf()) << "the start pop-up's wait is held";

    play.gm->Resume();
    EXPECT_FALSE(play.pause->activeSelf());
    EXPECT_TRUE(play.joystick->activeSelf());
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(engine::AudioListener::volume, 1.0f);
    // 1.0 s before the pause plus 0.9 s now makes 1.9 s of play, still short of two; the next 0.2
    // s crosses the limit. Had the wait run on during the pause, the pop-up would already be open
    // here.
    world.Advance(0.9);
    EXPECT_FALSE(play.start->activeSelf());
    EXPECT_LT(play.lm->time, countdown);
    world.Advance(0.2);
    EXPECT_TRUE(play.start->activeSelf());
}

// Each load is a fresh world, as a restart reloads the scene; the fail counter carries over.
TEST_F(GameManagerTest, FailuresAlternateBetweenFailurePopUpAndSkipOfferAcrossReloads) {
    // There is deliberately no reset inside the loop: the fail counter has to survive from load to
    // load for the two pop-ups to take turns.
    const bool skipOffer[] = {false, true, false, true};
    for (int load = 0; load < 4; ++load) {
        SCOPED_TRACE(load);
        TestWorld world;
        PlayScene play(world, 1.0f);
        world.Advance(1.1);  // the countdown has run out
        EXPECT_FALSE(play.timeText->gameObject().activeInHierarchy());
        // The one-second countdown ends at 1.0 s and the pop-up follows two seconds later: at 2.9
        // s both are still closed, at 3.2 s one of them is open.
        world.Advance(1.8);
        EXPECT_FALSE(play.failed->activeSelf());
        EXPECT_FALSE(play.failSkip->activeSelf());
        world.Advance(0.3);
        EXPECT_EQ(play.failSkip->activeSelf(), skipOffer[load]);
        EXPECT_EQ(play.failed->activeSelf(), !skipOffer[load]);
        EXPECT_FALSE(play.joystick->activeSelf());
        EXPECT_EQ(Time::timeScale, 0.0f);

        // Reported once: running on opens nothing more and leaves the counter alone.
        const int counter = LevelState::getfailCounter();
        // The pop-up has stopped time, so without this the five seconds would pass with nothing
        // moving and the check for a second report would prove nothing.
        Time::timeScale = 1.0f;
        world.Advance(5.0);
        EXPECT_EQ(LevelState::getfailCounter(), counter);
        EXPECT_EQ(play.failSkip->activeSelf(), skipOffer[load]);
        EXPECT_EQ(play.failed->activeSelf(), !skipOffer[load]);
    }
}

TEST_F(GameManagerTest, LevelWonAndLeftThroughNextPaysFifteenHundredOnce) {
    struct Case {
        int levelIndex, savedQuest, level, expectedSavedQuest, interstitial;
    };
    // The index plus one is stored as the next level, while SavedQuest keeps the higher of its old
    // value and that number: 0 becomes 1, 7 stays 7 although level 5 was saved, and 2 is raised to
    // 7.
    for (const Case c : {Case{0, 0, 1, 1, 4}, Case{4, 7, 5, 7, 7}, Case{6, 2, 7, 7, 0}}) {
        SCOPED_TRACE(c.levelIndex);
        game_flow_test::ResetLevelState();
        TestWorld world;
        auto& store = SettingsStore::Current();
        store.SetInt("Level", c.levelIndex);
        store.SetInt("SavedQuest", c.savedQuest);
        store.SetInt("TotalScore", 100);
        PlayScene play(world);
        world.Advance(3.0);
        play.gm->startok();

        LevelState::MakelevelCleared();  // the end of the level manager's success sequence
        world.Advance(1.9);
        // The payment comes in two parts: 100 saved plus 500 on success gives 600, and Next adds
        // 1000 to make 1600.
        EXPECT_EQ(PlayScene::Coins(), 600) << "the success pop-up's coins come at once";
        EXPECT_FALSE(play.success->activeSelf());
        world.Advance(0.2);
        EXPECT_TRUE(play.success->activeSelf());
        EXPECT_EQ(Time::timeScale, 0.0f);

        // The flag raised again (a second success path) opens nothing and pays nothing.
        LevelState::MakelevelCleared();
        // Time stands still under the success pop-up; it has to run again for a wrongly started
        // second sequence to get as far as paying.
        Time::timeScale = 1.0f;
        world.Advance(3.0);
        EXPECT_EQ(PlayScene::Coins(), 600);

        // Drops the requests made up to now, so the count below covers the two presses of Next
        // alone.
        engine::AdsService::Get().TakeRequests();
        play.gm->Next();
        play.gm->Next();  // a second press while the level selection loads
        EXPECT_EQ(PlayScene::Coins(), 1600);
        EXPECT_EQ(store.GetInt("Level"), c.level);
        EXPECT_EQ(store.GetInt("SavedQuest"), c.expectedSavedQuest);
        const auto requests = engine::AdsService::Get().TakeRequests();
        // Counted rather than just looked up, because the second press must not ask for another
        // interstitial.
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "interstitial " + std::to_string(c.interstitial)), 1);
    }
}

TEST_F(GameManagerTest, HugeSavedScoreIsShownAndSaturates) {
    TestWorld world;
    // Leaves room for 100 more coins. The 500 for success already goes past the limit, and the
    // 1000 from Next must then leave the total at the maximum instead of wrapping to a negative
    // number.
    SettingsStore::Current().SetInt("TotalScore", std::numeric_limits<int>::max() - 100);
    PlayScene play(world);
    world.Step();
    EXPECT_EQ(play.score->text, std::to_string(std::numeric_limits<int>::max() - 100));
    LevelState::MakelevelCleared();
    world.Advance(2.1);
    play.gm->Next();
    EXPECT_EQ(PlayScene::Coins(), std::numeric_limits<int>::max());
}

TEST_F(GameManagerTest, StartOkSchedulesTheRatingInLevelThreeAndTheTalkPanelInLevelSix) {
    {
        TestWorld world;
        // Index 2 is level three.
        SettingsStore::Current().SetInt("Level", 2);
        PlayScene play(world);
        world.Advance(2.1);
        play.gm->startok();
        // The rating is timed from startok, not from the load: closed at 9.9 s after it, open at
        // 10.1 s.
        world.Advance(9.9);
        EXPECT_FALSE(play.rateus->activeSelf());
        world.Advance(0.2);
        EXPECT_TRUE(play.rateus->activeSelf());
        EXPECT_EQ(Time::timeScale, 1.0f);
        // The pop-up appears while time still runs and the pause falls within the next half
        // second, so the two are checked separately.
        world.Advance(0.5);
        EXPECT_EQ(Time::timeScale, 0.0f);
        play.gm->later();
        EXPECT_FALSE(play.rateus->activeSelf());
        EXPECT_TRUE(play.joystick->activeSelf());
        EXPECT_EQ(Time::timeScale, 1.0f);
    }
    // The blocks share one TEST_F, so the fixture's own reset does not run between them.
    game_flow_test::ResetLevelState();
    {
        // Closed at once, before the pause would fall: the game must not freeze with no pop-up to resume it.
        TestWorld world;
        SettingsStore::Current().SetInt("Level", 2);
        PlayScene play(world);
        world.Advance(2.1);
        play.gm->startok();
        world.Advance(10.1);
        ASSERT_TRUE(play.rateus->activeSelf());
        play.gm->later();
        // Runs past the moment when the delayed pause would have fallen, had closing the pop-up
        // not called it off.
        world.Advance(1.0);
        EXPECT_FALSE(play.rateus->activeSelf());
        EXPECT_EQ(Time::timeScale, 1.0f);
    }
    game_flow_test::ResetLevelState();
    {
        TestWorld world;
        // Index 5 is level six.
        SettingsStore::Current().SetInt("Level", 5);
        PlayScene play(world);
        world.Step();
        // Switched on from outside, as other code might do; the manager hides it again within a
        // frame as long as the start is unconfirmed. The same switch after startok must stick.
        play.talkPanel->SetActive(true);
        world.Step();
        EXPECT_FALSE(play.talkPanel->activeSelf()) << "the talk pop-up stays hidden until the start is confirmed";
        world.Advance(2.1);
        play.gm->startok();
        EXPECT_TRUE(play.talkpanel6->activeSelf());
        // This panel opens at once on startok and closes by itself about four seconds later: still
        // up at 3.9 s, gone at 4.1 s.
        world.Advance(3.9);
        EXPECT_TRUE(play.talkpanel6->activeSelf());
        world.Advance(0.2);
        EXPECT_FALSE(play.talkpanel6->activeSelf());
        play.talkPanel->SetActive(true);
        world.Step();
        EXPECT_TRUE(play.talkPanel->activeSelf());
    }
}

// Every pop-up handler pressed twice while paused, then play resumed: the level still ends as it should.
TEST_F(GameManagerTest, HandlersPressedTwiceOrWhilePausedKeepTheFlow) {
    TestWorld world;
    PlayScene play(world);
    world.Advance(2.1);
    play.gm->startok();
    play.gm->startok();
    EXPECT_FALSE(play.start->activeSelf());
    EXPECT_EQ(Time::timeScale, 1.0f);

    using Handler = void (Managers::GameManagerMaster::*)();
    const Handler handlers[] = {
        &Managers::GameManagerMaster::PauseMenu,   &Managers::GameManagerMaster::skipno,
        &Managers::GameManagerMaster::SkipNoButton, &Managers::GameManagerMaster::skip,
        &Managers::GameManagerMaster::okdone,      &Managers::GameManagerMaster::later,
        &Managers::GameManagerMaster::cargame,     &Managers::GameManagerMaster::Rateus,
        &Managers::GameManagerMaster::OpenReport,  &Managers::GameManagerMaster::CloseReport,
        &Managers::GameManagerMaster::aftersSuccess, &Managers::GameManagerMaster::ShowInstructnions,
        &Managers::GameManagerMaster::HideInstructions};
    for (Handler h : handlers) {
        // Pausing before each handler gives them all the same starting point, whatever the one
        // before has opened or resumed.
        play.gm->PauseMenu();
        (play.gm->*h)();
        (play.gm->*h)();
        world.Step(2);
    }
    play.gm->Resume();
    play.gm->Resume();
    play.failed->SetActive(false);  // closed by its own buttons in the game
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_FALSE(play.pause->activeSelf());
    EXPECT_TRUE(play.joystick->activeSelf());

    // The handlers above may have changed the total, so the success payment is measured against
    // the coins held now.
    const int coins = PlayScene::Coins();
    LevelState::MakelevelCleared();
    world.Advance(2.1);
    EXPECT_TRUE(play.success->activeSelf());
    EXPECT_EQ(PlayScene::Coins(), coins + 500);
    EXPECT_EQ(Time::timeScale, 0.0f);
}

TEST_F(GameManagerTest, PauseCamHoldsTheFollowCameraForHalfASecond) {
    TestWorld world;
    PlayScene play(world);
    auto& camera = world.Create("FollowCamera");
    auto& follow = camera.AddComponent<CameraRelated::VehicleCamera>();
    // PauseCamMovement gets no camera passed in; the test supplies it through the switching
    // component on the manager's own object.
    play.gm->gameObject().AddComponent<PlayerSwitching>().cam = &camera;
    world.Step();

    play.gm->PauseCamMovement();
    EXPECT_FALSE(follow.enabled());
    // Sampled at 0.4 s and 0.6 s, on either side of the half second.
    world.Advance(0.4);
    EXPECT_FALSE(follow.enabled());
    world.Advance(0.2);
    EXPECT_TRUE(follow.enabled());
}

TEST_F(GameManagerTest, RestartPressedTwiceReloadsOnce) {
    TestWorld world;
    int builds = 0;
    const std::string name = world.scene().name();
    // Registers a counting builder under the current scene's own name, which is what a restart
    // loads. The world's scene already exists at this point, so the counter starts at zero and
    // counts reloads alone.
    world.engine().scenes().Register(name, -1, [&builds](engine::Scene&) {
        ++builds;
        return true;
    });
    PlayScene play(world);
    world.Step();
    play.gm->Restart();
    play.gm->Restart();
    // Ten frames leave time for a second queued load to show up in the counter.
    world.Step(10);
    EXPECT_EQ(builds, 1);
}

TEST_F(GameManagerTest, WithoutBannerRequesterBannersAreSkippedWithOneWarning) {
    TestWorld world;
    // The countdown has to be spelled out because the advert switch is the parameter after it.
    PlayScene play(world, 250.0f, /*ads=*/false);
    world.Advance(2.1);
    play.gm->startok();
    play.gm->PauseMenu();
    play.gm->Resume();
    play.gm->ShowInstructnions();
    play.gm->HideInstructions();
    // Several pop-ups have opened and closed by now, yet the missing requester is reported a
    // single time, not once per pop-up.
    EXPECT_EQ(LogCount(engine::LogLevel::Warning, "no banner requester"), 1);
    EXPECT_EQ(LogCount(engine::LogLevel::Error, "Advert request"), 0);
    EXPECT_FALSE(play.pause->activeSelf()) << "the pop-ups work as before";
    EXPECT_EQ(Time::timeScale, 1.0f);
}

// ---- the play scene's own content ----

namespace {

// The flag makes the registration happen once per process, even if more tests come to call this.
// It must run before a world loads MainScene, whose content names these types.
void AddPlaySceneTypes() {
    static bool added = false;
    if (added) return;
    added = true;
    // The play scene holds every subsystem's components.
    TestWorld::AddTypes(RegisterGameTypes);
}

}  // namespace

TEST_F(GameManagerTest, MainSceneStartsLevelOneWithItsHud) {
    AddPlaySceneTypes();
    TestWorld world;
    const auto problems = world.LoadContentScene("MainScene");
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());

    // The dotted name reaches into the nested behaviours record, and an object reference reads
    // back as its scene path, so this checks the links made in the content.
    EXPECT_EQ(world.Get("/LevelManager", "Managers::LevelManager", "lbehaviours.m_TalkButton"), "/Hud/TalkButton");
    EXPECT_EQ(world.Get("/LevelManager", "Managers::LevelManager", "m_Joystick"), "/Hud/New_joystick");

    world.Step();
    EXPECT_EQ(*engine::StaticFields::Global().Get("LevelState.CurrentLevel"), "1");
    // 4:09 stands for 249 whole seconds, read after the first frame has already taken its share of
    // the countdown.
    EXPECT_EQ(world.Get("/LevelManager/LevelHud/TimerPanel/TimeText", "Text", "text"), "4:09");
    EXPECT_EQ(world.Get("/Hud/InstructionPanel/InstructionText", "Text", "text"),
              "Take your bag, get on bike and go to school!");

    // One frame has already run, so the wait stops at 1.85 s instead of 1.9 s to stay clear of the
    // two-second mark.
    world.Advance(1.85);
    EXPECT_FALSE(world.Find("/PopUps/StartPopUp")->activeSelf());
    world.Advance(0.2);
    EXPECT_TRUE(world.Find("/PopUps/StartPopUp")->activeSelf());

    std::string why;
    // Goes through the button in the scene rather than calling startok, so a broken link in the
    // content fails here, with the reason in why.
    EXPECT_TRUE(world.Press("/PopUps/StartPopUp/Window/Ok", &why)) << why;
    world.Step();
    EXPECT_FALSE(world.Find("/PopUps/StartPopUp")->activeSelf());
    EXPECT_TRUE(world.Find("/Hud/New_joystick")->activeSelf());
    EXPECT_TRUE(world.Find("/LevelManager/LevelHud/TutorialPanel/Page0")->activeSelf()) << "level one's tutorial";

    // The pages are confirmed in order, with a frame after each press so that the next page is up
    // before its button is pressed; after the last one the whole panel closes.
    for (const char* page : {"Page0", "Page1", "Page2"}) {
        EXPECT_TRUE(world.Press(std::string("/LevelManager/LevelHud/TutorialPanel/") + page + "/Ok", &why)) << why;
        world.Step();
    }
    EXPECT_FALSE(world.Find("/LevelManager/LevelHud/TutorialPanel")->activeSelf());

    EXPECT_TRUE(world.Press("/Hud/PauseButton", &why)) << why;
    world.Step();
    EXPECT_TRUE(world.Find("/PopUps/PausePopUp")->activeSelf());
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(world.Press("/PopUps/PausePopUp/Window/Resume", &why)) << why;
    world.Step();
    EXPECT_FALSE(world.Find("/PopUps/PausePopUp")->activeSelf());
    EXPECT_EQ(Time::timeScale, 1.0f);
    // Checks the log as a whole, so an error raised at any step above fails the test even where
    // the visible state looked right.
    for (const auto& line : engine::Log::Peek())
        EXPECT_NE(line.level, engine::LogLevel::Error) << line.message;
}
