/*
 * Plays a two-second clip and checks when it finishes, loops and notifies its listener. The
 * fixture activates the logo object last, which starts playback, so tests begin with the video
 * running. Playback keeps going at time scale 0.
 */
#include <gtest/gtest.h>

#include "engine/kits/VideoPlayer.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Watcher : Behaviour {};

struct VideoPlayerTest : ::testing::Test {
    TestWorld world;
    Watcher& watcher = world.CreateWith<Watcher>("Watcher");
    GameObject& logo = world.Create("VideoLogo");
    VideoPlayer* video = nullptr;
    int ends = 0;
    void SetUp() override {
        logo.SetActive(false);  // fields first, as the scene loader does, then it plays on awake
        video = &logo.AddComponent<VideoPlayer>();
        video->clip = "logo";
        video->length = 2.0f;
        video->OnLoopPointReached(watcher, [this](VideoPlayer&) { ++ends; });
        logo.SetActive(true);
    }
};

}  // namespace

TEST_F(VideoPlayerTest, FinishesAfterItsLengthEvenWhileTheGameIsPaused) {
    ASSERT_TRUE(video->isPlaying());
    Time::timeScale = 0.0f;
    // 119 frames are about 1.98 s, just short of the end; two more pass it, and the time then
    // rests at exactly 2.
    world.Step(119);
    EXPECT_TRUE(video->isPlaying());
    EXPECT_FALSE(video->finished());
    world.Step(2);
    EXPECT_FALSE(video->isPlaying());
    EXPECT_TRUE(video->finished());
    EXPECT_DOUBLE_EQ(video->time(), 2.0);
    world.Step(120);
    EXPECT_EQ(ends, 1);
    Time::timeScale = 1.0f;

    video->Play();
    EXPECT_FALSE(video->finished());
    EXPECT_DOUBLE_EQ(video->time(), 0.0);
}

TEST_F(VideoPlayerTest, ALoopingVideoReportsEachLoopAndStopsWhenDisabled) {
    video->isLooping = true;
    world.Advance(5.0);
    EXPECT_TRUE(video->isPlaying());
    EXPECT_EQ(ends, 2);
    // Five seconds hold two full loops, at 2 s and 4 s, and leave the third 1 s in, give or take a
    // frame.
    EXPECT_NEAR(video->time(), 1.0, 1.0 / 60 + 1e-6);

    video->SetEnabled(false);
    EXPECT_FALSE(video->isPlaying());
    DestroyImmediate(watcher.gameObject());  // listeners of dead owners are dropped
    video->SetEnabled(true);
    // This passes another loop point, but the listener's owner is gone, so the count stays at 2.
    world.Advance(2.1);
    EXPECT_TRUE(video->isPlaying());
    EXPECT_EQ(ends, 2);
}
