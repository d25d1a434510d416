#pragma once

namespace engine {

class Console;
class TypeRegistry;

// The drawing components for scene files and the console: MeshRenderer, Camera, Light,
// LineRenderer, ParticleSystem.
void RegisterRenderTypes(TypeRegistry& registry);

// The console's commands for drawing:
//   screenshot FILE [WxH]   writes the screen's picture as a PNG (the screen's size unless given)
//   fade [R G B A]          lays a colour over the picture (alpha 0 takes it away); alone, answers it
//   renderstats             the last frame's counters, one "name value" a line, then "end"
void RegisterRenderConsoleCommands(Console& console);

}  // namespace engine
