#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "engine/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "effects/EffectsRegistration.h"
#include "effects/rotation0.h"
#include "front_end/DailyRewardManage.h"
#include "front_end/ShopRegistration.h"
#include "front_end/TimeReward.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;
using namespace std::chrono_literals;

namespace {

DeviceClock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// The reward prefabs from content/ in a main menu of their own, at a device time the test sets.
struct RewardsTest : ::testing::Test {
    static void SetUpTestSuite() {
        TestWorld::AddTypes(RegisterShopTypes);
        TestWorld::AddTypes(RegisterEffectsTypes);
    }

    TestWorld world;
    SettingsStore& store = SettingsStore::Current();

    void SetUp() override { DeviceClock::Set(LocalTime(2026, 3, 10, 12, 0, 0)); }
    void TearDown() override { DeviceClock::UseSystem(); }

    void OpenMenu(const char* prefab, const char* scene = "MainMenu") {
        const auto problems = world.LoadSceneJson({{"objects", {{{"prefab", prefab}}}}}, scene);
        ASSERT_TRUE(problems.empty()) << problems.front();
        world.Step();
    }
    std::string DayPath(int i) { return "/DailyReward/Canvas/Panel/Days/Day" + std::to_string(i + 1); }
    // Index of the one interactive claim button; -1 for none, -2 for more than one.
    int OpenDay() {
        int open = -1;
        for (int i = 0; i < 7; ++i)
            if (world.Find(DayPath(i))->GetComponent<Button>()->interactable) open = open == -1 ? i : -2;
        return open;
    }
    void ClaimDay(int i) {
        world.Find("/DailyReward")->GetComponent<DailyRewardManage>()->dailyrewardbtn();
        std::string why;
        ASSERT_TRUE(world.Press(DayPath(i), &why)) << why;
        world.Step();
    }
    std::string TextOf(const std::string& path) { return world.Find(path)->GetComponent<Text>()->text; }
};

}  // namespace

TEST_F(RewardsTest, TheDailyLadderPaysItsSevenStepsOncePerDayThenStartsAgain) {
    const int table[7] = {100, 200, 300, 400, 500, 600, 1000};
    int total = 0;
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        OpenMenu("DailyReward");
        // Exactly the next day's button opens once the wait is over (day 0 of a fresh install at once).
        EXPECT_EQ(OpenDay(), day);
        if (day == 0) {
            EXPECT_FLOAT_EQ(world.Find("/DailyReward/Canvas/DailyButton/Wait")->GetComponent<Image>()->fillAmount(), 1.0f);
        }
        ClaimDay(day);
        total += table[day];
        EXPECT_EQ(store.GetInt("TotalScore"), total);
        EXPECT_EQ(TextOf("/DailyReward/Canvas/Claimed/Message"), "You Got " + std::to_string(table[day]) + " Coins");
        EXPECT_EQ(OpenDay(), -1);  // nothing more today
        // While one day is claimed the first coin is set straight again.
        EXPECT_EQ(world.Find(DayPath(0) + "/Coin")->GetComponent<rotation0>()->enabled(), day <= 1);
        DeviceClock::Advance(24h + 1s);
    }
    EXPECT_EQ(total, 3100);
    EXPECT_FALSE(store.HasKey("Days"));

    // The next ladder starts at day one once the component starts anew.
    OpenMenu("DailyReward");
    EXPECT_EQ(OpenDay(), 0);
    ClaimDay(0);
    EXPECT_EQ(store.GetInt("TotalScore"), 3200);
    EXPECT_EQ(store.GetInt("Days"), 1);
}

