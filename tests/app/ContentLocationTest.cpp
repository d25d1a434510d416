// Where the game looks for its content, and what it tells the player when it finds none.
#include "app/ContentLocation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test gets its own empty root and can
// reuse names such as "source/content" without seeing another test's files.
struct ContentLocationTest : ::testing::Test {
    ContentLocationTest() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // root may take the name only after the call succeeds.
        std::string pattern = (fs::temp_directory_path() / "schoolday-content-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~ContentLocationTest() override {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor,
        // which would end the whole test run.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Builds the smallest content folder these tests accept as good: a build list whose scene 0 is
    // "Start", and that scene's file. Missing parents of a nested name are created too. No sounds
    // folder is made, so the sound paths expected below don't exist on disk.
    fs::path Content(const std::string& name) {
        const fs::path dir = root / name;
        fs::create_directories(dir / "scenes");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(dir / "build.json") << R"({ "scenes": [ { "name": "Start", "index": 0 } ] })";
        std::ofstream(dir / "scenes" / "Start.json") << R"({ "objects": [] })";
        return dir;
    }

    fs::path root;
};

TEST_F(ContentLocationTest, LooksAtTheOptionTheEnvironmentTheInstallAndTheBuildTreeInThatOrder) {
    const fs::path option = Content("option"), environment = Content("environment");
    const fs::path installed = Content("prefix/share/schoolday"), build = Content("source/content");
    // Neither program file is created; only the paths matter. From prefix/bin/schoolday the
    // install's content is at prefix/share/schoolday, while build/app/schoolday has no such folder
    // near it.
    const fs::path installedExe = root / "prefix/bin/schoolday", buildExe = root / "build/app/schoolday";
    fs::create_directories(root / "empty");

    struct Case {
        const char* what;
        std::optional<fs::path> option;
        std::optional<std::string> environment;
        fs::path executable;
        fs::path expected;  // empty: none found
        const char* foundBy;
    };
    // All four content folders exist in every case, so each row shows which source wins over those
    // after it. The last two rows expect nothing although the install and the build tree would
    // both do: a source that was set but is wrong ends the search. One names a folder without
    // build.json, the other a folder that doesn't exist.
    const Case cases[] = {
        {"the option first", option, environment.string(), installedExe, option, "--content"},
        {"then the environment", std::nullopt, environment.string(), installedExe, environment, "SCHOOLDAY_DATA"},
        {"then the install beside the program", std::nullopt, std::nullopt, installedExe, installed, "the install"},
        {"then the build tree", std::nullopt, std::nullopt, buildExe, build, "the build tree"},
        {"a wrong option is not passed over", root / "empty", environment.string(), installedExe, {}, ""},
        {"nor a wrong environment", std::nullopt, (root / "nowhere").string(), installedExe, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::ContentSources sources;
        sources.option = c.option;
        sources.environment = c.environment;
        sources.executable = c.executable;
        sources.buildContent = build;
        sources.buildSounds = root / "build/content/sounds";
        const app::ContentLocation where = app::LocateContent(sources);
        EXPECT_EQ(where.dir, c.expected);
        EXPECT_EQ(where.foundBy, c.foundBy);
        if (!c.expected.empty()) {
            // The content's own sounds come last in the list. A developer build puts its generated
            // clips in front, so front() would fail for the build tree row.
            EXPECT_EQ(where.soundFolders.back(), c.expected / "sounds");
        }
    }
}

TEST_F(ContentLocationTest, AnInstalledGameNeverReachesIntoTheBuildTree) {
    const fs::path installed = Content("prefix/share/schoolday"), build = Content("source/content");
    app::ContentSources sources;
    sources.executable = root / "prefix/bin/schoolday";
    sources.buildContent = build;
    sources.buildSounds = root / "build/content/sounds";
    sources.buildIcon = root / "build/icons/schoolday.png";
    // The option decides where content comes from, but whether the game counts as installed
    // follows from the executable's path. So the generated sounds and the build icon must stay out
    // even here.
    sources.option = build;  // even when told to play the build tree's content
    const app::ContentLocation where = app::LocateContent(sources);
    EXPECT_TRUE(where.installed);
    EXPECT_EQ(where.soundFolders, std::vector<fs::path>{build / "sounds"});
    EXPECT_EQ(where.icon, root / "prefix/share/icons/hicolor/256x256/apps/schoolday.png");

    sources.executable = root / "build/app/schoolday";  // a developer build: its generated clips come first
    const app::ContentLocation developer = app::LocateContent(sources);
    EXPECT_FALSE(developer.installed);
    EXPECT_EQ(developer.soundFolders, (std::vector<fs::path>{root / "build/content/sounds", build / "sounds"}));
    EXPECT_EQ(developer.icon, sources.buildIcon);
}

TEST_F(ContentLocationTest, NothingFoundNamesEveryPlaceItLookedAndWhy) {
    fs::create_directories(root / "prefix/share/schoolday");  // an install without its content
    app::ContentSources sources;
    sources.executable = root / "prefix/bin/schoolday";
    // This folder is never created, so the two places fail for different reasons and the message
    // must tell them apart.
    sources.buildContent = root / "gone/content";
    const app::ContentLocation where = app::LocateContent(sources);
    ASSERT_FALSE(where.found());
    const std::string problem = where.Problem();
    EXPECT_NE(problem.find((root / "prefix/share/schoolday").string() + " (the install): has no build.json"),
              std::string::npos)
        << problem;
    EXPECT_NE(problem.find((root / "gone/content").string() + " (the build tree): does not exist"), std::string::npos)
        << problem;
    // The option wasn't set here, yet the message must still mention it as a way to point the game
    // at its content.
    EXPECT_NE(problem.find("--content"), std::string::npos) << problem;
}

TEST_F(ContentLocationTest, TheGameStartsOnlyFromContentWithAFirstScene) {
    const fs::path good = Content("good");
    EXPECT_EQ(app::StartProblem(good), "");

    struct Case {
        const char* what;
        const char* build;  // build.json
        bool sceneFile;     // scenes/Start.json there
        const char* says;
    };
    const Case cases[] = {
        {"unreadable build list", "{ not json", true, "cannot be read"},
        {"no first scene", R"({ "scenes": [ { "name": "Start", "index": 1 } ] })", true, "no scene with build index 0"},
        {"the first scene's file missing", R"({ "scenes": [ { "name": "Start", "index": 0 } ] })", false,
         "the first scene 'Start' is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's description doubles as its folder name, so no case sees files left by
        // another.
        const fs::path dir = Content(c.what);
        // Content has just written a good folder; each case then spoils one thing in it, so only
        // that fault can explain the message.
        std::ofstream(dir / "build.json", std::ios::trunc) << c.build;
        if (!c.sceneFile) fs::remove(dir / "scenes" / "Start.json");
        EXPECT_NE(app::StartProblem(dir).find(c.says), std::string::npos) << app::StartProblem(dir);
    }
}

}  // namespace
