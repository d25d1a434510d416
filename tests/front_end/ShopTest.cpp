/*
 * Plays through the shop scene as a player would, by pressing its buttons, and then reads the
 * result from the settings store, the canvases and the showroom objects. The fixture supplies
 * empty scenes for the shop to lead to, and its helpers follow each press with a step so that the
 * scene can react before the checks. Coins, level and ownership go in and come out through the
 * shared store, while the item picked travels to the play scene in the static gameplay::count. Two
 * tests build small scenes of their own to check what the play scene makes of that number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/kits/AdsService.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "front_end/InAppSinglePlayerController.h"
#include "front_end/ShopRegistration.h"
#include "front_end/gameplay.h"
#include "front_end/inAppPurchaseController.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The shop scene from content/, with stand-ins for the scenes it leads to.
struct ShopTest : ::testing::Test {
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterShopTypes); }

    TestWorld world;
    SettingsStore& store = SettingsStore::Current();

    void SetUp() override {
        // The loader builds nothing and reports success, so a button that leads to one of these
        // scenes can complete its load without the real content.
        for (const char* name : {"CrazyLevelScene", "MainMenu"})
            world.engine().scenes().Register(name, -1, [](Scene&) { return true; });
    }
    void OpenShop() {
        // A load problem fails here with its own text. front() is evaluated just when the
        // assertion fails, so it is not called on an empty list.
        const auto problems = world.LoadContentScene("InAppPurchase");
        ASSERT_TRUE(problems.empty()) << problems.front();
        world.Step();
    }
    void Tap(const std::string& path) {
        std::string why;
        // ASSERT_TRUE ends this helper and not the test that called it. The path and the reason go
        // into the message because many taps share this line.
        ASSERT_TRUE(world.Press(path, &why)) << path << ": " << why;
        world.Step();
    }
    bool Shown(const std::string& path) {
        // A missing object counts as not shown, and so does an active one beneath an inactive
        // parent. EXPECT_FALSE(Shown(...)) therefore also holds for a path that does not exist.
        auto o = world.Find(path);
        return o && o->activeInHierarchy();
    }
    // Reads the canvas component's own switch, which is separate from the active state of its
    // object that Shown() reports.
    bool CanvasOn(const std::string& path) { return world.Find(path)->GetComponent<Canvas>()->enabled(); }
    std::string TextOf(const std::string& path) { return world.Find(path)->GetComponent<Text>()->text; }
};

}  // namespace

TEST_F(ShopTest, BuyingItemOneNeedsTheFullPriceAndSpendsExactlyIt) {
    struct Case {
        int coins;
        bool buys;
    };
    // The two sides of the price: 1200 coins are exactly enough, 1199 are one short.
    for (Case c : {Case{1200, true}, Case{1199, false}}) {
        SCOPED_TRACE(c.coins);
        // Both cases share one store. Without this the car1 = 1 bought in the first case would
        // still be there in the second.
        store.DeleteAll();
        store.SetInt("TotalScore", c.coins);
        OpenShop();
        Tap("/MainCanvas/Next");
        EXPECT_EQ(TextOf("/MainCanvas/Prices/Price"), "1,200");
        EXPECT_TRUE(Shown("/MainCanvas/LockOverlay"));
        EXPECT_FALSE(Shown("/MainCanvas/Play"));
        Tap("/MainCanvas/Buy");
        EXPECT_FALSE(CanvasOn("/MainCanvas"));
        EXPECT_EQ(CanvasOn("/BuyCanvas"), c.buys);
        EXPECT_EQ(CanvasOn("/NotEnoughCanvas"), !c.buys);
        // The refusal must cost nothing: after closing the notice the 1199 coins are intact and
        // car1 still reads 0. The purchase steps below do not apply to this case.
        if (!c.buys) {
            Tap("/NotEnoughCanvas/Panel/Close");
            EXPECT_EQ(store.GetInt("TotalScore"), c.coins);
            EXPECT_EQ(store.GetInt("car1"), 0);
            continue;
        }
        // Confirming takes the price from the balance, 1200 - 1200 = 0, and marks the item as
        // owned. The coin label must follow in the same step.
        Tap("/BuyCanvas/Panel/Yes");
        EXPECT_EQ(store.GetInt("TotalScore"), 0);
        EXPECT_EQ(store.GetInt("car1"), 1);
        EXPECT_EQ(TextOf("/MainCanvas/Coins/Amount"), "0");
        EXPECT_TRUE(CanvasOn("/MainCanvas"));
        EXPECT_TRUE(Shown("/MainCanvas/Play"));
        EXPECT_FALSE(Shown("/MainCanvas/Buy"));
        // The lock stays until the player steps away and back.
        EXPECT_TRUE(Shown("/MainCanvas/LockOverlay"));
        Tap("/MainCanvas/Back");
        Tap("/MainCanvas/Next");
        EXPECT_FALSE(Shown("/MainCanvas/LockOverlay"));
        EXPECT_EQ(TextOf("/MainCanvas/Prices/Price"), "FREE");
    }
    // Counts over both cases, so a refused purchase must not be logged as an error either.
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(ShopTest, ItemOneUnlocksItselfFromTheFifthLevelOn) {
    struct Case {
        int level;
        bool unlocked;
    };
    // Level 3 is the last value that keeps the item locked, level 4 the first that frees it. No
    // coins are stored, so a purchase cannot be the cause.
    for (Case c : {Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(c.level);
        store.DeleteAll();
        store.SetInt("Level", c.level);
        OpenShop();
        Tap("/MainCanvas/Next");
        // The price label reads the same in both cases: unlocking by level makes the item playable
        // but does not turn the price into FREE as owning it does.
        EXPECT_EQ(TextOf("/MainCanvas/Prices/Price"), "1,200");
        EXPECT_EQ(Shown("/MainCanvas/Play"), c.unlocked);
        EXPECT_EQ(Shown("/MainCanvas/Buy"), !c.unlocked);
        EXPECT_EQ(Shown("/MainCanvas/UnlockPanel"), !c.unlocked);
        EXPECT_EQ(Shown("/MainCanvas/LockOverlay"), !c.unlocked);
        if (!c.unlocked) {
            EXPECT_EQ(TextOf("/MainCanvas/UnlockPanel/Text"), "Auto Unlocked after 4th Level");
        }
        EXPECT_EQ(store.GetInt("car1"), 0);  // nothing is bought
        EXPECT_TRUE(Shown("/Showroom/Item1"));
        EXPECT_FALSE(Shown("/Showroom/Item0"));
    }
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(ShopTest, PlayWithItemOneOnShowPicksTheSecondChoiceInThePlayScene) {
    // Level 4 frees item one, so Play is available without a purchase.
    store.SetInt("Level", 4);
    OpenShop();
    auto& ads = AdsService::Of(world.engine());
    // Drops the advert requests made so far, so that the list taken after Play tells about the
    // taps alone.
    ads.TakeRequests();
    Tap("/MainCanvas/Next");
    ASSERT_TRUE(Shown("/MainCanvas/Next"));
    Tap("/MainCanvas/Next");  // already on the last item: nothing changes
    // count is the index of the item on show, so 1 means the second item and also the last one.
    EXPECT_EQ(gameplay::count, 1);
    Tap("/MainCanvas/Play");
    EXPECT_EQ(world.scene().name(), "CrazyLevelScene");
    EXPECT_EQ(gameplay::count, 1);
    const auto requests = ads.TakeRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "interstitial 0"), requests.end());

    // The play scene's vehicle choice reads the selection at creation.
    const std::vector<std::string> choices = {"Girl", "GirlWithCar", "Third"};
    // The three vehicles start active and their button groups inactive. The controller must hide
    // two vehicles and switch on one group, so neither result can come from the starting state.
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& name : choices) {
        objects.push_back({{"name", name}});
        objects.push_back({{"name", name + "Buttons"}, {"active", false}});
    }
    objects.push_back({{"name", "Choice"},
                       {"components",
                        {{{"type", "Managers::InApp::inAppPurchaseController"},
                          {"fields",
                           {{"FirstChoice", "/Girl"}, {"SecondChoice", "/GirlWithCar"}, {"ThirdChoice", "/Third"},
                            {"buttonsForFC", "/GirlButtons"}, {"buttonsForSC", "/GirlWithCarButtons"},
                            {"buttonsForTC", "/ThirdButtons"}}}}}}});
    // gameplay::count is static and still holds 1 from the shop, although the scene has been
    // replaced.
    world.LoadSceneJson({{"objects", objects}}, "MainScene");
    world.Step();
    EXPECT_FALSE(Shown("/Girl"));
    EXPECT_TRUE(Shown("/GirlWithCar"));
    EXPECT_FALSE(Shown("/Third"));
    EXPECT_TRUE(Shown("/GirlWithCarButtons"));
    EXPECT_FALSE(Shown("/GirlButtons"));
    auto controller = world.Find("/Choice")->GetComponent<Managers::InApp::inAppPurchaseController>();
    EXPECT_TRUE(controller->getCurrentChoice() == world.Find("/GirlWithCar"));
}

TEST_F(ShopTest, TheShownVehicleTakesTheMaterialOfTheChoice) {
    const Color authored{0.1f, 0.2f, 0.3f, 1.0f};
    const Color choices[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // 0, 1 and 2 each pick a colour. 7 has no choice behind it and must leave the authored colour
    // alone.
    for (int count : {0, 1, 2, 7}) {
        SCOPED_TRACE(count);
        gameplay::count = count;
        // A new car for each count starts from the authored colour and not from the paint of the
        // pass before.
        auto& car = world.Create("Car" + std::to_string(count));
        auto& renderer = car.AddComponent<MeshRenderer>();
        renderer.color = authored;
        auto& paint = car.AddComponent<Managers::InApp::InAppSinglePlayerController>();
        paint.firstChoice = choices[0];
        paint.SecondChoice = choices[1];
        paint.ThirdChoice = choices[2];
        world.Step();
        EXPECT_EQ(renderer.color, count < 3 ? choices[count] : authored);
    }
}

TEST_F(ShopTest, TheCameraGlidesAtFirstAndLaterJumpsToTheItemOnShow) {
    OpenShop();
    auto camera = world.Find("/ShowroomCamera");
    // The stops are copied before any tap, so the distances below are measured between fixed
    // points.
    const glm::vec3 stop0 = world.Find("/CameraStops/Item0Stop")->transform().position();
    const glm::vec3 stop1 = world.Find("/CameraStops/Item1Stop")->transform().position();
    Tap("/MainCanvas/Next");
    // Tap() includes one step, so the camera has just set out: nearer to stop1 than stop0 is, yet
    // more than one unit away from it.
    const float early = glm::distance(camera->transform().position(), stop1);
    EXPECT_GT(early, 1.0f);  // on its way, far from the stop
    EXPECT_LT(early, glm::distance(stop0, stop1));

    // The glide covers 2 units per second, so a distance of 10 would give 5 s plus half a second
    // of margin. After that time a single step must put the camera on the stop.
    world.Advance(glm::distance(stop0, stop1) / 2.0f + 0.5f);  // journeyLength / speed has passed
    Tap("/MainCanvas/Back");
    EXPECT_LT(glm::distance(camera->transform().position(), stop0), 1e-4f);
}
