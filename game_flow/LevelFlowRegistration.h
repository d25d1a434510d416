#pragma once

namespace engine {
class TypeRegistry;
}

// The level manager, cut-scenes, sound cues, the audio manager, the tutorial and the orbiting camera.
void RegisterLevelFlowTypes(engine::TypeRegistry& registry);
