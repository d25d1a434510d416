#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/input/InputEvent.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

// Turns the SDL window's device events into the engine's input stream (Input::Queue): keys by
// their position on the keyboard (WASD stays WASD on any layout), the mouse, fingers of a touch
// screen, and game controllers through SDL's game controller API, opened and closed as they are
// plugged in and out.
class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Where the screen's pixels are: SDL reports the mouse in window points and fingers in 0..1 of
    // the window; the game reads drawable pixels.
    void SetScreen(glm::ivec2 windowSize, glm::ivec2 drawableSize);

    // Queues what the event means to the game. False for events that are not input (window, quit...).
    bool Handle(const SDL_Event& event);

    void CloseControllers();
    int controllerCount() const { return static_cast<int>(pads_.size()); }

    static std::optional<Key> KeyFromScancode(int scancode);
    static std::optional<GamepadButton> PadButtonFromSdl(int button);
    static std::optional<GamepadAxis> PadAxisFromSdl(int axis);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int instanceId = -1;
    };
    void OpenPad(int deviceIndex);
    void ClosePad(int instanceId);

    std::vector<Pad> pads_;
    glm::vec2 pointScale_{1.0f};
    glm::vec2 drawable_{1280.0f, 720.0f};
};

}  // namespace engine
