#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "engine/input/Input.h"
#include "engine/kits/VideoPlayer.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "effects/EffectsRegistration.h"
#include "front_end/LoadingOnMainMenu.h"
#include "front_end/LogoPresetation.h"
#include "front_end/MenuRegistration.h"
#include "front_end/ShopRegistration.h"
#include "front_end/PlayerInfo.h"
#include "front_end/VideoLogo.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The main menu scene from content/ as a launch of the application finds it: the run-wide flags fresh,
// the real build list, and stand-ins for the scenes other parts of the game provide.
struct StartupTest : ::testing::Test {
    // The menu holds the rewards (with their small effects) and the advert hooks too.
    static void SetUpTestSuite() {
        TestWorld::AddTypes(RegisterMenuTypes);
        TestWorld::AddTypes(RegisterShopTypes);
        TestWorld::AddTypes(RegisterEffectsTypes);
    }

    TestWorld world;
    // A pointer and not a reference, because one test replaces the current store and has to point
    // this at the new one.
    SettingsStore* store = nullptr;

    void SetUp() override {
        // These flags are static and outlive the world. A test that clears one would otherwise
        // change how the next test starts.
        VideoLogo::showlogo = true;
        LogoPresetation::firstLaunch = true;
        LoadingOnMainMenu::firsttime = true;
        store = &SettingsStore::Current();
        ASSERT_TRUE(RegisterContentScenes(world.engine().scenes(), SCHOOLDAY_CONTENT_DIR, TestWorld::Registry()).ok());
        // Loaders that build nothing and report success, registered at indexes 1 and 4 beside the
        // scenes from the content directory.
        for (auto [name, index] : {std::pair{"InAppPurchase", 1}, std::pair{"MainScene", 4}})
            world.engine().scenes().Register(name, index, [](Scene&) { return true; });
    }

    void Launch() {
        ASSERT_TRUE(world.engine().scenes().LoadSceneNow("MainMenu"));
        world.Step();
    }
    bool Shown(const std::string& path) {
        auto o = world.Find(path);
        return o && o->activeInHierarchy();
    }
    float Bar() { return world.Find("/StartCanvas/LogoScreen/LoadingBar/Filler")->GetComponent<Image>()->fillAmount(); }
    // Steps until the object shows; the frames it took, or -1 when it did not within `limit`.
    int FramesUntilShown(const std::string& path, int limit) {
        for (int frames = 0; frames <= limit; ++frames, world.Step())
            if (Shown(path)) return frames;
        return -1;
    }
    // The menu canvas comes back with the end of the video, beneath the logo screen: it is up once
    // nothing covers it.
    bool MenuUp() { return Shown("/MainCanvas") && !Shown("/VideoLogo") && !Shown("/StartCanvas/LogoScreen"); }
    int FramesUntilMenu(int limit) {
        for (int frames = 0; frames <= limit; ++frames, world.Step())
            if (MenuUp()) return frames;
        return -1;
    }
    void TypeName(const std::string& name) {
        world.Find("/StartCanvas/NameScreen/NameField")->GetComponent<InputField>()->SetText(name);
    }
};

}  // namespace

TEST_F(StartupTest, TheFrontEndScenesLoadWithoutProblems) {
    for (const char* scene : {"MainMenu", "CrazyLevelScene", "Loading"}) {
        // front() in the message below is evaluated just when the list is not empty, because the
        // message is built on failure alone.
        const std::vector<std::string> problems = world.LoadContentScene(scene);
        EXPECT_TRUE(problems.empty()) << scene << ": " << problems.front();
    }
}

