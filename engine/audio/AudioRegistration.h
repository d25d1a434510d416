#pragma once

namespace engine {

class TypeRegistry;

// AudioSource, and the master volume as the process-wide field "AudioListener.volume"
// (the console's `static AudioListener.volume`).
void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace engine
