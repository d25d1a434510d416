/*
 * Opens an SDL window with an OpenGL 3.3 core context and runs the frame loop on it. Window::Open
 * stops at the first essential step that fails and puts the reason in whyNot. RunWindowLoop then
 * pumps events and runs one engine frame per turn until a quit is requested or keepRunning says
 * no. PumpEvents deals with size, focus, quit and the fullscreen keys itself and hands other
 * events to input_.
 */
#include "engine/window/Window.h"
#include "engine/window/KeepDriversLoaded.h"

#include <SDL.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <charconv>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

// A missing or unreadable icon is logged; the window goes without one.
void SetIcon(SDL_Window* window, const std::string& file) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        Log::Warningf("The window icon {} cannot be read: {}", file, stbi_failure_reason());
        return;
    }
    // The surface borrows the pixels without copying them, so they may be freed only after it. The
    // 4 passed to stbi_load forces four channels whatever the file has, which makes the row length
    // width * 4.
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    } else {
        Log::Warningf("The window icon {} cannot be used: {}", file, SDL_GetError());
    }
    stbi_image_free(pixels);
}

// The whole text must be a number that fits an int: "", "0", "-5", "720p" and an overflowing
// number are refused, and `out` is then left alone.
bool ParsePositive(std::string_view text, int& out) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 1) return false;
    out = v;
    return true;
}
}  // namespace

// "1280x720" splits at the first x into 1280 and 720; in "1280x720x2" the second part is "720x2"
// and fails. Both halves are parsed before either result is written, so a refusal leaves width and
// height unchanged.
bool ParseWindowSize(std::string_view text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    if (!ParsePositive(text.substr(0, x), w) || !ParsePositive(text.substr(x + 1), h)) return false;
    width = w;
    height = h;
    return true;
}

std::shared_ptr<Window> Window::Open(const WindowOptions& options, std::string& whyNot) {
    // The mouse is already a pointer for the UI; a touch made up from it would press twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        whyNot = fmt::format("SDL could not start its video: {}", SDL_GetError());
        return nullptr;
    }
    std::shared_ptr<Window> w(new Window());  // from here on the destructor undoes what was done

    // SDL uses these attributes when it creates the window and the context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    const int width = std::max(1, options.width);
    const int height = std::max(1, options.height);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (!w->window_) {
        whyNot = fmt::format("the window could not be opened: {}", SDL_GetError());
        return nullptr;
    }
    w->fullscreen_ = options.fullscreen;
    if (!options.icon.empty()) SetIcon(w->window_, options.icon);
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        whyNot = fmt::format("no OpenGL 3.3 core context for the window: {}", SDL_GetError());
        return nullptr;
    }
    // The drivers are loaded by now, so they can be found; doing it before the checks below also
    // covers the paths that give up and tear the context down.
    KeepGlDriversLoaded();
    if (!w->MakeCurrent()) {
        whyNot = fmt::format("the window's OpenGL context could not be made current: {}", SDL_GetError());
        return nullptr;
    }
    if (!gl::Load(w->procLoader())) {
        whyNot = "the window's OpenGL context lacks OpenGL 3.3 functions";
        return nullptr;
    }
    if (options.vsync && !w->SetVsync(true)) Log::Warning("Vsync is not available; frames are not paced");
    w->input_.SetScreen(w->windowSize(), w->drawableSize());
    return w;
}

Window::~Window() {
    // The context goes before the window it was made for. Either may be null when Open gave up
    // half-way.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    input_.CloseControllers();  // while the subsystem is still up
    SDL_QuitSubSystem(kSubsystems);
}

bool Window::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() == context_) return true;
    if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0) return true;
    Log::Errorf("The window's OpenGL context could not be made current: {}", SDL_GetError());
    return false;
}

gl::ProcLoader Window::procLoader() const { return &SDL_GL_GetProcAddress; }

// In pixels, which on a high-DPI screen can be more than windowSize gives in points. Never below
// 1, so a caller can divide by it.
glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec2 Window::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

void Window::Present() { SDL_GL_SwapWindow(window_); }

bool Window::SetVsync(bool on) {
    if (!on) return SDL_GL_SetSwapInterval(0) == 0;
    // Adaptive vsync first: a late frame tears a little instead of waiting a whole refresh.
    return SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
}

void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Errorf("Fullscreen could not be {}: {}", on ? "entered" : "left", SDL_GetError());
        return;
    }
    // Reached only on success, so a refused switch leaves the flag as it was. The pointer scale is
    // renewed at once, without waiting for a size event.
    fullscreen_ = on;
    input_.SetScreen(windowSize(), drawableSize());
}

// The callback runs only on a real change, and after focused_ is updated, so it sees the new
// state.
void Window::SetFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    if (onFocusChanged) onFocusChanged(focused);
}

void Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: input_.SetScreen(windowSize(), drawableSize()); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: SetFocused(false); break;
                    case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN: {
                const bool altEnter = (e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                       e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                                      (e.key.keysym.mod & KMOD_ALT);
                if (e.key.keysym.scancode == SDL_SCANCODE_F11 || altEnter) {
                    // A held key sends repeats; without this check the window would flip back and
                    // forth until the key is let go.
                    if (!e.key.repeat) ToggleFullscreen();
                    break;  // a window key, not the game's
                }
                input_.Handle(e);
                break;
            }
            default: input_.Handle(e); break;
        }
    }
}

// Events are pumped first so that the frame has the newest input. A quit found while pumping still
// lets that turn's frame run. An empty keepRunning sets no extra condition.
void RunWindowLoop(Engine& engine, Window& window, const std::function<bool()>& keepRunning) {
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!window.quitRequested() && (!keepRunning || keepRunning())) {
        window.PumpEvents();
        const Uint64 now = SDL_GetPerformanceCounter();
        // A long stall counts as 0.1 s: after a 2 s pause the game moves on by 0.1 s, and since
        // `last` becomes `now`, the other 1.9 s are dropped and not made up later.
        const float dt = static_cast<float>(std::min(0.1, static_cast<double>(now - last) / frequency));
        last = now;
        engine.Frame(dt);
    }
}

}  // namespace engine