// A fresh install: video, privacy notice, logo screen with its bar, name screen, main menu.
TEST_F(StartupTest, AFreshStoreGoesThroughEveryStartUpScreen) {
    Launch();
    EXPECT_FALSE(Shown("/StartCanvas"));  // the menu canvases wait for the video
    EXPECT_FALSE(Shown("/MainCanvas"));
    EXPECT_TRUE(Shown("/VideoLogo"));
    // The video lasts 8 s: at 7.9 s it still hides the menu canvases, at 8.1 s it has gone and the
    // notice is up.
    world.Advance(7.9);
    EXPECT_FALSE(Shown("/StartCanvas"));
    world.Advance(0.2);
    EXPECT_FALSE(Shown("/VideoLogo"));
    EXPECT_TRUE(Shown("/StartCanvas/PrivacyPolicy/Notice"));
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen"));
    EXPECT_FALSE(store->HasKey("PlayerName"));

    // No further step comes before the checks, so the press itself has to store the consent,
    // switch the screens and let the logo screen write its first values.
    ASSERT_TRUE(world.Press("/StartCanvas/PrivacyPolicy/Notice/Accept"));
    EXPECT_EQ(store->GetInt("PrivacyPolicy"), 1);
    EXPECT_EQ(store->GetInt("audio"), 1);
    EXPECT_FALSE(Shown("/StartCanvas/PrivacyPolicy"));
    EXPECT_TRUE(Shown("/StartCanvas/LogoScreen"));
    EXPECT_FALSE(LogoPresetation::firstLaunch);
    EXPECT_FALSE(Shown("/MainCanvas"));
    EXPECT_EQ(store->GetString("PlayerName"), "Tiger");
    // GetInt gives 0 for a missing key too, so HasKey is needed to tell a stored 0 from no entry
    // at all.
    EXPECT_TRUE(store->HasKey("NameAdded"));
    EXPECT_EQ(store->GetInt("NameAdded"), 0);

    world.Step();
    EXPECT_LT(Bar(), 0.01f);
    // The bar needs 5 s to fill. At 4.9 s it is short of full and visible, at 5.1 s it has been
    // hidden.
    world.Advance(4.9);
    EXPECT_LT(Bar(), 1.0f);
    EXPECT_TRUE(Shown("/StartCanvas/LogoScreen/LoadingBar"));
    world.Advance(0.2);
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen/LoadingBar"));  // full: the bar goes

    // The logo screen stays for another 4 s after the bar, 9 s in all: 5.1 + 3.8 = 8.9 s is still
    // too early, and 0.3 s more brings the name screen.
    world.Advance(3.8);
    EXPECT_FALSE(Shown("/StartCanvas/NameScreen"));
    EXPECT_EQ(store->GetString("PlayerName"), "Tiger");  // until the name screen starts
    world.Advance(0.3);
    EXPECT_TRUE(Shown("/StartCanvas/NameScreen"));
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen"));
    EXPECT_FALSE(Shown("/MainCanvas"));
    EXPECT_EQ(store->GetString("PlayerName"), "Adam");  // while it waits
    // NameAdded is what tells the provisional name from a confirmed one: it stays 0 until Confirm
    // is pressed.
    EXPECT_EQ(store->GetInt("NameAdded"), 0);

    // The last letter takes two bytes in UTF-8, so this also shows that a name outside ASCII
    // reaches the store unchanged.
    TypeName("Zoë");
    ASSERT_TRUE(world.Press("/StartCanvas/NameScreen/Confirm"));
    EXPECT_EQ(store->GetString("PlayerName"), "Zoë");
    EXPECT_EQ(store->GetInt("NameAdded"), 1);
    EXPECT_FALSE(Shown("/StartCanvas/NameScreen"));
    EXPECT_TRUE(Shown("/MainCanvas"));
    EXPECT_TRUE(Shown("/ExitCanvas"));
    EXPECT_EQ(world.ErrorCount(), 0);
}

// One way through the privacy screens. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores; the presses are carried out in order.
struct ConsentRoute {
    const char* name;
    std::vector<std::string> presses;  // below /StartCanvas/PrivacyPolicy
    bool accepted;
};

// StartupTest already derives from ::testing::Test. WithParamInterface adds the parameter alone,
// where TestWithParam would bring in a second Test base.
class ConsentTest : public StartupTest, public ::testing::WithParamInterface<ConsentRoute> {};

