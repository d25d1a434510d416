/*
 * Checks that UseContentFolder makes animators, timelines and sounds load from a folder chosen at
 * run time. The test builds a small content folder under the system's temporary directory,
 * confirms that its names cannot be found yet, switches over and loads the same names again. The
 * content roots and search paths are static state shared by the process, so they are saved before
 * the switch and put back at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/EngineSetup.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/kits/TimelineAsset.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;
namespace fs = std::filesystem;

namespace {

// A WAV of `samples` 16-bit mono samples at the clips' rate.
void WriteWav(const fs::path& file, int samples) {
    // Writes the low `bytes` bytes of v, lowest first, as WAV needs on a host of either byte
    // order.
    auto le = [](std::ofstream& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    std::ofstream out(file, std::ios::binary);
    const std::uint32_t data = static_cast<std::uint32_t>(samples) * 2;
    out << "RIFF";
    // The RIFF size leaves out its own eight-byte start: 441 samples make 882 data bytes, so 918
    // is written here.
    le(out, 36 + data, 4);
    out << "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);  // PCM
    le(out, 1, 2);  // mono
    le(out, AudioClip::kSampleRate, 4);
    le(out, AudioClip::kSampleRate * 2, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out << "data";
    le(out, data, 4);
    // Only the low 16 bits are kept, so the ramp wraps: sample 440 is 44000 and reads back as
    // -21536.
    for (int i = 0; i < samples; ++i) le(out, static_cast<std::uint32_t>(i * 100), 2);
}

// --content DIR: the animators, timelines and sounds come from DIR too, not from the build's own folder.
TEST(UseContentFolder, AnimatorsTimelinesAndSoundsAreReadFromTheGivenFolder) {
    TestWorld world;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / fmt::format("schoolday-content-folder-{}", getpid());
    fs::remove_all(dir);
    fs::create_directories(dir / "animators");
    fs::create_directories(dir / "timelines");
    fs::create_directories(dir / "sounds");
    // Names the build's own content does not have.
    std::ofstream(dir / "animators" / "only_here.json")
        << R"({ "layers": [ { "name": "Base", "states": [ { "name": "Here", "length": 2 } ] } ] })";
    std::ofstream(dir / "timelines" / "only_here.json") << R"({ "duration": 7 })";
    WriteWav(dir / "sounds" / "only_here.wav", 441);

    const std::string animators = AnimatorController::ContentRoot(), timelines = TimelineAsset::ContentRoot();
    const std::vector<std::string> sounds = AudioClip::SearchPaths();
    // These names are asked for again after the switch, so a failed lookup must not be remembered
    // across it.
    EXPECT_EQ(AnimatorController::Load("only_here"), nullptr);
    EXPECT_EQ(TimelineAsset::Load("only_here"), nullptr);
    // A sound that is not found still gives a clip object, marked missing, where the other two
    // loaders give null.
    EXPECT_TRUE(AudioClip::Load("only_here")->missing());

    UseContentFolder(dir.string());
    const auto controller = AnimatorController::Load("only_here");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->layers().at(0).states.at(0).name, "Here");
    const auto timeline = TimelineAsset::Load("only_here");
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->duration, 7.0);
    const AudioClipPtr clip = AudioClip::Load("only_here");
    EXPECT_FALSE(clip->missing());
    EXPECT_EQ(clip->samples().size(), 441u);
    // The clips the build generates still sound when the folder has none of its own.
    EXPECT_EQ(AudioClip::SearchPaths().front(), (dir / "sounds").string());
    EXPECT_EQ(AudioClip::SearchPaths().size(), 2u);

    AnimatorController::SetContentRoot(animators);
    TimelineAsset::SetContentRoot(timelines);
    AudioClip::SetSearchPaths(sounds);
    fs::remove_all(dir);
}

}  // namespace
