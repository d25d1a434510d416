/*
 * Builds a Renderer for a headless or a window context, hands it to the engine, and attaches the
 * UI pass to it. A missing context is passed on as a reason text instead of stopping the run.
 */
#include "engine/render/RenderSetup.h"

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/window/EglHeadlessContext.h"
#include "engine/window/Window.h"

namespace engine {

namespace {
// Every renderer draws the UI over its cameras.
Renderer& WithUi(Engine& engine, Renderer& renderer) {
    AddUiRenderer(engine, renderer);
    return renderer;
}
}  // namespace

Renderer& AddHeadlessRenderer(Engine& engine, int width, int height) {
    std::string whyNot;
    std::shared_ptr<EglHeadlessContext> context = EglHeadlessContext::Open(width, height, whyNot);
    auto renderer = std::make_unique<Renderer>(engine, context, context ? "" : "no OpenGL: " + whyNot);
    // Without a context the requested size serves as the screen size; SetScreenSize refuses sides
    // below 1, so 0x720 becomes 1x720.
    if (!context) renderer->SetScreenSize({std::max(width, 1), std::max(height, 1)});
    return WithUi(engine, engine.AddSystem(std::move(renderer)));
}

Renderer& AddWindowRenderer(Engine& engine, std::shared_ptr<Window> window) {
    // Read before the move, since the order in which arguments are evaluated is unspecified.
    const bool have = window != nullptr;
    return WithUi(engine, engine.AddSystem(std::make_unique<Renderer>(engine, std::move(window), have ? "" : "no window")));
}

}  // namespace engine
