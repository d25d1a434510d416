/*
 * Feeds made-up key, mouse, touch and gamepad events through the input queue and checks what the
 * Input queries report frame by frame. Events are queued first, world.Step() then runs the frame
 * that takes them in, and the queries after it describe that frame. A step with nothing queued
 * matters as much: it shows which answers last one frame and which persist. The key name test at
 * the end needs no world and checks the name lookup alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/input/Input.h"
#include "engine/ui/UiRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct InputTest : ::testing::Test {
    TestWorld world;
    void SetUp() override { AddUiSystems(world.engine()); }
};

}  // namespace

TEST_F(InputTest, KeyDownAndUpAreTrueOnlyOnTheirFrame) {
    Input::Queue(InputEvent::KeyDown(Key::W));
    world.Step();
    EXPECT_TRUE(Input::GetKeyDown(Key::W));
    EXPECT_TRUE(Input::GetKey(Key::W));
    // Nothing is queued for this step, so the down edge must lapse by itself while the held state
    // stays.
    world.Step();
    EXPECT_FALSE(Input::GetKeyDown(Key::W));
    EXPECT_TRUE(Input::GetKey(Key::W));
    // A repeated key-down from the platform is not a new press.
    Input::Queue(InputEvent::KeyDown(Key::W));
    world.Step();
    EXPECT_FALSE(Input::GetKeyDown(Key::W));

    Input::Queue(InputEvent::KeyUp(Key::W));
    world.Step();
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
    EXPECT_FALSE(Input::GetKey(Key::W));
    world.Step();
    EXPECT_FALSE(Input::GetKeyUp(Key::W));
}

TEST_F(InputTest, APressShorterThanAFrameIsHeldForOneFrame) {
    // The back key as the console taps it: down and up before the same frame.
    Input::Queue(InputEvent::KeyDown(Key::Escape));
    Input::Queue(InputEvent::KeyUp(Key::Escape));
    // The release is put off by a frame: the first step shows the press and the hold, the second
    // the release, the third nothing. If both events applied at once, code polling the held state
    // would miss the tap.
    world.Step();
    EXPECT_TRUE(Input::BackKeyHeld());
    EXPECT_TRUE(Input::BackKeyDown());
    world.Step();
    EXPECT_FALSE(Input::BackKeyHeld());
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    world.Step();
    EXPECT_FALSE(Input::GetKeyUp(Key::Escape));

    // The gamepad's B is the back key too.
    Input::Queue(InputEvent::PadDown(GamepadButton::B));
    world.Step();
    EXPECT_TRUE(Input::BackKeyHeld());
    Input::Queue(InputEvent::PadUp(GamepadButton::B));
    world.Step();
    EXPECT_FALSE(Input::BackKeyHeld());

    // Same for a mouse click.
    Input::Queue(InputEvent::MouseDown({5, 6}));
    Input::Queue(InputEvent::MouseUp({7, 8}));
    world.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    world.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The position is that of the release at (7, 8), not of the press at (5, 6).
    EXPECT_EQ(Input::mousePosition(), glm::vec2(7, 8));
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesAndEndedOnesShowOnce) {
    Input::Queue(InputEvent::TouchBegan(1, {10, 10}));
    world.Step();
    // An assert, because touches()[0] is read next and must exist.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Began);
    world.Step();
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Stationary);
    Input::Queue(InputEvent::TouchMoved(1, {15, 10}));
    // Moves within one frame add up: from (10, 10) by way of (15, 10) to (20, 12) gives a delta of
    // (10, 2), not the last hop of (5, 2).
    Input::Queue(InputEvent::TouchMoved(1, {20, 12}));
    world.Step();
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(Input::touches()[0].deltaPosition, glm::vec2(10, 2));
    Input::Queue(InputEvent::TouchEnded(1, {20, 12}));
    Input::Queue(InputEvent::TouchMoved(9, {1, 1}));  // a finger never put down is ignored
    world.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Ended);
    world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, GamepadAxesAreClampedAndANaNReadsAsRest) {
    Input::Queue(InputEvent::PadAxis(GamepadAxis::LeftX, 3.0f));
    // NaN compares unequal even to itself, so the check below fails if it gets through to the
    // stick.
    Input::Queue(InputEvent::PadAxis(GamepadAxis::LeftY, std::numeric_limits<float>::quiet_NaN()));
    world.Step();
    EXPECT_EQ(Input::LeftStick(), glm::vec2(1.0f, 0.0f));
}

// Only something going down is a press: moves, releases, stick pushes and typed text are not, and a
// held key is a press only on its first frame.
TEST_F(InputTest, AnyPressDownIsAKeyMouseTouchOrPadButtonGoingDown) {
    struct Case {
        const char* name;
        InputEvent event;
        bool press;
    };
    InputEvent typed;
    typed.type = InputEvent::Type::Text;
    typed.text = "a";
    const Case cases[] = {
        {"key", InputEvent::KeyDown(Key::Space), true},
        {"mouse button", InputEvent::MouseDown({3, 4}, 1), true},
        {"touch", InputEvent::TouchBegan(2, {3, 4}), true},
        {"pad button", InputEvent::PadDown(GamepadButton::A), true},
        {"mouse move", InputEvent::MouseMove({30, 40}), false},
        {"stick", InputEvent::PadAxis(GamepadAxis::LeftX, 1.0f), false},
        {"text", typed, false},
    };
    for (const Case& c : cases) {
        // The cases queue no releases, so without this reset a key or button from one case would
        // still be held in the next.
        Input::Reset();
        world.Step();
        EXPECT_FALSE(Input::AnyPressDown()) << c.name << " before";
        Input::Queue(c.event);
        world.Step();
        EXPECT_EQ(Input::AnyPressDown(), c.press) << c.name;
        world.Step();
        EXPECT_FALSE(Input::AnyPressDown()) << c.name << " held on";
    }
    Input::Queue(InputEvent::PadDown(GamepadButton::DPadUp));
    // Two steps take the button past its press frame, so the next step holds the release alone.
    world.Step(2);
    Input::Queue(InputEvent::PadUp(GamepadButton::DPadUp));
    world.Step();
    EXPECT_FALSE(Input::AnyPressDown()) << "a release";
    Input::Reset();
}

TEST(InputKeyNames, NamesReadBackAndBackMeansEscape) {
    EXPECT_EQ(KeyFromName("back"), Key::Escape);
    EXPECT_EQ(KeyFromName("W"), Key::W);
    EXPECT_EQ(KeyFromName("up"), Key::UpArrow);
    EXPECT_EQ(KeyFromName("7"), Key::Alpha7);
    EXPECT_EQ(KeyFromName("f12"), Key::F12);
    EXPECT_FALSE(KeyFromName("nosuchkey").has_value());
    // Starts at 1, leaving out the enum's zero value. The round trip also proves the names
    // distinct: if two keys shared one, at least one would read back as the other.
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        const Key key = static_cast<Key>(k);
        EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
    }
}
