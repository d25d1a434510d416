#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/kits/AdsService.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "effects/EffectsRegistration.h"
#include "front_end/CLManager.h"
#include "front_end/CLProgress.h"
#include "front_end/LoadingOnMainMenu.h"
#include "front_end/LogoPresetation.h"
#include "front_end/MenuRegistration.h"
#include "front_end/RateUsStarManager.h"
#include "front_end/ShopRegistration.h"
#include "front_end/VideoLogo.h"
#include "support/TestWorld.h"
#include "SchooldayVersion.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The front-end scenes from content/ on the real build list; the shop and the play scene are stand-ins
// that only count how often they were built.
struct MenuTest : ::testing::Test {
    // The menu holds the rewards (with their small effects) and the advert hooks too.
    static void SetUpTestSuite() {
        // The scenes name their components by type, so the types have to be known before a scene
        // loads. This runs once per suite, and the two suites derived from MenuTest repeat it when
        // all run in one process.
        TestWorld::AddTypes(RegisterMenuTypes);
        TestWorld::AddTypes(RegisterShopTypes);
        TestWorld::AddTypes(RegisterEffectsTypes);
    }

    TestWorld world;
    SettingsStore* store = nullptr;
    int shopBuilds = 0;
    int playBuilds = 0;

    void SetUp() override {
        // These flags are static and keep what the previous test left, such as the false values
        // from EnterMenuAgain. Each test therefore starts as a first launch unless it says
        // otherwise.
        VideoLogo::showlogo = true;
        LogoPresetation::firstLaunch = true;
        LoadingOnMainMenu::firsttime = true;
        store = &SettingsStore::Current();
        ASSERT_TRUE(RegisterContentScenes(world.engine().scenes(), SCHOOLDAY_CONTENT_DIR, TestWorld::Registry()).ok());
        // The comma operator counts the build and then returns true; the scene itself gets no
        // objects.
        world.engine().scenes().Register("InAppPurchase", 1, [this](Scene&) { return ++shopBuilds, true; });
        world.engine().scenes().Register("MainScene", 4, [this](Scene&) { return ++playBuilds, true; });
    }
    // Input is shared by all worlds in the process, so a key still held would leak into the next
    // test.
    void TearDown() override { Input::Reset(); }

    void Enter(const std::string& scene) {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on and
        // fails at its own checks.
        ASSERT_TRUE(world.engine().scenes().LoadSceneNow(scene));
        world.Step();
    }
    // The main menu as a return to it in the same run finds it: the start-up screens already done.
    void EnterMenuAgain() {
        // All four values have to be in place before Enter, because the menu loads and runs its
        // first frame in there.
        store->SetInt("PrivacyPolicy", 1);
        store->SetInt("NameAdded", 1);
        VideoLogo::showlogo = false;
        LogoPresetation::firstLaunch = false;
        Enter("MainMenu");
    }
    std::string ActiveScene() { return world.engine().activeScene().name(); }
    bool Shown(const std::string& path) {
        auto o = world.Find(path);
        // A missing object counts as not shown, so a mistyped path would satisfy an EXPECT_FALSE.
        // A hidden parent makes the result false as well.
        return o && o->activeInHierarchy();
    }
    // Steps one frame more than asked, for the release: HoldBack(3) runs four. Without the release
    // a second HoldBack would not be a new key press.
    void HoldBack(int frames) {
        Input::Queue(InputEvent::KeyDown(Key::Escape));
        world.Step(frames);
        Input::Queue(InputEvent::KeyUp(Key::Escape));
        world.Step();
    }
};

}  // namespace

// One saved state and what the level selection has to make of it. A SavedQuest of n opens n + 1
// levels, so 3 opens the buttons with index 0 to 3; with nothing saved only the first is open.
struct SelectionCase {
    const char* name;
    std::optional<int> savedQuest;  // none: absent
    int level;
    int unlocked;       // buttons 0..unlocked-1 can be chosen
    bool iconsAsAuthored;
};

