// The SDL audio backend on SDL's dummy driver (a device that takes the sound and plays it nowhere)
// and its disk driver (a device that writes what it is given to a file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Sets an environment variable for one test and puts back what was there (or nothing) at its end, so that
// the tests after it open the device the caller asked for.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// `count` samples all of `value`, at `rate`.
AudioClipPtr Constant(std::int16_t value, std::size_t count, int rate = AudioClip::kSampleRate) {
    return std::make_shared<const AudioClip>("constant", std::vector<std::int16_t>(count, value), rate);
}

AudioVoice Voice(int id, AudioClipPtr clip, float volume, bool loop = false) {
    AudioVoice v;
    v.id = id;
    v.clip = std::move(clip);
    v.volume = volume;
    v.loop = loop;
    return v;
}

// A backend on the dummy device with its callback stopped, so the test alone calls Mix.
struct SdlAudioBackendTest : ::testing::Test {
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    void SetUp() override {
        std::string whyNot;
        backend = SdlAudioBackend::Open(whyNot);
        ASSERT_NE(backend, nullptr) << whyNot;
        backend->SetPaused(true);
        ASSERT_EQ(backend->sampleRate(), AudioClip::kSampleRate);
        ASSERT_EQ(backend->channels(), 2);
    }
    void TearDown() override { AudioListener::volume = 1.0f; }

    // `frames` frames, left channel only (the right one is checked to match).
    std::vector<float> Mix(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 123.0f);  // garbage the mix must overwrite
        backend->Mix(out.data(), frames);
        std::vector<float> left;
        for (int f = 0; f < frames; ++f) {
            EXPECT_EQ(out[2 * f], out[2 * f + 1]) << "frame " << f;
            left.push_back(out[2 * f]);
        }
        return left;
    }

    std::unique_ptr<SdlAudioBackend> backend;
};

TEST_F(SdlAudioBackendTest, VoicesAreMixedWithTheirVolumesAndTheMasterVolume) {
    struct Case {
        const char* what;
        std::vector<float> volumes;  // one voice of half-scale samples each
        float master;
        float expected;
    };
    const Case cases[] = {
        {"one voice at full volume", {1.0f}, 1.0f, 0.5f},
        {"voice and master volumes multiply", {0.5f}, 0.5f, 0.125f},
        {"voices add up", {0.5f, 0.25f}, 1.0f, 0.375f},
        {"a loud sum is clipped, not wrapped", {1.0f, 1.0f, 1.0f}, 1.0f, 1.0f},
        {"muted: silence", {1.0f, 1.0f}, 0.0f, 0.0f},
        {"volumes outside 0..1 are held to it", {4.0f}, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int id = 1; id <= 3; ++id) backend->StopVoice(id);
        backend->SetMasterVolume(c.master);
        int id = 1;
        for (float v : c.volumes) backend->StartVoice(Voice(id++, Constant(16384, 1000), v));
        for (float s : Mix(64)) ASSERT_FLOAT_EQ(s, c.expected);
    }
    // A change of a voice's volume takes effect from the next mix; unknown voices are ignored.
    backend->SetMasterVolume(1.0f);
    for (int id = 1; id <= 3; ++id) backend->StopVoice(id);
    backend->StartVoice(Voice(7, Constant(-16384, 1000), 1.0f));
    backend->SetVoiceVolume(7, 0.5f);
    backend->SetVoiceVolume(99, 1.0f);
    backend->StopVoice(99);
    EXPECT_FLOAT_EQ(Mix(4)[0], -0.25f);
    backend->StopVoice(7);
    EXPECT_FLOAT_EQ(Mix(4)[0], 0.0f);
    EXPECT_EQ(backend->liveVoices(), 0u);
}

