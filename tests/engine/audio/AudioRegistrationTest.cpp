/*
 * Writes an audio source's fields as text through the type registry and checks both the component
 * and the text read back, then sets the master volume by its static name.
 */
#include <gtest/gtest.h>

#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioRegistration.h"
#include "engine/audio/AudioSource.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

TEST(AudioRegistration, ClipsAreFieldsByNameAndTheMasterVolumeIsProcessWide) {
    TestWorld world;
    AudioClip::ClearCache();
    TypeRegistry registry;
    RegisterAudioTypes(registry);
    GameObject& speaker = world.Create("Speaker");
    AudioSource& source = speaker.AddComponent<AudioSource>();

    ASSERT_TRUE(registry.SetText(speaker, "AudioSource", "clip", "click"));
    ASSERT_TRUE(source.clip);
    EXPECT_FALSE(source.clip->missing());
    EXPECT_EQ(*registry.GetText(speaker, "AudioSource", "clip"), "click");
    EXPECT_TRUE(registry.SetText(speaker, "AudioSource", "volume", "0.25"));
    EXPECT_FLOAT_EQ(source.volume, 0.25f);

    // An unknown clip name makes the whole set fail, and the error repeats the name; `none` is the
    // text that clears the field.
    const Status missing = registry.SetText(speaker, "AudioSource", "clip", "no_such_sound");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("no_such_sound"), std::string::npos);
    EXPECT_TRUE(registry.SetText(speaker, "AudioSource", "clip", "none"));
    EXPECT_FALSE(source.clip);

    ASSERT_TRUE(StaticFields::Global().Set("AudioListener.volume", "0"));
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.0f);
    // The volume is static and outlives this world, so it is put back for later tests in the
    // process.
    AudioListener::volume = 1.0f;
}
