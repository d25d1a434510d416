#pragma once
// Everything the engine offers, wired the same way for the game, its tools and its tests.

#include <string>
#include <vector>

namespace engine {

class Console;
class Engine;
class TypeRegistry;

// Adds the engine's services in the frame order they rely on: input and UI first, then physics,
// navigation, animation, audio, system services and the advertising substitute.
void InstallEngineSystems(Engine& engine);
// Every engine component type the scene files and the console may name.
void RegisterAllEngineTypes(TypeRegistry& registry);
// The console commands each engine subsystem adds to the console's own.
void RegisterAllEngineConsoleCommands(Console& console);
// Points the readers of content assets at `contentDir` (the game's --content): animator controllers from its
// animators/, timelines from its timelines/, sounds from `soundFolders` in that order, or when none are
// given from its sounds/ before the clips the build generates.
void UseContentFolder(const std::string& contentDir, std::vector<std::string> soundFolders = {});

}  // namespace engine
