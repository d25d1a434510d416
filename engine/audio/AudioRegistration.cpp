/*
 * Registers the audio component type and publishes the master volume by address, so the field
 * refers to the live variable.
 */
#include "engine/audio/AudioRegistration.h"

#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void RegisterAudioTypes(TypeRegistry& registry) {
    registry.Register<AudioSource>();
    StaticFields::Global().Register("AudioListener.volume", &AudioListener::volume);
}

}  // namespace engine
