/*
 * Plays clips through audio sources and checks the results on the silent backend, which records
 * the sounds started and keeps count of live voices without a device. Starting and stopping a
 * source reach the backend at once, while a new master volume, a mute and the end of a sound are
 * checked after the world has stepped. The master volume, the clip cache and the time scale are
 * shared by the whole process, so the fixture or the test resets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A clip made in memory: `seconds` of silence at the clip rate.
AudioClipPtr MakeClip(const std::string& name, float seconds) {
    return std::make_shared<const AudioClip>(
        name, std::vector<std::int16_t>(static_cast<size_t>(seconds * AudioClip::kSampleRate), 0));
}

struct AudioSourceTest : ::testing::Test {
    void SetUp() override {
        AudioListener::volume = 1.0f;
        AudioClip::ClearCache();
    }
    void TearDown() override { AudioListener::volume = 1.0f; }

    int ErrorsMentioning(const std::string& text) const {
        const auto& lines = Log::Peek();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) {
            return l.level == LogLevel::Error && l.message.find(text) != std::string::npos;
        }));
    }

    TestWorld world;
    AudioSource& source = world.CreateWith<AudioSource>("Speaker");
    SilentAudioBackend& silent = *AudioSystem::Of(world.engine()).silent();
};

}  // namespace

TEST_F(AudioSourceTest, MissingClipLogsOnceAndPlaysNothing) {
    source.clip = AudioClip::Load("no_such_clip");
    AudioClipPtr again = AudioClip::Load("no_such_clip.wav");
    ASSERT_TRUE(source.clip && again);
    // With and without the extension the name gives the same cached clip, so loading twice and
    // playing twice still leaves one error in the log.
    EXPECT_EQ(source.clip, again);
    EXPECT_TRUE(source.clip->missing());
    EXPECT_FLOAT_EQ(source.clip->length(), 0.0f);

    source.Play();
    source.PlayOneShot(again, 0.5f);
    world.Step();
    EXPECT_TRUE(silent.played().empty());
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(ErrorsMentioning("no_such_clip"), 1);

    // A name that tries to leave the sound folders is refused the same way.
    EXPECT_TRUE(AudioClip::Load("../secrets")->missing());
    EXPECT_EQ(ErrorsMentioning("../secrets"), 1);
}

TEST_F(AudioSourceTest, OneShotRecordsItsVolumeAndTheMasterVolume) {
    AudioClipPtr click = MakeClip("click", 0.05f);
    AudioClipPtr music = MakeClip("music", 2.0f);
    source.volume = 0.8f;
    AudioListener::volume = 0.5f;
    source.PlayOneShot(click, 0.5f);
    source.clip = music;
    source.loop = true;
    source.Play();

    ASSERT_EQ(silent.played().size(), 2u);
    const PlayedSound& shot = silent.played()[0];
    EXPECT_EQ(shot.clip, "click");
    EXPECT_EQ(shot.source, "/Speaker");
    EXPECT_FLOAT_EQ(shot.volume, 0.4f);  // source volume × one-shot scale
    // The master volume is recorded separately and not multiplied into `volume`: 0.8 × 0.5 gives
    // 0.4, where including it would give 0.2.
    EXPECT_FLOAT_EQ(shot.master, 0.5f);
    EXPECT_TRUE(shot.oneShot);
    EXPECT_FALSE(shot.loop);
    const PlayedSound& main = silent.played()[1];
    EXPECT_EQ(main.clip, "music");
    EXPECT_FALSE(main.oneShot);
    EXPECT_TRUE(main.loop);
    EXPECT_FLOAT_EQ(main.volume, 0.8f);

    // The pause pop-up silences everything; muting the source silences its voices.
    AudioListener::volume = 0.0f;
    world.Step();
    EXPECT_FLOAT_EQ(silent.master(), 0.0f);
    source.mute = true;
    // With the step above this makes four frames, about 0.067 s, which outlasts the 0.05 s click.
    // Voice ids count from 1 in order of play: 1 is the click, 2 the music.
    world.Step(3);
    ASSERT_EQ(silent.liveVoices(), 1u);  // the click has ended, the music loops on
    EXPECT_FALSE(silent.IsVoiceLive(1));
    EXPECT_FLOAT_EQ(silent.VoiceVolume(2), 0.0f);
}

TEST_F(AudioSourceTest, SoundsEndAfterTheirLengthInRealTimeAndStopWithTheirSource) {
    source.clip = MakeClip("cue", 0.5f);
    Time::timeScale = 0.0f;  // a paused game's sounds still play out
    source.Play();
    world.Step(29);  // 0.483 s
    EXPECT_TRUE(source.isPlaying());
    // 31 frames in all are 0.517 s, just past the clip's 0.5 s.
    world.Step(2);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(silent.liveVoices(), 0u);
    Time::timeScale = 1.0f;

    source.loop = true;
    source.Play();
    // Four times the clip's length, so the loop must have restarted it.
    world.Advance(2.0);
    EXPECT_TRUE(source.isPlaying());
    source.SetEnabled(false);  // the menu's sound button does this to the music
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(silent.liveVoices(), 0u);

    // Enabled again, a play-on-awake source starts over.
    source.SetEnabled(true);
    EXPECT_TRUE(source.isPlaying());
    source.gameObject().SetActive(false);
    EXPECT_EQ(silent.liveVoices(), 0u);
    source.gameObject().SetActive(true);
    // Turning playOnAwake off shows that the flag, not the act of enabling, is what starts the
    // sound above.
    source.playOnAwake = false;
    source.Stop();
    source.SetEnabled(false);
    source.SetEnabled(true);
    EXPECT_FALSE(source.isPlaying());
}

// The length limits, 0.01 s to 10 s, catch an empty or misread file; the error count at the end
// catches trouble that was logged but still left a usable clip.
TEST(GeneratedSounds, EveryClipOfTheGameLoadsFromTheBuildTree) {
    TestWorld world;
    AudioClip::ClearCache();
    for (const char* name : {"click", "tick", "footsteps", "success", "failure", "ohno", "story_cue_0",
                             "story_cue_1", "story_cue_2", "menu_music"}) {
        AudioClipPtr clip = AudioClip::Load(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_FALSE(clip->missing()) << name;
        EXPECT_GT(clip->length(), 0.01f) << name;
        EXPECT_LT(clip->length(), 10.0f) << name;
        const auto loudest = std::max_element(clip->samples().begin(), clip->samples().end());
        // Samples are 16-bit, so 10000 is about 0.3 of full scale (32767). The peak is looked for
        // on the positive side.
        EXPECT_GT(*loudest, 10000) << name << " is nearly silent";
    }
    EXPECT_EQ(world.ErrorCount(), 0);
    EXPECT_NEAR(AudioClip::Load("menu_music")->length(), 8.0f, 0.01f);
}
