#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/window/RenderContext.h"
#include "engine/window/SdlInput.h"

struct SDL_Window;

namespace engine {

class Engine;

struct WindowOptions {
    std::string title = "School Day";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // borderless, at the desktop's resolution
    bool vsync = true;
    std::string icon;  // a PNG file for the window's icon; empty: the desktop's default
};

// "1280x720" → 1280, 720. False (values untouched) for anything else, sizes under 1 included.
bool ParseWindowSize(std::string_view text, int& width, int& height);

// The game's window on SDL2 with an OpenGL 3.3 core context: resizable, borderless desktop
// fullscreen on F11 and Alt+Enter, vsync. Its event pump feeds keyboard, mouse, touch and
// gamepads into the engine's input stream.
class Window final : public RenderContext {
public:
    // Opens the window with its context current and the GL function table loaded. None when it
    // cannot (no display, no GL 3.3); `whyNot` then says why.
    static std::shared_ptr<Window> Open(const WindowOptions& options, std::string& whyNot);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const char* name() const override { return "SDL window"; }
    bool MakeCurrent() override;
    gl::ProcLoader procLoader() const override;
    GLuint defaultFramebuffer() const override { return 0; }
    glm::ivec2 drawableSize() const override;
    void Present() override;

    // Takes every pending window event: input goes to the engine's input stream, F11 and
    // Alt+Enter toggle fullscreen, closing the window asks to quit, focus changes are reported.
    void PumpEvents();

    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }
    bool focused() const { return focused_; }
    // Called with false when the window loses the keyboard focus (the game pauses and mutes) and
    // with true when it comes back.
    std::function<void(bool focused)> onFocusChanged;

    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    bool SetVsync(bool on);  // false when the driver cannot
    glm::ivec2 windowSize() const;
    SdlInput& input() { return input_; }

private:
    Window() = default;
    void SetFocused(bool focused);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    SdlInput input_;
    bool quit_ = false;
    bool focused_ = true;
    bool fullscreen_ = false;
};

// The window's frame loop: events, then one engine frame of the real time passed (capped at
// 0.1 s so that a stall does not fast-forward the game), until the window asks to quit or
// `keepRunning` returns false. The frame's drawing and its presentation happen in the
// renderer's Render step.
void RunWindowLoop(Engine& engine, Window& window, const std::function<bool()>& keepRunning = {});

}  // namespace engine
