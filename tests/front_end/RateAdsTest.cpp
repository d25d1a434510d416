/*
 * Tests the rating pop-up with its store and mail links, the advert hooks, and a text that types
 * itself out. Scenes are built from JSON or a prefab in a TestWorld, the components are called
 * directly, and results are read from the settings store and from the services that record opened
 * links and advert requests. Taking a record empties it, so a test takes once beforehand to drop
 * what loading caused. Settings that matter at start-up have to be stored before the scene is
 * loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/kits/AdsService.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "front_end/Allads.h"
#include "front_end/AnimatedText.h"
#include "front_end/RateUsStarManager.h"
#include "front_end/ShopRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct RateAdsTest : ::testing::Test {
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterShopTypes); }

    TestWorld world;
    // Members are built in the order they are declared, so the store is fetched once the world
    // exists.
    SettingsStore& store = SettingsStore::Current();
};

// The rating pop-up: five stars with images, the rate-us and write-us buttons.
struct RatingTest : RateAdsTest {
    Ref<RateUsStarManager> rating;

    void SetUp() override {
        nlohmann::json objects = nlohmann::json::array();
        nlohmann::json stars = nlohmann::json::array();
        for (int i = 0; i < 5; ++i) {
            const std::string name = "Star" + std::to_string(i);
            // Red is FF and alpha is FF, so both start at 1.0. Lit depends on that red value to
            // notice a change to more than the alpha.
            objects.push_back({{"name", name}, {"components", {{{"type", "Image"}, {"fields", {{"color", "#FFD700FF"}}}}}}});
            // The position in this list is the star number that OnClicked takes, counting from 0.
            stars.push_back("/" + name);
        }
        objects.push_back({{"name", "RateUs"}});
        objects.push_back({{"name", "WriteUs"}});
        objects.push_back({{"name", "Rating"},
                           {"components",
                            {{{"type", "RateUsStarManager"},
                              {"fields", {{"stars", stars}, {"buttonRateUs", "/RateUs"}, {"buttonWriteUs", "/WriteUs"}}}}}}});
        // The load returns its errors, so an empty list means success. The step after it lets the
        // component set its opening state.
        ASSERT_TRUE(world.LoadSceneJson({{"objects", objects}}).empty());
        world.Step();
        rating = world.Find("/Rating")->GetComponent<RateUsStarManager>();
    }
    // Gives one character per star: * for full alpha, a dot for none and ? for anything between,
    // so a half-faded star never passes as lit or dark.
    std::string Lit() {
        std::string lit;
        for (int i = 0; i < 5; ++i) {
            const Color color = world.Find("/Star" + std::to_string(i))->GetComponent<Image>()->color;
            EXPECT_EQ(color.r, 1.0f);  // only the alpha changes
            lit += color.a == 1.0f ? '*' : color.a == 0.0f ? '.' : '?';
        }
        return lit;
    }
    bool Shown(const std::string& path) { return world.Find(path)->activeSelf(); }
};

}  // namespace

TEST_F(RatingTest, TheChosenStarDecidesBetweenStoreRatingAndFeedbackMail) {
    EXPECT_EQ(Lit(), "****.");
    EXPECT_FALSE(Shown("/WriteUs"));
    struct Case {
        int star;
        const char* lit;
        bool rate;
    };
    // The switch lies between index 1 and 2: one or two stars lead to the mail button, three or
    // more to the store button.
    for (Case c : {Case{0, "*....", false}, Case{1, "**...", false}, Case{2, "***..", true}, Case{4, "*****", true}}) {
        SCOPED_TRACE(c.star);
        rating->OnClicked(c.star);
        EXPECT_EQ(Lit(), c.lit);
        EXPECT_EQ(Shown("/RateUs"), c.rate);
        EXPECT_EQ(Shown("/WriteUs"), !c.rate);
    }
    rating->OnClicked(5);  // no such star: logged, nothing changes
    EXPECT_TRUE(world.ErrorLogged("no star 5"));
    EXPECT_EQ(Lit(), "*****");
}

TEST_F(RatingTest, TheStarAnimationLightsAllThenDarkensTheFifth) {
    // Leaves one star lit and the store button hidden, so the full row and the button seen later
    // must come from the animation.
    rating->OnClicked(0);
    rating->test();
    // The checks fall at 1.6 and 2.6 seconds, between which the fifth star goes dark.
    world.Advance(1.6);
    EXPECT_EQ(Lit(), "*****");
    EXPECT_TRUE(Shown("/RateUs"));
    world.Advance(1.0);
    EXPECT_EQ(Lit(), "****.");
}

// The links file is content like the rest: a key given twice is refused, not silently taken.
TEST_F(RatingTest, ALinksFileWithAKeyGivenTwiceIsRefusedNamingTheFile) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "schoolday-links-twice.json";
    std::ofstream(file) << R"({ "storePage": "https://a.example/", "storePage": "https://b.example/" })";
    const GameLinks links = GameLinks::LoadFile(file.string());
    // Neither of the two values may be kept, not even the first.
    EXPECT_TRUE(links.storePage.empty());
    EXPECT_TRUE(world.ErrorLogged(file.string() + ": the key \"storePage\" is given twice in one object"));
    std::filesystem::remove(file);
}

TEST_F(RatingTest, TheFeedbackMailComesFromTheGameSettingsWithSubjectAndBodyEncoded) {
    const GameLinks links = GameLinks::Load();
    EXPECT_FALSE(links.storePage.empty());
    EXPECT_EQ(rating->mailto, links.mailAddress);
    EXPECT_EQ(rating->subject, links.mailSubject);

    auto& system = SystemServices::Of(world.engine());
    system.TakeOpened();
    // The values hold characters that have a meaning in a mail link. Encoded, & becomes %26 and =
    // becomes %3D, so the "&to=" in the body stays text and adds no second recipient.
    rating->mailto = "help@example.com";
    rating->subject = "a b&c";
    rating->body = "x=1?&to=evil@example.com";
    rating->SendEmail();
    EXPECT_EQ(system.TakeOpened(), std::vector<std::string>{
                                       "mailto:help@example.com?subject=a%20b%26c&body=x%3D1%3F%26to%3Devil%40example.com"});
    EXPECT_TRUE(world.LogHas(LogLevel::Info, "url to open : mailto:help@example.com?subject=a%20b%26c"));

    // The address is put into the link as it stands, so one that carries its own ? part is refused
    // and nothing is opened.
    rating->mailto = "help@example.com?cc=evil@example.com";
    rating->SendEmail();
    EXPECT_TRUE(system.TakeOpened().empty());
    EXPECT_TRUE(world.ErrorLogged("would change the mail link"));
}

namespace {

// The advert hooks from content/, with a stand-in level selection.
struct AdvertTest : RateAdsTest {
    AdsService& ads = AdsService::Of(world.engine());

    void SetUp() override {
        // A video watched to the end switches to this scene, so the name has to be registered.
        world.engine().scenes().Register("CrazyLevelScene", -1, [](Scene&) { return true; });
        // Short enough to finish within the 60 frames stepped below, and long enough to be still
        // running after 10.
        ads.rewardedLength = 0.5f;
    }
    // Kept apart from SetUp so that a test can fill the store before the adverts component starts.
    void Start() {
        ASSERT_TRUE(world.LoadSceneJson({{"objects", {{{"prefab", "Allads"}}}}}, "MainMenu").empty());
        world.Step();
        ASSERT_TRUE(Allads::instance);
    }
};

}  // namespace

TEST_F(AdvertTest, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    store.SetInt("vedio", 1);
    store.SetInt("vedioSkip", 1);
    store.SetInt("TotalScore", 100);
    store.SetInt("SavedQuest", 3);
    Start();

    Allads::instance->ShowRewardedVideo();
    world.Step(10);
    // Closes the video before its end, so no reward may be paid.
    ads.CloseRewardedVideo();
    world.Step();
    EXPECT_EQ(store.GetInt("TotalScore"), 100);
    EXPECT_EQ(store.GetInt("SavedQuest"), 3);
    EXPECT_EQ(store.GetInt("vedio"), 1);  // the flags wait for the next completed video
    EXPECT_EQ(store.GetInt("vedioSkip"), 1);
    EXPECT_FALSE(store.HasKey("WatchYes"));
    EXPECT_EQ(world.scene().name(), "MainMenu");

    // The same two flags are still set, so this video pays for both: the score goes from 100 to
    // 120 and SavedQuest from 3 to 4. Then both flags are cleared.
    Allads::instance->ShowRewardedVideo();
    world.Step(60);
    EXPECT_EQ(store.GetInt("TotalScore"), 120);
    EXPECT_EQ(store.GetInt("SavedQuest"), 4);
    EXPECT_EQ(store.GetInt("vedio"), 0);
    EXPECT_EQ(store.GetInt("vedioSkip"), 0);
    EXPECT_EQ(store.GetInt("WatchYes"), 1);
    EXPECT_EQ(world.scene().name(), "CrazyLevelScene");
    EXPECT_EQ(ads.debugLines().back(), "Closed rewarded from:  -> Completed True");
}

TEST_F(AdvertTest, ConsentFollowsThePrivacyNoticeAndOneCopyServesTheRun) {
    Start();
    EXPECT_TRUE(ads.initialized());
    // An optional holding false means that refusal was passed on; an empty one would mean that
    // nothing had been said yet.
    EXPECT_EQ(ads.consent(), std::optional<bool>(false));  // the notice is not accepted yet

    store.SetInt("PrivacyPolicy", 1);
    // One frame is enough for the new consent to arrive, with no reload of the scene.
    world.Step();
    EXPECT_EQ(ads.consent(), std::optional<bool>(true));

    // The next scene's copy removes itself; the first one stays and keeps serving.
    Allads* first = Allads::instance.Get();
    ASSERT_TRUE(world.LoadSceneJson({{"objects", {{{"prefab", "Allads"}}}}}, "InAppPurchase").empty());
    world.Step(2);
    EXPECT_TRUE(Allads::instance == first);
    // The surviving copy is not found under this path, so a hit here would be the duplicate that
    // failed to remove itself.
    EXPECT_FALSE(world.Find("/Allads"));
    ads.TakeRequests();
    Allads::instance->InterstitialB();
    Allads::instance->TopBannerShow();
    EXPECT_EQ(ads.TakeRequests(), (std::vector<std::string>{"interstitial 0", "banner show top smart"}));
}

TEST_F(RateAdsTest, AnimatedTextTypesItsMessageOneCharacterAFrameAfterTheOther) {
    auto& text = world.CreateWith<Text>("Instruction");
    auto& typing = world.Create("Typer").AddComponent<AnimatedText>();
    typing.textComp = &text;
    // The accented letter takes two bytes in UTF-8 but has to appear in one step, or the text
    // would hold half a character for a frame.
    typing.message = "Go é!";
    typing.letterPaused = 0.0f;
    // The old text must be replaced; typing onto its end would give "oldG".
    text.text = "old";
    world.Step();
    EXPECT_EQ(text.text, "G");
    std::vector<std::string> seen{text.text};
    for (int i = 0; i < 10; ++i) {
        world.Step();
        // Records changes only, so the order of the texts is checked and not the exact frame of
        // each. Ten frames are more than the four remaining characters need.
        if (seen.back() != text.text) seen.push_back(text.text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"G", "Go", "Go ", "Go \xC3\xA9", "Go \xC3\xA9!"}));

    typing.message = "Again";  // typing runs once
    world.Step(10);
    EXPECT_EQ(text.text, "Go \xC3\xA9!");
}
