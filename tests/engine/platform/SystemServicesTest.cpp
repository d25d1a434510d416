/*
 * Checks what SystemServices passes to the external program that opens addresses, by pointing it
 * at a small script that records its arguments. Each test has its own temporary directory for the
 * script and its output, and waits for child processes before looking at that output. The
 * remaining tests cover addresses that are refused, runs with launching switched off and an opener
 * that does not exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/SystemServices.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

namespace fs = std::filesystem;

// A stand-in for xdg-open that writes its argument count and then each argument
// on its own line, so the test sees exactly what the program was given.
struct SystemServicesTest : ::testing::Test {
    void SetUp() override {
        // The process id and test name keep tests running side by side out of each other's
        // directory. It is cleared before use in case an earlier run left one with the same name.
        dir = fs::temp_directory_path() / ("schoolday-open-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path stub = dir / "fake-opener";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is run; Linux refuses to execute a file that is still open for writing. The
        // script's first `>` replaces the previous output and the later `>>` appends, so the file
        // describes the latest run alone.
        std::ofstream(stub) << "#!/bin/sh\n"
                            << "out='" << (dir / "argv.txt").string() << "'\n"
                            << "echo $# > \"$out\"\n"
                            << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n";
        fs::permissions(stub, fs::perms::owner_all);
        services.SetOpener(stub.string());
        services.SetLaunching(true);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> ReceivedArgs() {
        // Waits for the opener to finish; without this the file could be missing or half written
        // when it is read.
        services.ReapChildren(true);
        std::ifstream in(dir / "argv.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TestWorld world;
    SystemServices& services = SystemServices::Of(world.engine());
    fs::path dir;
};

}  // namespace

TEST_F(SystemServicesTest, AnAddressReachesTheOpenerAsOneArgumentAndNothingInItRuns) {
    // This file appears only if a shell interprets part of an address. The addresses try a
    // semicolon, `$( )`, backticks, a pipe, `&&` and quotes.
    const std::string marker = (dir / "pwned").string();
    const std::vector<std::string> addresses = {
        "https://example.test/a b;touch " + marker,
        "mailto:me@example.test?subject=hi there&body=$(touch " + marker + ")",
        "https://example.test/`touch " + marker + "` | touch " + marker + " && echo '\"quoted\"'",
    };
    for (const std::string& url : addresses) {
        ASSERT_TRUE(services.OpenURL(url)) << url;
        const std::vector<std::string> args = ReceivedArgs();
        // One line for the argument count and one for the address. Splitting at the spaces would
        // give a larger count and more lines.
        ASSERT_EQ(args.size(), 2u) << url;
        EXPECT_EQ(args[0], "1") << url;
        EXPECT_EQ(args[1], url);
        EXPECT_FALSE(fs::exists(marker)) << "a shell ran part of: " << url;
    }
    // TakeOpened returns the addresses in the order they were opened and empties the record, as
    // the second call shows.
    EXPECT_EQ(services.TakeOpened(), addresses);
    EXPECT_TRUE(services.TakeOpened().empty());
}

TEST_F(SystemServicesTest, RefusedAddressesAreLoggedAndNeverStartTheOpener) {
    const std::vector<std::string> refused = {"", "--help", "-x https://example.test", "/etc/passwd", "no scheme here",
                                              std::string("https://a\0b", 11), "https:"};
    for (const std::string& url : refused) {
        // Clearing the log each round ties the error found below to this address and not to an
        // earlier one.
        Log::Clear();
        EXPECT_FALSE(services.OpenURL(url)) << url;
        EXPECT_TRUE(world.ErrorLogged("Not opening")) << url;
    }
    // Without this wait, a wrongly started opener might not have written its file yet and the next
    // check would pass by luck.
    services.ReapChildren(true);
    EXPECT_FALSE(fs::exists(dir / "argv.txt"));
    EXPECT_TRUE(services.opened().empty());
}

TEST_F(SystemServicesTest, HeadlessRunsRecordTheAddressWithoutStartingAnything) {
    services.SetLaunching(false);
    EXPECT_TRUE(services.ComposeMail("team@example.test", "Level 3 & more", "It is great!\nThanks"));
    EXPECT_TRUE(services.OpenURL("https://example.test/store"));
    services.ReapChildren(true);
    EXPECT_FALSE(fs::exists(dir / "argv.txt"));
    // Mail goes into the same record as plain addresses. In the subject and body a space becomes
    // %20, `&` %26, `!` %21 and a newline %0A; a bare `&` would otherwise begin a new field.
    EXPECT_EQ(services.TakeOpened(),
              (std::vector<std::string>{"mailto:team@example.test?subject=Level%203%20%26%20more&body=It%20is%20great%21%0AThanks",
                                        "https://example.test/store"}));
}

TEST_F(SystemServicesTest, AnOpenerThatCannotBeStartedIsAnError) {
    // Launching is still on from SetUp, so a start is really attempted, and its failure has to be
    // known before OpenURL returns.
    services.SetOpener((dir / "no-such-program").string());
    EXPECT_FALSE(services.OpenURL("https://example.test"));
    EXPECT_TRUE(world.ErrorLogged("Could not start"));
}
