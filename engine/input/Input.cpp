/*
 * Collects device events in a queue and turns them, once per frame, into the state the getters
 * read. Queue only stores an event; Poll clears the last frame's one-frame flags, shows the new
 * events to the tap, then passes held-over and new events to Apply. Events that Apply takes go to
 * the frame list, while releases it refuses wait in deferred for the next Poll. All of this lives
 * in the single InputState behind S(), so the getters are plain reads.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

namespace {

constexpr int kKeys = static_cast<int>(Key::Count);
constexpr int kMouseButtons = 5;
constexpr int kPadButtons = static_cast<int>(GamepadButton::Count);
constexpr int kPadAxes = static_cast<int>(GamepadAxis::Count);

// Held / pressed-this-frame / released-this-frame for a set of buttons.
template <int N>
struct ButtonSet {
    std::bitset<N> held, down, up;
    void NewFrame() {
        down.reset();
        up.reset();
    }
    // Returns false when the release must wait for the next frame (pressed in this one).
    bool Apply(int i, bool press) {
        // An index out of range counts as taken; returning false would put the event back in
        // deferred on each Poll.
        if (i < 0 || i >= N) return true;
        if (press) {
            if (!held[i]) held[i] = down[i] = true;
            return true;
        }
        if (!held[i]) return true;
        // Taking the release now would clear held within the frame of the press. NewFrame clears
        // down, so the next try gets through.
        if (down[i]) return false;
        held[i] = false;
        up[i] = true;
        return true;
    }
};

struct InputState {
    std::vector<InputEvent> queued;
    std::vector<InputEvent> deferred;  // releases held over from the last frame
    std::vector<InputEvent> frame;
    // No frame count from zero up equals -1, so the first Poll after start or Reset does its work.
    std::int64_t lastPoll = -1;
    ButtonSet<kKeys> keys;
    ButtonSet<kMouseButtons> mouse;
    ButtonSet<kPadButtons> pad;
    std::array<float, kPadAxes> axes{};
    glm::vec2 mousePos{0.0f};
    std::vector<Touch> touches;
    std::string typed;
    Input::Tap tap;
};

InputState& S() {
    static InputState s;
    return s;
}

int KeyIndex(Key k) { return static_cast<int>(k); }

// Skips finished touches, so an id used again in the frame its last touch ended gets a new entry,
// and the list may briefly hold two with that fingerId. The pointer goes stale once touches grows
// or is erased from.
Touch* FindTouch(int id) {
    for (Touch& t : S().touches)
        if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

// Applies one event; false when it must wait for the next frame.
bool Apply(const InputEvent& e) {
    InputState& s = S();
    using T = InputEvent::Type;
    switch (e.type) {
        case T::KeyDown: return s.keys.Apply(KeyIndex(e.key), true);
        case T::KeyUp: return s.keys.Apply(KeyIndex(e.key), false);
        case T::MouseMove: s.mousePos = e.position; return true;
        case T::MouseButtonDown:
            s.mousePos = e.position;
            return s.mouse.Apply(e.button, true);
        case T::MouseButtonUp:
            // Asked before mousePos is written, so a held-over release does not move the pointer
            // early. The range check comes first because indexing a bitset does not check bounds.
            if (e.button >= 0 && e.button < kMouseButtons && s.mouse.down[static_cast<size_t>(e.button)]) return false;
            s.mousePos = e.position;
            return s.mouse.Apply(e.button, false);
        case T::TouchBegan:
            if (FindTouch(e.touchId)) return true;  // already down: the platform repeated itself
            s.touches.push_back({e.touchId, e.position, glm::vec2(0.0f), TouchPhase::Began});
            return true;
        case T::TouchMoved:
            if (Touch* t = FindTouch(e.touchId)) {
                // Adds up over several moves in one frame: from x 10 to 14 and then to 20 gives 4
                // + 6 = 10.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            }
            return true;
        case T::TouchEnded:
            if (Touch* t = FindTouch(e.touchId)) {
                // The end waits for the next Poll, which first turns Began into Stationary; ending
                // now would hide the start from readers.
                if (t->phase == TouchPhase::Began) return false;
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                t->phase = TouchPhase::Ended;
            }
            return true;
        case T::GamepadAxis: {
            const int a = static_cast<int>(e.axis);
            if (a < 0 || a >= kPadAxes) return true;
            // std::clamp would let NaN through, so NaN and infinities become 0, while 1.2 becomes
            // 1.
            s.axes[static_cast<size_t>(a)] = std::isfinite(e.value) ? std::clamp(e.value, -1.0f, 1.0f) : 0.0f;
            return true;
        }
        case T::GamepadButtonDown: return s.pad.Apply(static_cast<int>(e.padButton), true);
        case T::GamepadButtonUp: return s.pad.Apply(static_cast<int>(e.padButton), false);
        case T::Text: s.typed += e.text; return true;
    }
    return true;
}

constexpr std::pair<Key, std::string_view> kNamed[] = {
    {Key::UpArrow, "up"},         {Key::DownArrow, "down"},     {Key::LeftArrow, "left"},
    {Key::RightArrow, "right"},   {Key::Escape, "escape"},      {Key::Return, "return"},
    {Key::KeypadEnter, "enter"},  {Key::Backspace, "backspace"}, {Key::Delete, "delete"},
    {Key::Tab, "tab"},            {Key::Space, "space"},        {Key::LeftShift, "leftshift"},
    {Key::RightShift, "rightshift"}, {Key::LeftControl, "leftcontrol"}, {Key::RightControl, "rightcontrol"},
    {Key::LeftAlt, "leftalt"},    {Key::RightAlt, "rightalt"},
};
// Indexed by distance from the first key of the run, so the order must match the Key enum: Key::C
// is 2 past Key::A and gives "c".
constexpr std::string_view kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                         "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::string_view kFunctions[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"};

}  // namespace

bool InputEvent::IsPointer() const {
    return type == Type::MouseMove || type == Type::MouseButtonDown || type == Type::MouseButtonUp ||
           type == Type::TouchBegan || type == Type::TouchMoved || type == Type::TouchEnded;
}

std::string_view KeyName(Key key) {
    const int k = static_cast<int>(key);
    if (key >= Key::A && key <= Key::Z) return kLetters[k - static_cast<int>(Key::A)];
    if (key >= Key::Alpha0 && key <= Key::Alpha9) return kDigits[k - static_cast<int>(Key::Alpha0)];
    if (key >= Key::F1 && key <= Key::F12) return kFunctions[k - static_cast<int>(Key::F1)];
    for (const auto& [named, name] : kNamed)
        if (named == key) return name;
    // None and Count end here. A new key left out of the tables would too, and KeyFromName("none")
    // would then return that key.
    return "none";
}

std::optional<Key> KeyFromName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "back" || lower == "esc") return Key::Escape;
    if (lower == "enter" || lower == "keypadenter") return Key::KeypadEnter;
    // Starts at 1 to pass over Key::None, so "none" and unknown words give nullopt.
    for (int k = 1; k < kKeys; ++k)
        if (KeyName(static_cast<Key>(k)) == lower) return static_cast<Key>(k);
    return std::nullopt;
}

void Input::Queue(const InputEvent& event) { S().queued.push_back(event); }

void Input::Poll() {
    InputState& s = S();
    // A second pass in the same frame would wipe the down and up flags before some readers had
    // seen them.
    if (s.lastPoll == Time::frameCount) return;
    s.lastPoll = Time::frameCount;

    // Must come before any Apply: clearing down is what lets a held-over release through.
    s.keys.NewFrame();
    s.mouse.NewFrame();
    s.pad.NewFrame();
    s.typed.clear();
    s.frame.clear();
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }

    // The tap gets only new events, since it had its chance at the held-over ones in the Poll that
    // first met them. It is handed the live queue by reference, so it must not call Queue.
    if (s.tap) s.tap(s.queued);
    std::vector<InputEvent> pending;
    // Emptying deferred lets the loop refill it, and older releases go ahead of new events. With a
    // press and release of A both queued before frame 10, frame 10 takes the press (held and down)
    // and holds the release back; frame 11 takes it (up, no longer held).
    pending.swap(s.deferred);
    pending.insert(pending.end(), s.queued.begin(), s.queued.end());
    s.queued.clear();
    for (const InputEvent& e : pending) {
        if (Apply(e))
            s.frame.push_back(e);
        else
            s.deferred.push_back(e);
    }
}

// A new engine forgets the devices but keeps the tap: a recording outlives the engine it started with.
void Input::Reset() {
    Tap tap = std::move(S().tap);
    S() = InputState{};
    S().tap = std::move(tap);
}

void Input::SetTap(Tap tap) { S().tap = std::move(tap); }

// The bounds test guards the unchecked bitset index and makes None and Count read as false.
bool Input::GetKey(Key key) { return key > Key::None && key < Key::Count && S().keys.held[static_cast<size_t>(key)]; }
bool Input::GetKeyDown(Key key) { return key > Key::None && key < Key::Count && S().keys.down[static_cast<size_t>(key)]; }
bool Input::GetKeyUp(Key key) { return key > Key::None && key < Key::Count && S().keys.up[static_cast<size_t>(key)]; }
bool Input::AnyKey() { return S().keys.held.any(); }

bool Input::AnyPressDown() {
    const InputState& s = S();
    if (s.keys.down.any() || s.mouse.down.any() || s.pad.down.any()) return true;
    // Began lasts until the next Poll, even if the finger moved or lifted in the same frame.
    return std::any_of(s.touches.begin(), s.touches.end(), [](const Touch& t) { return t.phase == TouchPhase::Began; });
}

bool Input::BackKeyHeld() { return GetKey(Key::Escape) || GetButton(GamepadButton::B); }
bool Input::BackKeyDown() { return GetKeyDown(Key::Escape) || GetButtonDown(GamepadButton::B); }

glm::vec2 Input::mousePosition() { return S().mousePos; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtons && S().mouse.held[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kMouseButtons && S().mouse.down[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtons && S().mouse.up[static_cast<size_t>(b)]; }

const std::vector<Touch>& Input::touches() { return S().touches; }

float Input::GetAxis(GamepadAxis axis) {
    const int a = static_cast<int>(axis);
    return a >= 0 && a < kPadAxes ? S().axes[static_cast<size_t>(a)] : 0.0f;
}
glm::vec2 Input::LeftStick() { return {GetAxis(GamepadAxis::LeftX), GetAxis(GamepadAxis::LeftY)}; }
bool Input::GetButton(GamepadButton b) {
    const int i = static_cast<int>(b);
    return i >= 0 && i < kPadButtons && S().pad.held[static_cast<size_t>(i)];
}
bool Input::GetButtonDown(GamepadButton b) {
    const int i = static_cast<int>(b);
    return i >= 0 && i < kPadButtons && S().pad.down[static_cast<size_t>(i)];
}
bool Input::GetButtonUp(GamepadButton b) {
    const int i = static_cast<int>(b);
    return i >= 0 && i < kPadButtons && S().pad.up[static_cast<size_t>(i)];
}

const std::string& Input::inputString() { return S().typed; }
// Refilled by the next Poll. A held-over release is listed in the frame that takes it, not the one
// it arrived in.
const std::vector<InputEvent>& Input::FrameEvents() { return S().frame; }

}  // namespace engine
