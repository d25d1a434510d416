#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The keys the game and the engine read. The window's platform maps its key codes onto these.
enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Escape, Return, KeypadEnter, Backspace, Delete, Tab, Space,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class GamepadButton {
    A, B, X, Y, Back, Start, Guide, LeftShoulder, RightShoulder, LeftStick, RightStick,
    DPadUp, DPadDown, DPadLeft, DPadRight, Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Names as the console and tests write them: "a", "7", "up", "escape" (also "back"), "return", "f1".
std::optional<Key> KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

// One thing that happened on a device. Positions are screen pixels, origin at the top-left
// corner, y down (as the window reports them). Gamepad stick values run -1..1 with +y meaning
// the stick pushed forward; the platform flips its own sign where it differs.
struct InputEvent {
    enum class Type {
        KeyDown, KeyUp,
        MouseMove, MouseButtonDown, MouseButtonUp,
        TouchBegan, TouchMoved, TouchEnded,
        GamepadAxis, GamepadButtonDown, GamepadButtonUp,
        Text,
    };

    Type type = Type::KeyDown;
    Key key = Key::None;
    int button = 0;  // mouse button (0 left, 1 right, 2 middle)
    int touchId = 0;
    glm::vec2 position{0.0f};
    GamepadAxis axis = GamepadAxis::LeftX;
    GamepadButton padButton = GamepadButton::A;
    float value = 0.0f;
    std::string text;  // UTF-8, for Text

    static InputEvent KeyDown(Key k) { return Make(Type::KeyDown, [&](InputEvent& e) { e.key = k; }); }
    static InputEvent KeyUp(Key k) { return Make(Type::KeyUp, [&](InputEvent& e) { e.key = k; }); }
    static InputEvent MouseMove(glm::vec2 p) { return Make(Type::MouseMove, [&](InputEvent& e) { e.position = p; }); }
    static InputEvent MouseDown(glm::vec2 p, int b = 0) {
        return Make(Type::MouseButtonDown, [&](InputEvent& e) { e.position = p, e.button = b; });
    }
    static InputEvent MouseUp(glm::vec2 p, int b = 0) {
        return Make(Type::MouseButtonUp, [&](InputEvent& e) { e.position = p, e.button = b; });
    }
    static InputEvent TouchBegan(int id, glm::vec2 p) {
        return Make(Type::TouchBegan, [&](InputEvent& e) { e.touchId = id, e.position = p; });
    }
    static InputEvent TouchMoved(int id, glm::vec2 p) {
        return Make(Type::TouchMoved, [&](InputEvent& e) { e.touchId = id, e.position = p; });
    }
    static InputEvent TouchEnded(int id, glm::vec2 p) {
        return Make(Type::TouchEnded, [&](InputEvent& e) { e.touchId = id, e.position = p; });
    }
    static InputEvent PadAxis(GamepadAxis a, float v) {
        return Make(Type::GamepadAxis, [&](InputEvent& e) { e.axis = a, e.value = v; });
    }
    static InputEvent PadDown(GamepadButton b) {
        return Make(Type::GamepadButtonDown, [&](InputEvent& e) { e.padButton = b; });
    }
    static InputEvent PadUp(GamepadButton b) {
        return Make(Type::GamepadButtonUp, [&](InputEvent& e) { e.padButton = b; });
    }
    static InputEvent TextTyped(std::string t) {
        return Make(Type::Text, [&](InputEvent& e) { e.text = std::move(t); });
    }

    // Pointer events (mouse and touch) share one pointer id: the touch id, or -1 for the mouse.
    bool IsPointer() const;
    int PointerId() const { return IsPointer() && type >= Type::TouchBegan && type <= Type::TouchEnded ? touchId : -1; }

private:
    template <class F>
    static InputEvent Make(Type t, F&& fill) {
        InputEvent e;
        e.type = t;
        fill(e);
        return e;
    }
};

}  // namespace engine