class LevelSelectionTest : public MenuTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(LevelSelectionTest, UnlockedLevelsShowTheirIconsAndStartLoadingLockedOnesDoNothing) {
    const SelectionCase& c = GetParam();
    for (int i = 0; i < 10; ++i) {
        // Pressing an open level stores its index and leaves the scene, so each button starts from
        // a rebuilt store and a freshly loaded selection.
        store->DeleteAll();
        if (c.savedQuest) store->SetInt("SavedQuest", *c.savedQuest);
        store->SetInt("Level", c.level);
        Enter("CrazyLevelScene");
        const std::string button = "/Canvas/Levels/Level" + std::to_string(i + 1);
        const bool open = i < c.unlocked;
        const std::string icon = "levels/level" + std::to_string(i + 1);
        // The lock replaces the icon only where the level is closed and the pictures are not kept
        // as authored. In LevelPastTheLast the seventh button still shows levels/level7, although
        // pressing it does nothing.
        EXPECT_EQ(world.Find(button)->GetComponent<Image>()->sprite, open || c.iconsAsAuthored ? icon : "levels/lock")
            << button;
        // A locked button accepts the press too; the refusal shows only in the unchanged scene and
        // stored level.
        ASSERT_TRUE(world.Press(button));
        world.Step();
        EXPECT_EQ(ActiveScene(), open ? "Loading" : "CrazyLevelScene") << button;
        // The stored level counts from 0 while the object names count from 1: pressing Level4
        // stores 3.
        EXPECT_EQ(store->GetInt("Level"), open ? i : c.level) << button;
    }
}