TEST_P(ConsentTest, EveryRouteStoresTheSameConsentOrNothing) {
    Launch();
    // Past the 8 s of the video, so the notice is up and its buttons can be pressed.
    world.Advance(8.1);
    // The presses follow one another without a step, so ReadPolicy has to open the full policy at
    // once for its Ok button to be found.
    for (const std::string& press : GetParam().presses)
        ASSERT_TRUE(world.Press("/StartCanvas/PrivacyPolicy/" + press)) << press;
    const bool accepted = GetParam().accepted;
    // Declining must leave both settings at 0, keep the notice on screen and ask the application
    // to quit. Accepting does the opposite on each point, whichever of the two buttons was used.
    EXPECT_EQ(store->GetInt("PrivacyPolicy"), accepted ? 1 : 0);
    EXPECT_EQ(store->GetInt("audio"), accepted ? 1 : 0);
    EXPECT_EQ(Shown("/StartCanvas/LogoScreen"), accepted);
    EXPECT_EQ(Shown("/StartCanvas/PrivacyPolicy"), !accepted);
    EXPECT_EQ(SystemServices::Get().quitRequested(), !accepted);
}

// The last argument names each case after its route, giving for example
// Routes/ConsentTest.EveryRouteStoresTheSameConsentOrNothing/Decline in place of a bare number.
INSTANTIATE_TEST_SUITE_P(Routes, ConsentTest,
                         ::testing::Values(ConsentRoute{"ShortNotice", {"Notice/Accept"}, true},
                                           ConsentRoute{"FullPolicy", {"Notice/ReadPolicy", "FullPolicy/Ok"}, true},
                                           ConsentRoute{"Decline", {"Notice/Decline"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ALaterLaunchSkipsTheNoticeAndTheNameScreenAndKeepsTheName) {
    // The run-wide flags keep their fresh values from SetUp. What makes this a later launch is the
    // stored consent and name alone.
    store->SetInt("PrivacyPolicy", 1);
    store->SetInt("NameAdded", 1);
    store->SetString("PlayerName", "Zoë");
    Launch();
    world.Advance(8.1);
    EXPECT_TRUE(Shown("/StartCanvas/LogoScreen"));  // straight after the video
    EXPECT_FALSE(Shown("/StartCanvas/PrivacyPolicy"));
    EXPECT_FALSE(world.Press("/MainCanvas/Sound"));  // the menu lies beneath the logo screen
    // About 0.1 s of the bar has already run at this point, so 9.0 s more takes it just past its 9
    // s.
    world.Advance(9.0);  // the bar runs once the video is over: 5 s, then 4 s
    EXPECT_TRUE(Shown("/MainCanvas"));
    EXPECT_TRUE(Shown("/ExitCanvas"));
    EXPECT_FALSE(Shown("/StartCanvas/NameScreen"));
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen"));
    EXPECT_EQ(store->GetString("PlayerName"), "Zoë");
}

struct SkipInput {
    const char* name;
    InputEvent down, up;
};

const SkipInput kSkipInputs[] = {
    {"Key", InputEvent::KeyDown(Key::Space), InputEvent::KeyUp(Key::Space)},
    {"Click", InputEvent::MouseDown({640, 360}), InputEvent::MouseUp({640, 360})},
    {"Touch", InputEvent::TouchBegan(1, {640, 360}), InputEvent::TouchEnded(1, {640, 360})},
    {"PadButton", InputEvent::PadDown(GamepadButton::A), InputEvent::PadUp(GamepadButton::A)},
};

class StartupSkipTest : public StartupTest, public ::testing::WithParamInterface<SkipInput> {
protected:
    void Tap() {
        Input::Queue(GetParam().down);
        world.Step();
        Input::Queue(GetParam().up);
    }
    void TearDown() override { Input::Reset(); }
};

// A later launch: one press ends the video, a second the logo screen's wait; a press belongs to the
// screen it was made on, so the first never ends both.
TEST_P(StartupSkipTest, APressSkipsTheVideoThenAnotherTheLogoScreen) {
    store->SetInt("PrivacyPolicy", 1);
    store->SetInt("NameAdded", 1);
    Launch();
    world.Step(10);
    ASSERT_TRUE(Shown("/VideoLogo"));
    Tap();
    EXPECT_EQ(FramesUntilShown("/StartCanvas/LogoScreen", 1), 0);
    EXPECT_FALSE(Shown("/VideoLogo"));
    EXPECT_FALSE(world.Find("/VideoLogo")->GetComponent<VideoPlayer>()->enabled());
    world.Step(30);
    EXPECT_TRUE(Shown("/StartCanvas/LogoScreen"));  // the video's press left the logo screen alone
    EXPECT_FALSE(MenuUp());
    EXPECT_GT(Bar(), 0.05f);  // its bar runs
    Tap();
    EXPECT_EQ(FramesUntilMenu(1), 0);
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen"));
    EXPECT_TRUE(Shown("/ExitCanvas"));
    world.Advance(10.0);  // the logo screen's cancelled hand-over does not come back
    EXPECT_TRUE(Shown("/MainCanvas"));
    EXPECT_EQ(world.ErrorCount(), 0);
}

// A first launch: the presses skip the waits but never answer the privacy notice or the name screen.
TEST_P(StartupSkipTest, OnAFirstLaunchPressesSkipOnlyTheWaits) {
    Launch();
    Tap();
    EXPECT_EQ(FramesUntilShown("/StartCanvas/PrivacyPolicy/Notice", 1), 0);
    world.Step(5);
    Tap();
    world.Step(5);
    EXPECT_TRUE(Shown("/StartCanvas/PrivacyPolicy/Notice"));
    EXPECT_FALSE(store->HasKey("PrivacyPolicy"));
    ASSERT_TRUE(world.Press("/StartCanvas/PrivacyPolicy/Notice/Accept"));
    world.Step(5);
    ASSERT_TRUE(Shown("/StartCanvas/LogoScreen"));
    Tap();
    EXPECT_EQ(FramesUntilShown("/StartCanvas/NameScreen", 1), 0);
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen"));
    EXPECT_FALSE(MenuUp());
    world.Step(5);
    Tap();
    world.Step(5);
    EXPECT_TRUE(Shown("/StartCanvas/NameScreen"));
    EXPECT_EQ(store->GetInt("NameAdded"), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, StartupSkipTest, ::testing::ValuesIn(kSkipInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape is a press like any other over the start-up screens: it skips them and never leaves the exit
// question behind; once the menu is up, a new back press asks as before.
TEST_F(StartupTest, TheBackKeySkipsTheStartUpScreensWithoutAskingToExit) {
    store->SetInt("PrivacyPolicy", 1);
    store->SetInt("NameAdded", 1);
    Launch();
    world.Step(10);
    auto exitQuestion = world.Find("/ExitCanvas")->GetComponent<Canvas>();
    for (const char* screen : {"the video", "the logo screen"}) {
        Input::Queue(InputEvent::KeyDown(Key::Escape));
        world.Step(5);  // held over several frames
        Input::Queue(InputEvent::KeyUp(Key::Escape));
        world.Step(5);
        EXPECT_FALSE(exitQuestion->enabled()) << screen;
    }
    EXPECT_TRUE(MenuUp());
    Input::Queue(InputEvent::PadDown(GamepadButton::B));
    world.Step();
    Input::Queue(InputEvent::PadUp(GamepadButton::B));
    world.Step();
    EXPECT_TRUE(exitQuestion->enabled());
    Input::Reset();
}

// Without a press the video and the logo screen keep their times; moving the mouse or the stick is no press.
TEST_F(StartupTest, WithoutAPressTheMenuComesAfterTheVideoAndTheLogoScreensFullTime) {
    store->SetInt("PrivacyPolicy", 1);
    store->SetInt("NameAdded", 1);
    Launch();
    Input::Queue(InputEvent::MouseMove({100, 100}));
    Input::Queue(InputEvent::PadAxis(GamepadAxis::LeftX, 1.0f));
    const int frames = FramesUntilMenu(60 * 20);
    Input::Reset();
    // 8 s of video, then 5 s of bar and 4 s of wait, at 60 frames a second.
    EXPECT_GE(frames, 60 * 17 - 3);
    EXPECT_LE(frames, 60 * 17 + 3);
}

// Skipped, a later launch reaches the menu in well under two seconds.
TEST_F(StartupTest, TwoPressesBringTheMenuWithinTwoSeconds) {
    store->SetInt("PrivacyPolicy", 1);
    store->SetInt("NameAdded", 1);
    Launch();
    int frames = 1;
    for (int press = 0; press < 2; ++press) {
        Input::Queue(InputEvent::KeyDown(Key::Return));
        world.Step();
        Input::Queue(InputEvent::KeyUp(Key::Return));
        world.Step();
        frames += 2;
    }
    const int more = FramesUntilMenu(120);
    Input::Reset();
    ASSERT_GE(more, 0);
    EXPECT_LE(frames + more, 120);
}

TEST_F(StartupTest, ALaterEntryInTheSameRunShowsTheMenuAtOnceAndTheVideoDoesNothing) {
    store->SetInt("PrivacyPolicy", 1);
    store->SetInt("NameAdded", 1);
    // Clearing these two flags stands for a start-up that has already taken place in this run;
    // both are still set in the later launch tested above.
    VideoLogo::showlogo = false;
    LogoPresetation::firstLaunch = false;
    Launch();
    EXPECT_TRUE(Shown("/MainCanvas"));
    EXPECT_TRUE(Shown("/ExitCanvas"));
    EXPECT_TRUE(Shown("/StartCanvas"));       // not hidden by the video...
    EXPECT_TRUE(Shown("/VideoLogo"));         // ...which does not put itself away either
    // Longer than the 8 s after which a playing video puts itself away, so a timer that was still
    // running would show here.
    world.Advance(8.5);
    EXPECT_TRUE(Shown("/VideoLogo"));
    EXPECT_TRUE(world.Find("/VideoLogo")->GetComponent<VideoPlayer>()->enabled());
    EXPECT_FALSE(Shown("/StartCanvas/LogoScreen"));
}

TEST_F(StartupTest, TheNameScreenWritesAdamFirstAndHidesItselfWhenANameWasConfirmed) {
    store->SetInt("NameAdded", 1);
    store->SetString("PlayerName", "Zoë");
    VideoLogo::showlogo = false;  // the start-up screens are not covered by the video
    world.LoadContentScene("MainMenu");
    // Switched on by hand, since the normal route does not reach this screen once NameAdded is 1.
    // The provisional name is written regardless of that flag, and the screen then closes by
    // itself.
    world.Find("/StartCanvas/NameScreen")->SetActive(true);
    world.Step();
    EXPECT_EQ(store->GetString("PlayerName"), "Adam");
    EXPECT_FALSE(Shown("/StartCanvas/NameScreen"));
}

// Names are not validated: an empty, very long or malformed one is stored byte for byte and counts
// as confirmed; only what a label shows is made safe.
TEST_F(StartupTest, AnyTypedNameIsStoredAsGivenAndConfirmed) {
    // The process id keeps test runs that go on at the same time out of each other's files.
    // Anything left by an earlier process with the same id is removed first.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("schoolday-names-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    VideoLogo::showlogo = false;
    // Empty; 5002 bytes, as ü takes two; bytes that are not UTF-8; and a zero byte in the middle,
    // kept by the explicit length 3. The third literal is split because A and d are hex digits and
    // would otherwise be read as part of the \xfe escape.
    const std::vector<std::string> names = {"", std::string(5000, 'x') + "ü", "\xff\xfe" "Ad\xc3", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        SettingsStore::SetCurrent(SettingsStore::OpenFile(dir / "settings.db"));
        store = &SettingsStore::Current();
        // The file is the same for each name, so the values of the pass before must go first.
        store->DeleteAll();
        world.LoadContentScene("MainMenu");
        world.Find("/StartCanvas/NameScreen")->SetActive(true);
        world.Step();
        TypeName(name);
        std::string why;
        ASSERT_TRUE(world.Press("/StartCanvas/NameScreen/Confirm", &why)) << why;
        EXPECT_EQ(store->GetInt("NameAdded"), 1) << name.size();
        // Opening the file again checks what was written to disk and not what the first store held
        // in memory. The member store was set before this exchange, so the checks below ask
        // Current() instead.
        SettingsStore::SetCurrent(SettingsStore::OpenFile(dir / "settings.db"));  // what the next launch reads
        EXPECT_EQ(SettingsStore::Current().GetString("PlayerName"), name) << name.size();
        EXPECT_EQ(SettingsStore::Current().GetInt("NameAdded"), 1);
    }
    // Moves the current store off the file before its directory is deleted, so later code does not
    // work on a file that is gone.
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    std::filesystem::remove_all(dir);
}

// ShownName makes a label text from any stored bytes: at most 16 characters by default, with
// U+FFFD, the bytes EF BF BD, in place of what is not valid UTF-8.
TEST(PlayerInfoShownName, IsWellFormedAndClipped) {
    const std::string sixteenE = [] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "é";
        return s;
    }();
    // In these cases each bad byte gives one replacement character. E2 82 lacks its third byte and
    // becomes two, the surrogate ED A0 80 becomes three. Some literals are split so that a hex
    // escape does not take in the letters after it.
    const struct {
        std::string stored, shown;
    } cases[] = {
        {"", ""},
        {"Zoë", "Zoë"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},
        {sixteenE + "éé", sixteenE},                             // cut between characters, not bytes
        {"\xff" "Ad", "\xEF\xBF\xBD" "Ad"},                      // a stray byte
        {"Ad\xE2\x82", "Ad\xEF\xBF\xBD\xEF\xBF\xBD"},            // a sequence cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},              // four bytes, one character
    };
    for (const auto& c : cases) EXPECT_EQ(PlayerInfo::ShownName(c.stored), c.shown) << c.stored;
    // Replacement characters count towards the limit as well: three bad bytes with a limit of 2
    // give two of them.
    EXPECT_EQ(PlayerInfo::ShownName("\xff\xff\xff", 2), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The first showing of the menu in a run fills the thin bar at its foot, then the bar goes; a later
// visit in the same run shows the menu without it.
TEST_F(StartupTest, TheMenusFirstShowingInARunFillsItsBarAndLaterVisitsGoWithoutIt) {
    store->SetInt("NameAdded", 1);
    store->SetInt("PrivacyPolicy", 1);
    VideoLogo::showlogo = false;
    LogoPresetation::firstLaunch = false;  // back from a level, say: the menu shows at once
    Launch();
    ASSERT_TRUE(Shown("/MainCanvas"));
    ASSERT_TRUE(Shown("/MainCanvas/MenuLoading"));
    auto filler = world.Find("/MainCanvas/MenuLoading/Filler")->GetComponent<Image>();
    world.Advance(1.0);
    EXPECT_NEAR(filler->fillAmount(), 0.5f, 0.05f);
    EXPECT_TRUE(Shown("/MainCanvas/MenuLoading"));
    world.Advance(1.2);
    EXPECT_FALSE(Shown("/MainCanvas/MenuLoading"));
    EXPECT_TRUE(Shown("/MainCanvas"));
    EXPECT_TRUE(Shown("/Music"));
    EXPECT_FALSE(LoadingOnMainMenu::firsttime);

    Launch();
    world.Step();
    EXPECT_TRUE(Shown("/MainCanvas"));
    EXPECT_FALSE(Shown("/MainCanvas/MenuLoading"));
}
