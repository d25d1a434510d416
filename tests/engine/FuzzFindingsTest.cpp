// Faults the fuzz targets (fuzz/) found in the engine's readers, each kept as a case here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/animation/AnimatorController.h"
#include "engine/kits/TimelineAsset.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A time that compares false with everything used to slip past both end checks and read beyond the keys.
TEST(FuzzFindings, TimelineCameraAtNotANumberTimeStaysOnTheKeys) {
    TestWorld world;
    const TimelineAssetPtr timeline = TimelineAsset::Parse(nlohmann::json::parse(R"({
        "camera": [ { "time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0] },
                    { "time": 2, "position": [10, 0, 0], "rotation": [0, 90, 0] } ] })"),
                                                           "pan", "pan.json");
    ASSERT_TRUE(timeline);
    const auto pose = timeline->CameraAt(std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(pose);
    EXPECT_EQ(pose->position, glm::vec3(0, 0, 0));
    EXPECT_EQ(timeline->CameraAt(std::numeric_limits<double>::infinity())->position, glm::vec3(10, 0, 0));
    EXPECT_FLOAT_EQ(timeline->CameraAt(1.0)->position.x, 5.0f);
}

// A timeline file that is not JSON is rejected with the file and the place of the mistake.
TEST(FuzzFindings, MalformedTimelineFileNamesTheLineAndColumn) {
    TestWorld world;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "fuzz-findings-timeline.json";
    std::ofstream(file) << "{ \"duration\": 3,\n  \"camera\": [ { \"time\": } ] }";
    EXPECT_EQ(TimelineAsset::LoadFile(file.string(), "broken"), nullptr);
    EXPECT_TRUE(world.ErrorLogged(file.string() + ": not valid JSON: parse error at line 2, column"));
    std::filesystem::remove(file);
}

// A number too large for a double is nlohmann's out_of_range, not a parse_error: the animator reader let it
// escape (the game ended), and no reader said where the number was. Each now rejects the text with its place.
TEST(FuzzFindings, NumberTooLargeForADoubleIsRejectedWithItsPlace) {
    TestWorld world;
    const std::string text = "{ \"layers\": [\n  { \"name\": \"Base\", \"weight\": 1e400 } ] }";

    const AnimatorController::ParseResult animator = AnimatorController::Parse(text, "huge.json");
    EXPECT_EQ(animator.controller, nullptr);
    ASSERT_EQ(animator.errors.size(), 1u);
    EXPECT_EQ(animator.errors[0],
              "huge.json: not valid JSON: parse error at line 2, column 31: number overflow parsing '1e400'");

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "fuzz-findings-huge";
    std::filesystem::create_directories(dir);
    const std::string timelineFile = (dir / "huge-timeline.json").string();
    std::ofstream(timelineFile) << "{ \"duration\": 1e400 }";
    EXPECT_EQ(TimelineAsset::LoadFile(timelineFile, "huge"), nullptr);
    EXPECT_TRUE(world.ErrorLogged(timelineFile + ": not valid JSON: parse error at line 1, column 15: number overflow"));

    const std::string sceneFile = (dir / "Huge.json").string();
    std::ofstream(sceneFile) << "{ \"objects\": [\n { \"name\": \"A\", \"position\": [0, -2e999, 0] } ] }";
    SceneLoader loader(dir.string(), TestWorld::Registry());
    Scene scene(world.engine(), "Huge", -1);
    const LoadResult result = loader.LoadSceneFile(scene, sceneFile);
    EXPECT_TRUE(result.fileFailed);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], sceneFile + ": malformed JSON: parse error at line 2, column 33: number overflow parsing '-2e999'");
    std::filesystem::remove_all(dir);
}

}  // namespace
