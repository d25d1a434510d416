#pragma once
#include <memory>

namespace engine {

class Engine;
class Renderer;
class Window;

// Adds a renderer that draws headless (EGL surfaceless) into a width × height framebuffer, the
// screen of `--headless` runs. Where no GL can be had it still adds one, which draws nothing and
// says why once; the run goes on.
Renderer& AddHeadlessRenderer(Engine& engine, int width, int height);
// Adds a renderer that draws into the window and presents each frame on it.
Renderer& AddWindowRenderer(Engine& engine, std::shared_ptr<Window> window);

}  // namespace engine