// Level 10 in the last row is one past the highest index, 9. It affects only the pictures;
// SavedQuest 3 still limits the choice to four levels.
INSTANTIATE_TEST_SUITE_P(Progress, LevelSelectionTest,
                         ::testing::Values(SelectionCase{"FreshInstall", std::nullopt, 0, 1, false},
                                           SelectionCase{"SavedQuest3", 3, 3, 4, false},
                                           SelectionCase{"AllUnlocked", 9, 9, 10, false},
                                           // every level finished: the pictures stay as authored
                                           SelectionCase{"LevelPastTheLast", 3, 10, 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, ALevelIndexOutsideTheLevelsIsRefusedWithAnError) {
    // Opens all ten levels, so a refusal below can only come from the index being out of range,
    // not from a lock.
    store->SetInt("SavedQuest", 9);
    Enter("CrazyLevelScene");
    auto selection = world.Find("/LevelSelection")->GetComponent<CLManager>();
    for (int bad : {-1, 10}) {
        selection->setLevel(bad);
        world.Step();
        EXPECT_EQ(ActiveScene(), "CrazyLevelScene") << bad;
        EXPECT_FALSE(store->HasKey("Level")) << bad;
    }
    EXPECT_TRUE(world.ErrorLogged("level index -1"));
}

TEST_F(MenuTest, TheLevelSelectionsBackKeyGoesHomeOnceAndSkipsTheStartUpScreens) {
    store->SetInt("PrivacyPolicy", 1);
    store->SetInt("NameAdded", 1);
    LogoPresetation::firstLaunch = false;
    Enter("CrazyLevelScene");
    HoldBack(3);  // held over several frames: one return home
    world.Step(3);
    // SetUp left showlogo true and this test did not touch it, so the way home has to clear it.
    // firstLaunch was already false and must stay so.
    EXPECT_FALSE(VideoLogo::showlogo);
    EXPECT_FALSE(LogoPresetation::firstLaunch);
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_TRUE(Shown("/MainCanvas"));  // at once: no video, no logo screen
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen"));

    Enter("CrazyLevelScene");
    // The button on the screen leads to the shop, unlike the back key, which leads to the menu.
    ASSERT_TRUE(world.Press("/Canvas/Back"));
    world.Step();
    EXPECT_EQ(ActiveScene(), "InAppPurchase");
}

TEST_F(MenuTest, TheLoadingScreenFillsItsBarWithTheLoadAndEndsInThePlayScene) {
    Ref<Image> bar;
    std::vector<float> fills;
    world.engine().scenes().Register("MainScene", 4, [&](Scene&) {
        fills.push_back(bar->fillAmount());  // what the loading screen shows while the play scene builds
        return ++playBuilds, true;
    });
    Enter("Loading");
    bar = world.Find("/Canvas/LoadingGroup/Bar/Filler")->GetComponent<Image>();
    fills.push_back(bar->fillAmount());
    world.Step(3);
    EXPECT_EQ(ActiveScene(), "MainScene");
    EXPECT_EQ(playBuilds, 1);
    // The loader reports 0.5 while it works and switches as soon as it reaches 0.9.
    EXPECT_EQ(fills, (std::vector<float>{0.0f, 0.5f}));
}

// The level numbers count from 0, and savedQuestAfter is the larger of savedQuestBefore and the
// level that follows the finished one.
struct ProgressCase {
    int savedQuestBefore, finished, level, savedQuestAfter;
};

TEST(CLProgressTest, FinishingALevelStoresTheNextAndNeverLowersSavedQuest) {
    TestWorld world;
    auto& progress = world.CreateWith<CLProgress>("GameManager");
    // Replaying level 2 with 7 saved returns 3 but keeps 7. Finishing the last level, 9, gives 10,
    // one past the last index, for both values.
    const ProgressCase cases[] = {{0, 0, 1, 1}, {3, 3, 4, 4}, {7, 2, 3, 7}, {8, 9, 10, 10}};
    for (const ProgressCase& c : cases) {
        SettingsStore::Current().SetInt("SavedQuest", c.savedQuestBefore);
        // This call also updates SavedQuest, so it has to run before the check below.
        EXPECT_EQ(progress.getUpdatedLevel("Level", c.finished), c.level);
        EXPECT_EQ(SettingsStore::Current().GetInt("SavedQuest"), c.savedQuestAfter) << c.finished;
    }
}

struct SoundCase {
    const char* name;
    std::optional<int> stored;  // "sound": 1 = music off
    bool playingAtStart, playingAfterFirst, playingAfterSecond;
};

class SoundButtonTest : public MenuTest, public ::testing::WithParamInterface<SoundCase> {};

// The first press after the menu loads always switches the music off, whatever was stored.
TEST_P(SoundButtonTest, PressesAlternateStartingWithOff) {
    const SoundCase& c = GetParam();
    if (c.stored) store->SetInt("sound", *c.stored);
    EnterMenuAgain();
    auto music = world.Find("/Music")->GetComponent<AudioSource>();
    auto picture = world.Find("/MainCanvas/Sound")->GetComponent<Image>();
    auto caption = world.Find("/MainCanvas/Sound/Label")->GetComponent<engine::Text>();
    ASSERT_TRUE(Shown("/MainCanvas/Sound/Label"));
    // The audio source, the picture and the caption are three separate states that have to change
    // together, so each is checked after each press.
    const auto expect = [&](bool playing, const char* when) {
        EXPECT_EQ(music->enabled(), playing) << when;
        EXPECT_EQ(picture->sprite, playing ? "ui/sound_on" : "ui/sound_off") << when;
        EXPECT_EQ(caption->text, playing ? "SOUND ON" : "SOUND OFF") << when;
    };
    expect(c.playingAtStart, "at start");
    ASSERT_TRUE(world.Press("/MainCanvas/Sound"));
    expect(c.playingAfterFirst, "first press");
    EXPECT_EQ(store->GetInt("sound"), 1);
    ASSERT_TRUE(world.Press("/MainCanvas/Sound"));
    expect(c.playingAfterSecond, "second press");
    EXPECT_EQ(store->GetInt("sound"), 0);
}

INSTANTIATE_TEST_SUITE_P(Stored, SoundButtonTest,
                         ::testing::Values(SoundCase{"MusicOff", 1, false, false, true},
                                           SoundCase{"MusicOn", 0, true, false, true},
                                           SoundCase{"NothingStored", std::nullopt, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, TheMenuStartsPlayableAndThePlayButtonComesAfterFourSeconds) {
    // A menu that wrote its default here would turn this 0 into 1, which is what happens when the
    // key is absent.
    store->SetInt("Tutorial", 0);
    Time::timeScale = 0.0f;  // left paused by the play scene
    EnterMenuAgain();
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(store->GetInt("Tutorial"), 0);  // only written when absent
    EXPECT_EQ(SystemServices::Get().orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_FALSE(world.Find("/ExitCanvas")->GetComponent<Canvas>()->enabled());
    // The two waits stop at 3.8 and 4.1 seconds, on either side of the four-second delay. The gaps
    // leave room for the frame already stepped on entry.
    world.Advance(3.8);
    EXPECT_FALSE(Shown("/MainCanvas/Play"));
    world.Advance(0.3);
    ASSERT_TRUE(world.Press("/MainCanvas/Play"));
    // The scene change is not immediate, so a few frames are given. Play leads to the shop first,
    // not to the play scene.
    world.Step(4);
    EXPECT_EQ(ActiveScene(), "InAppPurchase");
    EXPECT_EQ(shopBuilds, 1);
}

// "More games" and "Videos" lead nowhere here, so they are not shown; every shown button says what it
// does with a label of its own.
TEST_F(MenuTest, ButtonsThatDoNothingStayHiddenAndEveryShownButtonHasALabel) {
    EnterMenuAgain();
    // Waits for the late play button, so that it is among the buttons checked.
    world.Advance(4.1);
    for (const char* hidden : {"/MainCanvas/More", "/MainCanvas/YouTube"}) {
        EXPECT_FALSE(Shown(hidden)) << hidden;
        EXPECT_FALSE(world.Press(hidden)) << hidden;
    }
    int buttons = 0;
    world.scene().ForEachObject([&](GameObject& object) {
        if (!object.GetComponent<Button>() || !object.activeInHierarchy()) return;
        ++buttons;
        bool labelled = false;
        // One usable text anywhere below the button is enough, but it must be active, enabled and
        // not empty to count.
        for (const Ref<engine::Text>& text : object.GetComponentsInChildren<engine::Text>())
            labelled = labelled || (text->gameObject().activeInHierarchy() && text->enabled() && !text->text.empty());
        EXPECT_TRUE(labelled) << object.Path() << " has no label";
    });
    // Keeps the test from passing when the loop finds no buttons at all.
    EXPECT_GE(buttons, 4);  // play, sound, rating, reset at least
    EXPECT_TRUE(Shown("/MainCanvas/RateUs"));
}

TEST_F(MenuTest, TheMenuShowsTheGamesVersion) {
    EnterMenuAgain();
    ASSERT_TRUE(Shown("/MainCanvas/Version"));
    auto label = world.Find("/MainCanvas/Version")->GetComponent<engine::Text>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, std::string("v") + SCHOOLDAY_VERSION);
}

TEST_F(MenuTest, TheMenuShowsTheTopBannerAndTheBackKeyOpensTheExitConfirmationWithAnAdvert) {
    EnterMenuAgain();
    EXPECT_EQ(store->GetInt("Tutorial"), 1);
    // Taking the requests empties the list, so each call returns only what came in since the last
    // one. Joining them with semicolons lets one search check that requests followed each other
    // directly and in order.
    const auto requests = [] {
        std::string all;
        for (const std::string& r : AdsService::Get().TakeRequests()) all += r + ";";
        return all;
    };
    EXPECT_NE(requests().find("initialise;banner show top smart;"), std::string::npos);
    auto exitCanvas = world.Find("/ExitCanvas")->GetComponent<Canvas>();
    HoldBack(1);
    EXPECT_TRUE(exitCanvas->enabled());
    EXPECT_NE(requests().find("interstitial 4;"), std::string::npos);
    ASSERT_TRUE(world.Press("/ExitCanvas/Panel/No"));
    EXPECT_FALSE(exitCanvas->enabled());
    EXPECT_FALSE(SystemServices::Get().quitRequested());
    // "No" closed the question, so it has to be opened again before "Yes" can be pressed.
    HoldBack(1);
    ASSERT_TRUE(world.Press("/ExitCanvas/Panel/Yes"));
    EXPECT_TRUE(SystemServices::Get().quitRequested());
}

TEST_F(MenuTest, RateUsOpensTheStorePage) {
    EnterMenuAgain();
    // Drops links opened earlier, so that the count of one below belongs to this press.
    SystemServices::Get().TakeOpened();
    ASSERT_TRUE(world.Press("/MainCanvas/RateUs"));
    const std::vector<std::string> opened = SystemServices::Get().TakeOpened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GameLinks::Load().storePage);
    // A search from the end that may only match at position 0 is a test for the beginning of the
    // text.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
}

TEST_F(MenuTest, ResettingTheDataBringsThePrivacyNoticeBack) {
    store->SetInt("TotalScore", 900);
    store->SetInt("SavedQuest", 5);
    EnterMenuAgain();
    world.Advance(4.1);
    ASSERT_TRUE(world.Press("/MainCanvas/Reset"));
    ASSERT_TRUE(world.Press("/ResetConfirm/Panel/Delete"));
    world.Step();
    // The scene has the same name before and after the reset, so the missing keys and the returned
    // notice are what prove it.
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_FALSE(store->HasKey("TotalScore"));
    EXPECT_FALSE(store->HasKey("SavedQuest"));
    EXPECT_TRUE(Shown("/StartCanvas/PrivacyPolicy/Notice"));
    EXPECT_FALSE(Shown("/MainCanvas"));
    world.Advance(3.8);
    // The notice hides the whole main canvas, so Shown would be false either way. The button's own
    // switch is read to see the timer at work.
    EXPECT_FALSE(world.Find("/MainCanvas/Play")->activeSelf());  // the play button comes 4 s after the load
    world.Advance(0.3);
    EXPECT_TRUE(world.Find("/MainCanvas/Play")->activeSelf());
}

// "Delete data" only asks; the menu behind the question takes no press, nor the back key's exit question.
TEST_F(MenuTest, DeletingTheDataAsksFirstAndOnlyDeleteResets) {
    store->SetInt("TotalScore", 900);
    store->SetInt("SavedQuest", 5);
    EnterMenuAgain();
    world.Advance(4.1);
    // Looks at the stored values and the menu together, because a reset would delete the keys and
    // bring the privacy notice back.
    const auto untouched = [&](const char* when) {
        EXPECT_EQ(store->GetInt("TotalScore"), 900) << when;
        EXPECT_EQ(store->GetInt("SavedQuest"), 5) << when;
        EXPECT_EQ(store->GetInt("PrivacyPolicy"), 1) << when;
        EXPECT_TRUE(Shown("/MainCanvas")) << when;
        EXPECT_FALSE(Shown("/MainCanvas/ResetPanel")) << when;
    };
    ASSERT_TRUE(world.Press("/MainCanvas/Reset"));
    // Thirty frames give a reset that is merely delayed time to show itself.
    world.Step(30);
    untouched("after Delete data alone");
    ASSERT_TRUE(Shown("/ResetConfirm/Panel"));
    EXPECT_EQ(world.Find("/ResetConfirm/Panel/Question")->GetComponent<engine::Text>()->text,
              "Delete all progress? This cannot be undone.");
    std::string why;
    // Reset is in the list as well: the question covers the very button that opened it.
    for (const char* behind : {"/MainCanvas/Play", "/MainCanvas/Reset", "/MainCanvas/Sound"}) {
        EXPECT_FALSE(world.Press(behind, &why)) << behind;
        EXPECT_NE(why.find("covered by /ResetConfirm"), std::string::npos) << behind << ": " << why;
    }
    // Nothing draws over the question: the rewards' own canvases included.
    const std::vector<UiElement> drawn = world.engine().GetSystem<UiSystem>()->Elements();
    bool question = false;
    for (const UiElement& e : drawn) {
        const Ref<Graphic> graphic = e.object->GetComponent<Graphic>();
        if (!graphic || !graphic->enabled()) continue;  // draws nothing
        const std::string path = e.object->Path();
        const bool part = path.rfind("/ResetConfirm", 0) == 0;
        if (question) {
            EXPECT_TRUE(part) << path << " draws over the question";
        }
        question = question || part;
    }
    // Without this the loop would also pass if the question were not drawn at all.
    EXPECT_TRUE(question);
    HoldBack(3);
    EXPECT_FALSE(world.Find("/ExitCanvas")->GetComponent<Canvas>()->enabled());

    ASSERT_TRUE(world.Press("/ResetConfirm/Panel/Cancel"));
    world.Step(30);
    untouched("after Cancel");
    EXPECT_FALSE(Shown("/ResetConfirm"));
    ASSERT_TRUE(world.Press("/MainCanvas/Play", &why)) << why;  // the menu takes presses again
    world.Step(4);
    EXPECT_EQ(ActiveScene(), "InAppPurchase");

    EnterMenuAgain();
    world.Advance(4.1);
    ASSERT_TRUE(world.Press("/MainCanvas/Reset"));
    ASSERT_TRUE(world.Press("/ResetConfirm/Panel/Delete"));
    world.Step();
    EXPECT_FALSE(store->HasKey("TotalScore"));
    EXPECT_FALSE(store->HasKey("SavedQuest"));
    EXPECT_FALSE(Shown("/ResetConfirm"));
    EXPECT_TRUE(Shown("/StartCanvas/PrivacyPolicy/Notice"));
}

TEST(LoadingOnMainMenuTest, FillsOncePerRunThenShowsTheMenuAtOnce) {
    // The first pass is the first menu of a run and has to wait for the bar; the second is a later
    // one and must be done after a single frame.
    for (const bool first : {true, false}) {
        TestWorld world;
        LoadingOnMainMenu::firsttime = first;
        // A paused clock would keep the bar from filling, so the component has to start the time
        // again itself.
        Time::timeScale = 0.0f;
        GameObject& menu = world.Create("MainCanvas");
        GameObject& audio = world.Create("AudioManager");
        menu.SetActive(false);
        audio.SetActive(false);
        GameObject& bar = world.Create("Bar");
        auto& image = bar.AddComponent<Image>();
        auto& loading = bar.AddComponent<LoadingOnMainMenu>();
        loading.loadingBarFiller = image;
        loading.MainCanvas = menu;
        loading.audioManger = audio;
        world.Step();
        EXPECT_EQ(Time::timeScale, 1.0f);
        if (first) {
            EXPECT_LT(image.fillAmount(), 0.01f);
            // 4.9 and then 5.1 seconds in total, on either side of the five-second fill. The flag
            // is still true before the end, so it is cleared on completion, not at the start.
            world.Advance(4.9);
            EXPECT_FALSE(menu.activeSelf());
            EXPECT_TRUE(LoadingOnMainMenu::firsttime);
            world.Advance(0.2);
        }
        EXPECT_TRUE(menu.activeSelf()) << first;
        EXPECT_TRUE(audio.activeSelf()) << first;
        EXPECT_FALSE(bar.activeSelf()) << first;
        EXPECT_FALSE(LoadingOnMainMenu::firsttime);
    }
    // The flag is static and was left false; later tests in the process expect a first run.
    LoadingOnMainMenu::firsttime = true;
}
