#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/input/InputEvent.h"

namespace engine {

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};       // screen pixels, top-left origin
    glm::vec2 deltaPosition{0.0f};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// The devices as the game reads them: one stream of keyboard, mouse, touch and gamepad
// events, queued by the window's platform, the console or tests, and taken in once at
// the start of each frame (InputSystem). "Down" and "Up" are true only during the frame
// the change was taken in. A press and release that arrive within one frame still count
// as held for that frame: the release is taken in at the next frame, so a tap is never lost.
// Main thread only.
class Input {
public:
    static void Queue(const InputEvent& event);
    // Takes in the queued events; a second call in the same frame does nothing.
    static void Poll();
    // Forget every device state and queued event (a new engine).
    static void Reset();

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool AnyKey();
    // A key, mouse button, touch or gamepad button went down this frame.
    static bool AnyPressDown();

    // The device's back key: Escape or the gamepad's B button.
    static bool BackKeyHeld();
    static bool BackKeyDown();

    static glm::vec2 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // Touches of this frame; one that ended shows once with phase Ended.
    static const std::vector<Touch>& touches();
    static int touchCount() { return static_cast<int>(touches().size()); }

    static float GetAxis(GamepadAxis axis);
    static glm::vec2 LeftStick();
    static bool GetButton(GamepadButton button);
    static bool GetButtonDown(GamepadButton button);
    static bool GetButtonUp(GamepadButton button);

    // Text typed this frame (UTF-8).
    static const std::string& inputString();
    // The events taken in this frame, in order (the UI routes pointer events from these).
    static const std::vector<InputEvent>& FrameEvents();

    // Hears, once a frame inside Poll, the events queued since the last frame, before anything reads
    // them: the input recorder (app/InputRecorder.h) writes the stream from here. Empty: none.
    using Tap = std::function<void(const std::vector<InputEvent>& queued)>;
    static void SetTap(Tap tap);

private:
    Input() = delete;
};

}  // namespace engine
