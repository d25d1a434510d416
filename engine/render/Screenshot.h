#pragma once
#include <string>

namespace engine {

class Engine;

// Draws the screen's picture (its cameras, the overlays, the fade) at width × height into an
// off-screen target and writes it as a PNG. False, with the reason in the log, when the engine
// has no renderer, drawing is off, or the file cannot be written.
bool RenderScreenshot(Engine& engine, const std::string& path, int width, int height);

}  // namespace engine
