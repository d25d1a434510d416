/*
 * Checks cut-scenes, tutorial pages, sound cues and the one-instance rule of the two sound
 * classes, each in a small world built in code, then loads the LevelManager prefab to see that its
 * wiring holds. Components are called directly or through a bound call or button press, and the
 * world is then stepped so that starts, timers and removals take effect. Results are read from
 * object states, the log, the settings store and the silent audio backend's list of played clips.
 * Bad indexes must leave a log entry and start nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/BoundCall.h"
#include "engine/SettingsStore.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/kits/CinematicCameraController.h"
#include "engine/kits/TimelineAsset.h"
#include "engine/kits/TimelinePlayer.h"
#include "engine/ui/Image.h"
#include "game_flow/AudioManager.h"
#include "game_flow/CutSceneManager.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelFlowRegistration.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelState.h"
#include "game_flow/SoundManager.h"
#include "game_flow/Tutorials.h"
#include "support/TestWorld.h"

using namespace engine;
using Managers::CutSceneManager;
using Managers::SoundManager;
using testing_support::TestWorld;

namespace {

// Builds a timeline with two camera keys, one at time 0 and one at the very end, so the camera
// track spans the whole duration. Timeline("mid", 4) has keys at 0 and 4 and goes to the parser
// with "mid.json" as its last argument.
TimelineAssetPtr Timeline(const std::string& name, double seconds) {
    nlohmann::json doc = {{"duration", seconds},
                          {"camera",
                           {{{"time", 0}, {"position", {0, 2, -6}}, {"rotation", {10, 0, 0}}},
                            {{"time", seconds}, {"position", {6, 2, 0}}, {"rotation", {10, -90, 0}}}}}};
    return TimelineAsset::Parse(doc, name, name + ".json");
}

// The members after world are references to things it creates, so world must stay the first
// member: it is built before them and destroyed after them.
struct CutSceneTest : ::testing::Test {
    TestWorld world;
    GameObject& levelObject = world.Create("LevelManager");
    Managers::LevelManager& levelManager = levelObject.AddComponent<Managers::LevelManager>();
    CutSceneManager& cutScenes = levelObject.AddComponent<CutSceneManager>();
    CinematicCameraController& cinematic = world.CreateWith<CinematicCameraController>("PlayerCamera");
    TimelinePlayer& director = world.CreateWith<TimelinePlayer>("Director");
    GameObject& talkPanel = world.Create("TalkPanel");

    void SetUp() override {
        Utility::LevelState::CurrentLevel = 0;  // no level-three goal check from an earlier test's level
        // Camera controller and director start switched off, so finding them on later proves that
        // a cut-scene started them.
        cinematic.SetEnabled(false);
        director.gameObject().SetActive(false);
        cutScenes.cam = &cinematic.gameObject();
        cutScenes.m_TalkPanel = &talkPanel;
        // With a single player in the list, 0 is the one valid director index.
        cutScenes.timelinePlayers = {Ref<TimelinePlayer>(&director)};
        // The three durations differ, so totalTime alone tells which timeline was chosen.
        cutScenes.timelines = {Timeline("short", 2), Timeline("mid", 4), Timeline("long", 10)};
    }
};

}  // namespace

TEST_F(CutSceneTest, TenSecondTimelineHandsTheCameraBackAtNineSeconds) {
    cutScenes.PlayFromTimelines(0, 7);  // beyond the list: the last timeline
    EXPECT_TRUE(director.gameObject().activeSelf());
    EXPECT_DOUBLE_EQ(cutScenes.totalTime, 10.0);
    EXPECT_TRUE(cutScenes.checkingTime);

    // 8.9 s and then 9.1 s bracket the hand-over, which comes one second before the 10 s timeline
    // ends.
    world.Advance(8.9);
    EXPECT_TRUE(cinematic.enabled());
    EXPECT_TRUE(director.enabled());
    EXPECT_TRUE(talkPanel.activeSelf());

    world.Advance(0.2);
    EXPECT_FALSE(cinematic.enabled());
    EXPECT_FALSE(director.enabled());
    EXPECT_FALSE(talkPanel.activeSelf());
    EXPECT_FALSE(cutScenes.checkingTime);
    // The clock must stop at the hand-over: had it run on, it would read about 9.1 here, outside
    // the tolerance.
    EXPECT_NEAR(cutScenes.curntTime, 9.0, 0.05);
}

// A scene's button binds the cut-scene with its two numbers in one argument, [director, timeline]; a list of
// another length is the scene's mistake: logged, and nothing plays.
TEST_F(CutSceneTest, AButtonPlaysTheCutSceneItsArgumentNames) {
    // The call names its component and operation as text, so the registry must know the level flow
    // types before Resolve.
    TestWorld::AddTypes(RegisterLevelFlowTypes);
    BoundCall call;
    call.target = "/LevelManager";
    call.component = "Managers::CutSceneManager";
    call.operation = "PlayFromTimelines";
    call.argument = nlohmann::json::array({0, 1});
    ASSERT_EQ(call.Resolve(TestWorld::Registry()), "");
    EXPECT_TRUE(call.Invoke());
    EXPECT_TRUE(cutScenes.checkingTime);
    EXPECT_DOUBLE_EQ(cutScenes.totalTime, 4.0);  // "mid"
    EXPECT_TRUE(cinematic.enabled());

    // The changed argument needs a new Resolve. Its result is not checked here; the test relies on
    // Invoke returning false and on the one logged error.
    call.argument = nlohmann::json::array({0, 2, 5});
    call.Resolve(TestWorld::Registry());
    EXPECT_FALSE(call.Invoke());
    EXPECT_EQ(world.ErrorCount(), 1);
    // Timeline 2 lasts 10 s, so a total still at 4 shows that the first two numbers were not used.
    EXPECT_DOUBLE_EQ(cutScenes.totalTime, 4.0);  // nothing else started
}

TEST_F(CutSceneTest, PlayerOrTimelineOutsideItsListLogsAndPlaysNothing) {
    struct Case {
        int director, timeline;
        bool emptyTimelines;
        const char* error;
    };
    // A timeline index past the end falls back to the last one, as 7 does above, but a negative
    // index or an empty list has nothing to fall back to. The case that empties the list must stay
    // last, because the list is not filled again.
    const Case cases[] = {
        {1, 0, false, "no timeline player 1"},
        {-1, 0, false, "no timeline player -1"},
        {0, -2, false, "no timeline -2"},
        {0, 0, true, "no timeline 0"},
    };
    for (const Case& c : cases) {
        // Clearing the log ties each expected error to its own case.
        Log::Clear();
        if (c.emptyTimelines) cutScenes.timelines.clear();
        cutScenes.PlayFromTimelines(c.director, c.timeline);
        EXPECT_TRUE(world.ErrorLogged(c.error)) << c.error;
        EXPECT_FALSE(cinematic.enabled());
        EXPECT_FALSE(cutScenes.checkingTime);
        EXPECT_EQ(director.state(), TimelinePlayer::State::Stopped);
        world.Step();  // and the game goes on
    }
}

TEST(TutorialsTest, ThreePagesThenTheFourthCallClosesThePanel) {
    TestWorld world;
    GameObject& panel = world.Create("TutorialPanel");
    // The tutorial's panel field takes the Image, while the pages are children of the same object,
    // in showing order.
    Image& image = panel.AddComponent<Image>();
    GameObject* pages[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = &world.Create("Page" + std::to_string(i), &panel);
        pages[i]->SetActive(false);
    }
    panel.SetActive(false);
    Tutorials& tutorials = world.CreateWith<Tutorials>("GameManager");
    tutorials.tutorialPanel = &image;
    // Starting from 1 makes the later 0 a real write and not the default of a missing key.
    SettingsStore::Current().SetInt("Tutorial", 1);

    for (int call = 0; call < 3; ++call) {
        tutorials.tutorialOk();
        EXPECT_TRUE(panel.activeSelf()) << call;
        // Call 0 shows page 0 alone, call 1 page 1 alone, and so on: the previous page must close
        // as the next opens.
        for (int page = 0; page < 3; ++page) EXPECT_EQ(pages[page]->activeSelf(), page == call) << call;
    }
    EXPECT_EQ(SettingsStore::Current().GetInt("Tutorial"), 0);
    tutorials.tutorialOk();
    EXPECT_FALSE(panel.activeSelf());
    // Progress stops at the page count.
    EXPECT_EQ(tutorials.progress, 3);
    tutorials.tutorialOk();  // later calls keep it closed
    EXPECT_FALSE(panel.activeSelf());
}

TEST(SoundManagerTest, CueOutsideTheListLogsAndPlaysNothing) {
    TestWorld world;
    GameObject& object = world.Create("SoundManager");
    // The source must not start by itself, or it could add entries to the played list.
    object.AddComponent<AudioSource>().playOnAwake = false;
    SoundManager& sounds = object.AddComponent<SoundManager>();
    for (int i = 0; i < 3; ++i)
        sounds.clips.push_back(
            std::make_shared<AudioClip>("cue" + std::to_string(i), std::vector<std::int16_t>(22050, 500)));
    world.Step();
    auto& silent = *AudioSystem::Of(world.engine()).silent();
    // Emptied after the first step, so that the list holds nothing but what the cues below cause.
    silent.ClearPlayed();

    // With three clips, 3 is the first index past the end and -1 the first below the start.
    for (int cue : {3, -1}) {
        sounds.PlaySound(cue);
        EXPECT_TRUE(world.ErrorLogged("no clip for cue " + std::to_string(cue))) << cue;
    }
    world.Step();
    EXPECT_TRUE(silent.played().empty());

    // The refused cues must not block a valid one; its clip is in the list without another step.
    sounds.PlaySound(1);
    ASSERT_EQ(silent.played().size(), 1u);
    EXPECT_EQ(silent.played()[0].clip, "cue1");
}

TEST(SoundManagerTest, MissingAudioSourceIsLoggedWithTheObjectName) {
    TestWorld world;
    world.CreateWith<SoundManager>("Speaker");
    world.Step();
    // The trailing space is part of the expected text.
    EXPECT_TRUE(world.ErrorLogged("Audio Source Not found on Speaker "));
}

TEST(SingleInstanceTest, SecondSoundManagerDestroysOnlyItsComponent) {
    TestWorld world;
    SoundManager& first = world.CreateWith<SoundManager>("Sounds");
    GameObject& secondObject = world.Create("MoreSounds");
    secondObject.AddComponent<SoundManager>();
    // The duplicate is gone after this step; its object stays, unlike with AudioManager below.
    world.Step();
    EXPECT_TRUE(SoundManager::instance == &first);
    EXPECT_FALSE(secondObject.GetComponent<SoundManager>());
    EXPECT_TRUE(world.Find("/MoreSounds"));
}

TEST(SingleInstanceTest, FirstAudioManagerSurvivesLoadsAndLaterCopiesRemoveTheirObject) {
    TestWorld world;
    AudioManager& first = world.CreateWith<AudioManager>("Audio");
    world.Step();
    ASSERT_TRUE(AudioManager::instance == &first);

    world.engine().scenes().Register("Next", -1, [](Scene& scene) {
        // The copy has the same object name as the first, as when a scene holding its own manager
        // is loaded again.
        scene.CreateObject("Audio", nullptr).AddComponent<AudioManager>();
        return true;
    });
    world.engine().scenes().LoadSceneNow("Next");
    world.Step(2);

    EXPECT_TRUE(AudioManager::instance == &first);
    EXPECT_TRUE(first.gameObject().activeInHierarchy());
    EXPECT_FALSE(world.Find("/Audio"));  // the new scene's copy removed its whole object
}

TEST(LevelManagerPrefabTest, LoadsWithEveryFieldResolvedAndTheTutorialButtonsBound) {
    TestWorld::AddTypes(RegisterGameTypes);  // the level groups hold zones and story triggers
    TestWorld world;
    // The tutorialPanel path points into the prefab listed last, so it can be resolved only once
    // the whole scene has been built.
    const auto problems = world.LoadSceneJson(nlohmann::json::parse(R"({ "objects": [
        { "name": "GameManager", "components": [ { "type": "Tutorials",
            "fields": { "tutorialPanel": "/LevelManager/LevelHud/TutorialPanel" } }, { "type": "PlayerSwitching" } ] },
        { "name": "Player" },
        { "name": "TrafficCarsContainer" },
        { "prefab": "LevelManager" } ] })"));
    // On its own the prefab misses only the play scene's cast and props that its story record names.
    for (const std::string& problem : problems)
        EXPECT_NE(problem.find("].lbehaviours.m_"), std::string::npos) << problem;

    auto lmObject = world.Find("/LevelManager");
    ASSERT_TRUE(lmObject);
    auto lm = lmObject->GetComponent<Managers::LevelManager>();
    ASSERT_TRUE(lm);
    EXPECT_FLOAT_EQ(lm->time, 250.0f);
    // Highest indexes the level scripts use: level two's child 19, level one's child 10 (after which level one
    // keeps Mom's trolley, its placements and the street tour: six more).
    EXPECT_EQ(lm->getLevelGroup(2)->transform().childCount(), 20);
    // Children 0 to 10 make eleven, and the six more give 17.
    EXPECT_EQ(lm->getLevelGroup(1)->transform().childCount(), 17);
    EXPECT_EQ(lm->getSpawnGroup(6)->transform().childCount(), 4);
    EXPECT_EQ(world.Find("/LevelManager/SoundManager")->GetComponent<SoundManager>()->clips.size(), 3u);
    auto cutScenes = lmObject->GetComponent<CutSceneManager>();
    ASSERT_EQ(cutScenes->timelines.size(), 1u);
    EXPECT_DOUBLE_EQ(cutScenes->timelines[0]->duration, 10.0);

    world.Step();
    // The first call opens page 0, whose Ok button must be showing to be pressed. The press then
    // has to reach tutorialOk through the prefab's binding, which brings up page 1.
    world.Find("/GameManager")->GetComponent<Tutorials>()->tutorialOk();
    std::string why;
    EXPECT_TRUE(world.Press("/LevelManager/LevelHud/TutorialPanel/Page0/Ok", &why)) << why;
    EXPECT_TRUE(world.Find("/LevelManager/LevelHud/TutorialPanel/Page1")->activeSelf());
}