TEST_F(RewardsTest, AClaimWaitsTwentyFourHoursOfDeviceTime) {
    store.SetInt("Days", 3);
    DailyRewardManage::StoreDate(DeviceClock::Now() + 2h + 5min + 9s);
    OpenMenu("DailyReward");
    EXPECT_EQ(OpenDay(), -1);
    EXPECT_EQ(TextOf("/DailyReward/Canvas/DailyButton/Timer"), "2 : 5 : 9");

    DeviceClock::Advance(3h);
    OpenMenu("DailyReward");
    EXPECT_EQ(OpenDay(), 3);
    ClaimDay(3);
    EXPECT_EQ(store.GetInt("TotalScore"), 400);
    // The next claim is stored 24 hours from now, as local date and time.
    const auto next = DailyRewardManage::StoredDate();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, DeviceClock::Now() + 24h);
}

TEST_F(RewardsTest, AStoredDateThatIsNoDateOpensTheClaimAndIsRewritten) {
    struct Case {
        int year, month, day, hour;
    };
    for (Case c : {Case{2026, 2, 30, 10}, Case{2026, 13, 1, 10}, Case{2026, 5, 1, 25}, Case{1, 1, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour);
        store.DeleteAll();
        Log::Clear();
        store.SetInt("Days", 2);
        for (auto [key, value] : {std::pair{"year", c.year}, {"month", c.month}, {"day", c.day}, {"hour", c.hour},
                                  {"minute", 0}, {"second", 0}})
            store.SetInt(key, value);
        OpenMenu("DailyReward");
        EXPECT_TRUE(world.LogHas(LogLevel::Warning, "is not a valid date"));
        EXPECT_EQ(OpenDay(), 2);
        ClaimDay(2);
        EXPECT_EQ(store.GetInt("TotalScore"), 300);
        const auto next = DailyRewardManage::StoredDate();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, DeviceClock::Now() + 24h);
    }
}

TEST_F(RewardsTest, ADayCountOutsideTheLadderStartsItAgain) {
    store.SetInt("Days", 9);
    DailyRewardManage::StoreDate(DeviceClock::Now() - 1h);
    OpenMenu("DailyReward");
    world.Find("/DailyReward")->GetComponent<DailyRewardManage>()->AvailDailyReward();
    EXPECT_TRUE(world.ErrorLogged("outside the daily ladder"));
    EXPECT_EQ(store.GetInt("TotalScore"), 100);
    EXPECT_EQ(store.GetInt("Days"), 1);
}

TEST_F(RewardsTest, TheTimedRewardCountsDownAcrossScenesAndPaysWhenItRunsOut) {
    OpenMenu("TimeReward");
    ASSERT_TRUE(TimeReward::instance);
    TimeReward& reward = *TimeReward::instance;  // it lives on across the scene loads below
    DeviceClock::Advance(53s);  // five minutes on the clock: 4 min 7 s left
    world.Step();
    EXPECT_EQ(reward.displayText->text, "4 : 7");
    EXPECT_FALSE(reward.claimButtom->interactable);

    // Away from the main menu the panel hides and the countdown goes on.
    world.LoadSceneJson({{"objects", nlohmann::json::array()}}, "CrazyLevelScene");
    world.Step();
    ASSERT_TRUE(TimeReward::instance == &reward);
    EXPECT_FALSE(reward.timeRewardPanel->activeInHierarchy());
    DeviceClock::Advance(4min + 6s);
    world.Step();
    EXPECT_EQ(reward.displayText->text, "0 : 1");

    DeviceClock::Advance(1s);
    OpenMenu("TimeReward");  // the menu's own copy gives way to the first one
    world.Step();
    ASSERT_TRUE(TimeReward::instance == &reward);
    EXPECT_TRUE(reward.timeRewardPanel->activeInHierarchy());
    EXPECT_EQ(reward.displayText->text, "Claim 50 coins: \xE2\x9E\xA0");
    ASSERT_TRUE(reward.claimButtom->interactable);

    reward.claimButtom->Click();
    world.Step();
    EXPECT_EQ(store.GetInt("TotalScore"), 50);
    EXPECT_EQ(reward.coins->text, "50");
    EXPECT_FALSE(reward.claimButtom->interactable);
    EXPECT_EQ(reward.displayText->text, "5 : 0");
}
