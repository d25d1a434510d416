#pragma once

namespace engine {

class Console;
class TypeRegistry;

// The platform kits' component types: MiniMapMarker, MiniMapController, VideoPlayer,
// TimelinePlayer and CinematicCameraController.
void RegisterPlatformKitTypes(TypeRegistry& registry);

// Console commands:
//   ads          what the advertising substitute was asked since the last call, one a
//                line, then "end"
//   ads close    closes the advert on screen (a rewarded video closed before its end
//                reports false)
//   opened       the addresses opened since the last call, one a line, then "end"
void RegisterServicesConsoleCommands(Console& console);

}  // namespace engine
