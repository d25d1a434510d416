/*
 * Drives the advertising service through its requests and checks its visible state, its request
 * log and the rewarded video's reports. Initialize() has to come before the show requests, or they
 * are logged and dropped. Frames are stepped at 60 per second to let a video play out.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/kits/AdsService.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The service is obtained from the world's engine, so world must stay declared above ads. The
// callback stores its results in reports, in order.
struct AdsServiceTest : ::testing::Test {
    TestWorld world;
    AdsService& ads = AdsService::Of(world.engine());
    std::vector<bool> reports;
    void AskForVideo() {
        ads.ShowRewardedVideo([this](bool completed) { reports.push_back(completed); });
    }
};

}  // namespace

TEST_F(AdsServiceTest, RequestsBeforeInitialiseAreLoggedAndIgnored) {
    ads.ShowInterstitial(4);
    ads.ShowBanner(BannerPosition::Top, BannerSize::Smart);
    AskForVideo();
    // Ten seconds, twice the length of a video, so a late report from the ignored request would
    // show. Its callback isn't called at all, not even with false.
    world.Step(600);
    EXPECT_TRUE(world.ErrorLogged("before the advertising service was initialised"));
    EXPECT_FALSE(ads.interstitial());
    EXPECT_TRUE(ads.banners().empty());
    EXPECT_FALSE(ads.rewardedPlaying());
    EXPECT_TRUE(reports.empty());

    ads.SetConsent(true);
    ads.Initialize();
    ads.ShowInterstitial(7);
    ads.ShowBanner(BannerPosition::Top, BannerSize::Smart);
    EXPECT_EQ(ads.interstitial(), std::optional<int>(7));
    EXPECT_EQ(ads.banners().size(), 1u);
    // The log keeps ignored requests in order beside the accepted ones, and taking it empties it.
    EXPECT_EQ(ads.TakeRequests(), (std::vector<std::string>{
                                      "interstitial 4 ignored: not initialised",
                                      "banner show top smart ignored: not initialised",
                                      "rewarded ignored: not initialised",
                                      "consent yes",
                                      "initialise",
                                      "interstitial 7",
                                      "banner show top smart",
                                  }));
    EXPECT_TRUE(ads.TakeRequests().empty());
}

TEST_F(AdsServiceTest, RewardedVideoReportsFalseWhenClosedEarlyAndTrueWhenWatchedToTheEnd) {
    ads.Initialize();
    Time::timeScale = 0.0f;  // the game is paused behind the video; it plays in real time

    AskForVideo();
    world.Step(60 * 4);  // four of five seconds
    ads.CloseRewardedVideo();
    ASSERT_EQ(reports, (std::vector<bool>{false}));

    AskForVideo();
    // Five seconds are 300 frames; the extra one carries the clock past the end.
    world.Step(60 * 5 + 1);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ads.rewardedPlaying());

    // Closing after the end of the video counts as watched, too.
    ads.rewardedLength = 0.5f;
    AskForVideo();
    ads.CloseRewardedVideo();
    // These 30 frames cover the half second the closed video would have lasted, so a second report
    // would show up here.
    world.Step(30);
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
    Time::timeScale = 1.0f;
}
