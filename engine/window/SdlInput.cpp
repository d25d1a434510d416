/*
 * Translates SDL events into the engine's own input events and keeps the list of open game
 * controllers. Handle picks a case by event type, maps SDL's codes through the static lookup
 * functions, converts positions to drawable pixels and queues the result in Input. Pointer
 * positions use the scale that SetScreen stored last, so it must be called again whenever the
 * window's size changes. OpenPad and ClosePad follow controllers as they come and go, and pads_
 * owns the open SDL handles.
 */
#include "engine/window/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

// The raw range is lopsided, -32768 to 32767: dividing by 32767 makes full positive exactly 1,
// while -32768 comes out just below -1 and is clamped.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

SdlInput::~SdlInput() { CloseControllers(); }

// Queues no releases, unlike ClosePad. Clearing the list makes a second call harmless, as when the
// owner closes the pads early and the destructor follows.
void SdlInput::CloseControllers() {
    for (Pad& p : pads_)
        if (p.controller) SDL_GameControllerClose(p.controller);
    pads_.clear();
}

void SdlInput::SetScreen(glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    // At least 1 by 1, so that a window reporting zero size causes no division by zero below.
    const glm::vec2 w = glm::max(glm::vec2(windowSize), glm::vec2(1.0f));
    drawable_ = glm::max(glm::vec2(drawableSize), glm::vec2(1.0f));
    // Pixels per window point. A 1280×720 window with a 2560×1440 drawable gives 2, so the mouse
    // at (100, 50) lands on pixel (200, 100).
    pointScale_ = drawable_ / w;
}

// The ranges are mapped by offset, so Key must keep its letters, Alpha1 to Alpha9 and F1 to F12
// consecutive and in this order: SDL_SCANCODE_D is three past A and becomes Key::A + 3.
std::optional<Key> SdlInput::KeyFromScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9 then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (scancode - SDL_SCANCODE_F1));
    switch (scancode) {
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // Android's back key arrives as this
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        default: return std::nullopt;
    }
}

std::optional<GamepadButton> SdlInput::PadButtonFromSdl(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
        default: return std::nullopt;
    }
}

std::optional<GamepadAxis> SdlInput::PadAxisFromSdl(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return GamepadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return GamepadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return GamepadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return GamepadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return GamepadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return GamepadAxis::RightTrigger;
        default: return std::nullopt;
    }
}

// True means the event was of an input type, even if nothing was queued for it, as with an
// unmapped key or a side mouse button.
bool SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return true;  // held keys stay held; repeats add nothing
            const auto key = KeyFromScancode(e.key.keysym.scancode);
            if (!key) return true;
            Input::Queue(e.type == SDL_KEYDOWN ? InputEvent::KeyDown(*key) : InputEvent::KeyUp(*key));
            return true;
        }
        case SDL_TEXTINPUT:
            Input::Queue(InputEvent::TextTyped(e.text.text));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // the finger itself comes as a touch
            Input::Queue(InputEvent::MouseMove(glm::vec2(e.motion.x, e.motion.y) * pointScale_));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            // The engine's numbers are 0 left, 1 right, 2 middle, whereas SDL counts left, middle,
            // right from 1, so subtracting 1 would swap two of them.
            int button = -1;
            if (e.button.button == SDL_BUTTON_LEFT) button = 0;
            if (e.button.button == SDL_BUTTON_RIGHT) button = 1;
            if (e.button.button == SDL_BUTTON_MIDDLE) button = 2;
            if (button < 0) return true;
            const glm::vec2 p = glm::vec2(e.button.x, e.button.y) * pointScale_;
            Input::Queue(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown(p, button)
                                                       : InputEvent::MouseUp(p, button));
            return true;
        }
        // Masking to 31 bits also keeps the id from going negative, so a finger can't take the
        // mouse's pointer id, -1.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger ids are 64-bit and arbitrary; the low bits are unique among the fingers down.
            const int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
            // Fingers come as fractions of the window, so they scale by the full drawable size and
            // not by pointScale_: (0.5, 0.25) on 1280×720 is pixel (640, 180).
            const glm::vec2 p = glm::vec2(e.tfinger.x, e.tfinger.y) * drawable_;
            if (e.type == SDL_FINGERDOWN) Input::Queue(InputEvent::TouchBegan(id, p));
            if (e.type == SDL_FINGERMOTION) Input::Queue(InputEvent::TouchMoved(id, p));
            if (e.type == SDL_FINGERUP) Input::Queue(InputEvent::TouchEnded(id, p));
            return true;
        }
        // Here `which` is a device index, good for opening; in the removal event below it is the
        // instance id. The two must not be mixed up.
        case SDL_CONTROLLERDEVICEADDED:
            OpenPad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            ClosePad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            const auto axis = PadAxisFromSdl(e.caxis.axis);
            if (!axis) return true;
            // A stick pushed fully forward reports -32768, which becomes -1 here and 1 after the
            // flip. Triggers and the X axes keep their sign.
            float v = AxisValue(e.caxis.value);
            // SDL's sticks report +y pulled back; the game's +y is pushed forward.
            if (*axis == GamepadAxis::LeftY || *axis == GamepadAxis::RightY) v = -v;
            Input::Queue(InputEvent::PadAxis(*axis, v));
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto b = PadButtonFromSdl(e.cbutton.button);
            if (!b) return true;
            Input::Queue(e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::PadDown(*b) : InputEvent::PadUp(*b));
            return true;
        }
        default: return false;
    }
}

// Opens first and checks for a duplicate afterwards, because the instance id that identifies a pad
// is read from the open controller.
void SdlInput::OpenPad(int deviceIndex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        Log::Errorf("Gamepad {} could not be opened: {}", deviceIndex, SDL_GetError());
        return;
    }
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    for (const Pad& p : pads_)
        if (p.instanceId == id) {  // SDL tells about pads present at start-up more than once
            // SDL counts repeated opens of one controller, so this gives back just the extra
            // reference and the pad in the list stays open.
            SDL_GameControllerClose(c);
            return;
        }
    pads_.push_back({c, id});
    const char* name = SDL_GameControllerName(c);
    Log::Infof("Gamepad connected: {}", name ? name : "unnamed");
}

void SdlInput::ClosePad(int instanceId) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instanceId == instanceId; });
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    Log::Info("Gamepad disconnected");
    // A pad pulled out mid-push must not leave the stick or a button held.
    if (pads_.empty()) {
        // Queued events don't say which pad they came from, so the reset waits for the last pad to
        // go: another one could still be holding the shared stick. The cast needs GamepadAxis to
        // run from 0 without gaps, with Count last.
        for (int a = 0; a < static_cast<int>(GamepadAxis::Count); ++a)
            Input::Queue(InputEvent::PadAxis(static_cast<GamepadAxis>(a), 0.0f));
        // Only buttons that Input reports as held get a release, so none is sent for a button that
        // wasn't down.
        for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b)
            if (Input::GetButton(static_cast<GamepadButton>(b)))
                Input::Queue(InputEvent::PadUp(static_cast<GamepadButton>(b)));
    }
}

}  // namespace engine