TEST_F(SdlAudioBackendTest, AVoiceEndsAtItsClipsEndUnlessItLoopsAndMutingDoesNotStopTime) {
    backend->StartVoice(Voice(1, Constant(16384, 10), 1.0f));
    const std::vector<float> once = Mix(16);
    for (int f = 0; f < 16; ++f) EXPECT_FLOAT_EQ(once[f], f < 10 ? 0.5f : 0.0f) << f;
    EXPECT_EQ(backend->liveVoices(), 0u);

    backend->StartVoice(Voice(2, Constant(16384, 10), 1.0f, /*loop=*/true));
    for (float s : Mix(35)) EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_EQ(backend->liveVoices(), 1u);
    backend->StopVoice(2);

    // A clip at half the device's rate lasts twice as many frames.
    backend->StartVoice(Voice(3, Constant(16384, 10, AudioClip::kSampleRate / 2), 1.0f));
    const std::vector<float> slow = Mix(24);
    EXPECT_FLOAT_EQ(slow[19], 0.5f);
    EXPECT_FLOAT_EQ(slow[20], 0.0f);

    // Muted for longer than the clip: when the sound comes back, the clip is over.
    backend->StartVoice(Voice(4, Constant(16384, 100), 1.0f));
    backend->SetMasterVolume(0.0f);
    for (float s : Mix(60)) EXPECT_FLOAT_EQ(s, 0.0f);
    backend->SetMasterVolume(1.0f);
    const std::vector<float> after = Mix(60);
    EXPECT_FLOAT_EQ(after[39], 0.5f);
    EXPECT_FLOAT_EQ(after[40], 0.0f);

    // Starting a voice id again restarts it with the new clip; a missing clip plays nothing.
    backend->StartVoice(Voice(5, Constant(16384, 5), 1.0f));
    backend->StartVoice(Voice(5, Constant(-16384, 5), 0.5f));
    EXPECT_FLOAT_EQ(Mix(1)[0], -0.25f);
    backend->StartVoice(Voice(6, std::make_shared<const AudioClip>("gone", std::vector<std::int16_t>{}), 1.0f));
    EXPECT_EQ(backend->liveVoices(), 1u);
}

TEST_F(SdlAudioBackendTest, TheAudioSystemsVoicesAndMasterVolumeReachTheDevice) {
    testing_support::TestWorld world;
    AudioSource& source = world.CreateWith<AudioSource>("Speaker");
    SdlAudioBackend* device = backend.get();
    AudioSystem::Of(world.engine()).SetBackend(std::move(backend));

    source.clip = Constant(16384, AudioClip::kSampleRate * 5);
    source.volume = 0.5f;
    source.Play();
    EXPECT_EQ(device->liveVoices(), 1u);
    std::vector<float> out(8);
    device->Mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.25f);

    AudioListener::volume = 0.0f;  // what the pause pop-up and focus loss do
    world.Step();
    EXPECT_FLOAT_EQ(device->master(), 0.0f);
    device->Mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.0f);

    source.Stop();
    EXPECT_EQ(device->liveVoices(), 0u);
}

// The callback really runs on SDL's thread: the disk driver's file fills with the mixed sound.
TEST(SdlAudioDevice, TheCallbackWritesTheMixToTheDevice) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("schoolday-audio-" + std::to_string(::getpid()) + ".raw");
    const ScopedEnv driver("SDL_AUDIODRIVER", "disk"), output("SDL_DISKAUDIOFILE", file.string()),
        delay("SDL_DISKAUDIODELAY", "1");
    std::string whyNot;
    std::unique_ptr<SdlAudioBackend> backend = SdlAudioBackend::Open(whyNot);
    ASSERT_NE(backend, nullptr) << whyNot;
    backend->StartVoice(Voice(1, Constant(16384, 1000), 1.0f, /*loop=*/true));

    // The disk device takes our float stereo as it is; wait (a few seconds at most) for a block. The device may
    // have written silence before the voice started, so the sound is looked for after any leading zeros.
    std::vector<float> samples;
    std::size_t first = 0;
    for (int tries = 0; tries < 300; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        samples.assign(bytes.size() / sizeof(float), 0.0f);
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        first = 0;
        while (first < samples.size() && samples[first] == 0.0f) ++first;
        if (samples.size() >= first + 256) break;
    }
    backend.reset();
    std::filesystem::remove(file);
    ASSERT_GE(samples.size(), first + 256);
    for (std::size_t i = first; i < first + 256; ++i) ASSERT_FLOAT_EQ(samples[i], 0.5f) << i;
}

TEST(SdlAudioDevice, WithoutADeviceTheGameGoesOnSilentlyAndSaysSoOnce) {
    const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    Log::Clear();
    std::unique_ptr<AudioBackend> first = SdlAudioBackend::OpenOrSilent();
    std::unique_ptr<AudioBackend> second = SdlAudioBackend::OpenOrSilent();
    EXPECT_NE(dynamic_cast<SilentAudioBackend*>(first.get()), nullptr);
    EXPECT_NE(dynamic_cast<SilentAudioBackend*>(second.get()), nullptr);
    int warnings = 0;
    for (const LogLine& line : Log::Peek())
        if (line.level == LogLevel::Warning && line.message.find("No sound") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

}  // namespace
