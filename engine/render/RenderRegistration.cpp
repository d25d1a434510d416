/*
 * Connects drawing to the rest of the engine: component types go into the type registry, and three
 * commands go into the console. Each command checks its arguments, looks up the Renderer system of
 * the console's engine, and answers with an error when there is none. Screenshot draws through
 * RenderScreenshot, fade reads or sets the renderer's overlay colour, and renderstats prints its
 * counters.
 */
#include "engine/render/RenderRegistration.h"

#include <fmt/format.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/window/Window.h"

namespace engine {

namespace {

using Args = std::vector<std::string>;

std::string Screenshot(Console& console, const Args& args, const std::string&) {
    if (args.empty() || args.size() > 2) return Console::Error("usage: screenshot FILE [WxH]");
    Renderer* renderer = console.engine().GetSystem<Renderer>();
    if (!renderer) return Console::Error("nothing is drawn: the engine has no renderer");
    // The screen's size is the default; ParseWindowSize overwrites it when a second argument is
    // given.
    glm::ivec2 size = renderer->screenSize();
    if (args.size() == 2 && !ParseWindowSize(args[1], size.x, size.y))
        return Console::Error(fmt::format("'{}' is no size (write it as 1280x720)", args[1]));
    // Checked apart from the write below, so that a renderer that cannot draw is not reported as a
    // file problem.
    if (!renderer->drawing()) return Console::Error("drawing is off");
    if (!RenderScreenshot(console.engine(), args[0], size.x, size.y))
        return Console::Error(fmt::format("'{}' could not be written", args[0]));
    return Console::Ok();
}

std::string Fade(Console& console, const Args& args, const std::string&) {
    Renderer* renderer = console.engine().GetSystem<Renderer>();
    if (!renderer) return Console::Error("nothing is drawn: the engine has no renderer");
    // Without arguments the current colour is answered, in the R G B A order the command takes.
    if (args.empty()) {
        const Color& c = renderer->fadeColor;
        return fmt::format("{} {} {} {}", Console::Number(c.r), Console::Number(c.g), Console::Number(c.b),
                           Console::Number(c.a));
    }
    float v[4] = {};
    if (args.size() != 4) return Console::Error("usage: fade [R G B A]");
    // Every value is parsed into v before fadeColor is touched, so one bad argument leaves the old
    // colour in place: fade 0 0 0 2 changes nothing.
    for (int i = 0; i < 4; ++i)
        if (!Console::ParseFloat(args[static_cast<std::size_t>(i)], v[i]) || v[i] < 0.0f || v[i] > 1.0f)
            return Console::Error(fmt::format("'{}' is not a number from 0 to 1", args[static_cast<std::size_t>(i)]));
    renderer->fadeColor = Color(v[0], v[1], v[2], v[3]);
    return Console::Ok();
}

std::string Stats(Console& console, const Args& args, const std::string&) {
    if (!args.empty()) return Console::Error("usage: renderstats");
    Renderer* renderer = console.engine().GetSystem<Renderer>();
    if (!renderer) return Console::Error("nothing is drawn: the engine has no renderer");
    // The counters come from the last finished frame: Render fills a separate set and copies it
    // over at the end.
    const RenderStats& s = renderer->stats();
    return Console::Lines({
        fmt::format("drawing {}", renderer->drawing() ? 1 : 0),
        fmt::format("drawCalls {}", s.drawCalls),
        fmt::format("cameras {}", s.cameras),
        fmt::format("meshes {}", s.meshes),
        fmt::format("shadowCasters {}", s.shadowCasters),
        fmt::format("lineSegments {}", s.lineSegments),
        fmt::format("particles {}", s.particles),
        fmt::format("frameTimeMs {}", Console::Number(s.frameTimeMs)),
        fmt::format("averageFrameTimeMs {}", Console::Number(s.averageFrameTimeMs)),
    });
}

}  // namespace

void RegisterRenderTypes(TypeRegistry& registry) {
    registry.Register<MeshRenderer>();
    registry.Register<Camera>();
    registry.Register<Light>();
    registry.Register<LineRenderer>();
    registry.Register<ParticleSystem>();
}

// The second string is the same usage text that the handlers repeat in their errors, so change
// both together.
void RegisterRenderConsoleCommands(Console& console) {
    console.RegisterCommand("screenshot", "screenshot FILE [WxH]", Screenshot);
    console.RegisterCommand("fade", "fade [R G B A]", Fade);
    console.RegisterCommand("renderstats", "renderstats", Stats);
}

}  // namespace engine
