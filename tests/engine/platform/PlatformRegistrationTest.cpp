/*
 * Checks that the `ads` and `opened` console commands list what happened since they were last
 * asked, ending with an `end` line. The test calls the two services directly and reads the results
 * through the console.
 */
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "engine/kits/AdsService.h"
#include "engine/platform/PlatformRegistration.h"
#include "engine/platform/SystemServices.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

TEST(ServicesConsoleCommands, AdsAndOpenedListWhatHappenedSinceTheLastCall) {
    TestWorld world;
    Console console(world.engine());
    RegisterServicesConsoleCommands(console);
    AdsService& ads = AdsService::Of(world.engine());
    SystemServices& services = SystemServices::Of(world.engine());

    EXPECT_EQ(console.Execute("ads"), "end");
    EXPECT_EQ(console.Execute("ads close"), "error: no advert is on screen");
    ads.Initialize();
    // Starts as true so that finding false proves the callback ran.
    bool report = true;
    ads.ShowRewardedVideo([&](bool completed) { report = completed; });
    EXPECT_EQ(console.Execute("ads close"), "ok");
    EXPECT_FALSE(report);
    EXPECT_EQ(console.Execute("ads"), "initialise\nrewarded\nrewarded result false\nend");
    // The previous call emptied the list, leaving just the terminator.
    EXPECT_EQ(console.Execute("ads"), "end");

    services.OpenURL("https://example.test/store page");
    services.OpenURL("mailto:a@example.test");
    EXPECT_EQ(console.Execute("opened"), "https://example.test/store page\nmailto:a@example.test\nend");
    EXPECT_EQ(console.Execute("opened"), "end");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(console.Execute("opened now").rfind("error:", 0), 0u);
}
