// SDL events as the window's pump gets them, turned into the engine's input stream.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/window/SdlInput.h"
#include "support/TestWorld.h"

namespace {

using engine::Input;
using engine::Key;

// Handle passes an event into the engine's input stream and world.Step turns the stream into the
// state that Input reports, so the checks on Input come after a step. One step can take in several
// handled events.
class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override {
        world.engine().AddSystem(std::make_unique<engine::InputSystem>());
        input.SetScreen({640, 360}, {1280, 720});  // a high-density screen: two pixels a point
    }
    // The event is zeroed and keysym and repeat are filled in, but key.state stays zero even for a
    // press. Press and release are therefore told apart by the type alone.
    static SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        return e;
    }
    testing_support::TestWorld world;
    engine::SdlInput input;
};

TEST_F(SdlEvents, KeysGoByTheirPlaceOnTheKeyboard) {
    // The table need not be one to one: Escape and AC_BACK, the back key of a phone, both give
    // Key::Escape, so game code has one key to ask for.
    const std::pair<SDL_Scancode, Key> cases[] = {
        {SDL_SCANCODE_W, Key::W},       {SDL_SCANCODE_A, Key::A},           {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_1, Key::Alpha1},  {SDL_SCANCODE_9, Key::Alpha9},      {SDL_SCANCODE_0, Key::Alpha0},
        {SDL_SCANCODE_UP, Key::UpArrow}, {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDL_SCANCODE_F3, Key::F3},     {SDL_SCANCODE_F12, Key::F12},       {SDL_SCANCODE_KP_ENTER, Key::KeypadEnter},
    };
    for (auto [code, key] : cases) EXPECT_EQ(engine::SdlInput::KeyFromScancode(code), key) << SDL_GetScancodeName(code);
    // A key without an engine counterpart gives an empty optional, not some default key.
    EXPECT_FALSE(engine::SdlInput::KeyFromScancode(SDL_SCANCODE_CAPSLOCK).has_value());

    input.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D));
    world.Step(1);
    EXPECT_TRUE(Input::GetKeyDown(Key::D));
    input.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D, 1));  // auto-repeat
    world.Step(1);
    EXPECT_TRUE(Input::GetKey(Key::D));
    EXPECT_FALSE(Input::GetKeyDown(Key::D)) << "a repeat is no new press";
    input.Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_D));
    world.Step(1);
    EXPECT_FALSE(Input::GetKey(Key::D));
}

TEST_F(SdlEvents, MouseInPixelsAndTouchesOnlyOnce) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 50;
    input.Handle(down);
    world.Step(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The event is in points and the result in pixels: 100 * 1280 / 640 = 200 and 50 * 720 / 360 =
    // 100.
    EXPECT_EQ(Input::mousePosition(), glm::vec2(200, 100));

    // A finger on the screen: SDL also makes up a mouse click from it, which must not count twice.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window, so they scale by the pixel size
    // directly: 0.25 * 1280 = 320 and 0.5 * 720 = 360.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    SDL_Event madeUp{};
    madeUp.type = SDL_MOUSEBUTTONDOWN;
    madeUp.button.which = SDL_TOUCH_MOUSEID;
    // The left button is still held from the first half of the test, so the made-up click uses the
    // right one, where a wrongly counted press would show.
    madeUp.button.button = SDL_BUTTON_RIGHT;
    input.Handle(finger);
    input.Handle(madeUp);
    world.Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touches()[0].fingerId, 7);
    EXPECT_EQ(Input::touches()[0].position, glm::vec2(320, 360));
    EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(SdlEvents, GamepadStickForwardIsPositiveAndButtonsMap) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL counts a stick's Y axis downwards, so the sign is turned round, and the lowest value
    // must come out as exactly 1.
    axis.caxis.value = -32768;  // pushed fully forward
    input.Handle(axis);
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    axis.caxis.value = 16384;
    input.Handle(axis);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    input.Handle(b);
    world.Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxis(engine::GamepadAxis::LeftY), 1.0f);
    // 16384 is half of the 16-bit range; the tolerance leaves room for dividing by either 32767 or
    // 32768.
    EXPECT_NEAR(Input::GetAxis(engine::GamepadAxis::LeftX), 0.5f, 1e-3f);
    EXPECT_TRUE(Input::GetButtonDown(engine::GamepadButton::B));
    EXPECT_TRUE(Input::BackKeyDown()) << "B is the back key";
}

TEST_F(SdlEvents, NonInputEventsAreLeftToTheWindow) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // False tells the caller that the event was not taken as input, which leaves it to the window
    // to act on.
    EXPECT_FALSE(input.Handle(quit));
    SDL_Event win{};
    win.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(input.Handle(win));
}

}  // namespace
