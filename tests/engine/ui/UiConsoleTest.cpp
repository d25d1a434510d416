/*
 * Runs console command lines against a small live UI and compares the exact reply strings with the
 * state of the components. The fixture builds a canvas with a labelled button and an input field,
 * whose listeners record clicks and finished edits in the fixture. Replies are "ok", the value
 * asked for, or a line starting with "error:" that gives the reason. Key and joystick commands act
 * through simulated input, so those tests step the world before looking at the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/input/Input.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct UiConsoleTest : ::testing::Test {
    // The counters are declared before the world because members are destroyed in reverse order:
    // the listeners that capture this fixture go away before the data they write to.
    int clicks = 0;
    std::vector<std::string> ends;
    TestWorld world;
    // Must follow world, whose engine its initializer uses.
    Console console{world.engine()};
    Button* start = nullptr;
    InputField* name = nullptr;
    Text* label = nullptr;

    void SetUp() override {
        AddUiSystems(world.engine());
        RegisterUiConsoleCommands(console);
        GameObject& canvas = world.Create("Canvas");
        canvas.AddComponent<Canvas>();
        GameObject& b = world.Create("Start", &canvas);
        b.AddComponent<UiRect>().SetCentered({0.5f, 0.5f}, {0, 0}, {300, 100});
        b.AddComponent<Image>();
        start = &b.AddComponent<Button>();
        start->onClick.AddListener([this] { ++clicks; });
        label = &world.Create("Label", &b).AddComponent<Text>();
        // Holds a real line break, to test how the console prints it.
        label->text = "Start\nnow";
        GameObject& f = world.Create("Name", &canvas);
        // Anchored to the middle of the bottom edge and spanning y 50 to 150, which keeps it clear
        // of the button in the centre; an overlapping picture could make the button refuse a
        // press.
        f.AddComponent<UiRect>().SetCentered({0.5f, 0.0f}, {0, 100}, {600, 100});
        name = &f.AddComponent<InputField>();
        name->characterLimit = 8;
        name->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
    }
};

}  // namespace

TEST_F(UiConsoleTest, PressTapsAButtonAndSaysWhyItCannot) {
    EXPECT_EQ(console.Execute("press /Canvas/Start"), "ok");
    EXPECT_EQ(clicks, 1);
    start->interactable = false;
    EXPECT_EQ(console.Execute("press /Canvas/Start"), "error: not pressable (not interactable)");
    // Made interactable again so that being inactive is the one reason left to report.
    start->interactable = true;
    start->gameObject().SetActive(false);
    // The path still finds the object while it is inactive; otherwise the reply would be the "no
    // object" error.
    EXPECT_EQ(console.Execute("press /Canvas/Start"), "error: not pressable (inactive)");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(console.Execute("press /Canvas/Nothing"), "error: no object at '/Canvas/Nothing'");
    // rfind with position 0 matches at the start only, so this checks the prefix and lets the
    // message go on after it.
    EXPECT_EQ(console.Execute("press /Canvas/Name").rfind("error: not pressable (not a button)", 0), 0u);
}

TEST_F(UiConsoleTest, TextAndTypeReadAndFillTheUi) {
    // The break comes back as a backslash and the letter n, which keeps the reply on one line.
    EXPECT_EQ(console.Execute("text /Canvas/Start/Label"), "Start\\nnow");
    // Everything after the path is the text, spaces included. The limit of 8 counts the space too,
    // so "Anna Maria Lopez" becomes "Anna Mar".
    EXPECT_EQ(console.Execute("type /Canvas/Name Anna Maria Lopez"), "ok");
    EXPECT_EQ(name->text(), "Anna Mar");  // the field's limit holds for the console too
    // One command is one complete edit: onEndEdit fires once, with the text already cut.
    EXPECT_EQ(ends, std::vector<std::string>{"Anna Mar"});
    EXPECT_EQ(console.Execute("text /Canvas/Name"), "Anna Mar");
    // Surrounding quotes are not part of the text, and the new text replaces the old instead of
    // being appended.
    EXPECT_EQ(console.Execute("type /Canvas/Name \"Bo\""), "ok");
    EXPECT_EQ(name->text(), "Bo");
    name->interactable = false;
    EXPECT_EQ(console.Execute("type /Canvas/Name X"), "error: not typeable (not interactable)");
    EXPECT_EQ(console.Execute("type /Canvas/Start X"), "error: '/Canvas/Start' has no InputField");
    EXPECT_EQ(console.Execute("text /Canvas"), "error: '/Canvas' has no Text");
}

TEST_F(UiConsoleTest, KeyBackIsHeldForOneFrame) {
    EXPECT_EQ(console.Execute("key back"), "ok");
    // The command's effect is checked after a step, and the second step shows the key let go
    // without a further command.
    world.Step();
    EXPECT_TRUE(Input::BackKeyHeld());
    world.Step();
    EXPECT_FALSE(Input::BackKeyHeld());
    EXPECT_EQ(console.Execute("key nosuch"), "error: unknown key 'nosuch'");
    // With "down" the key stays held over any number of steps until "up" is sent.
    EXPECT_EQ(console.Execute("key w down"), "ok");
    world.Step(3);
    EXPECT_TRUE(Input::GetKey(Key::W));
    EXPECT_EQ(console.Execute("key w up"), "ok");
    world.Step();
    EXPECT_FALSE(Input::GetKey(Key::W));
}

TEST_F(UiConsoleTest, JoystickIsHeldUntilReleased) {
    // No Joystick component exists yet, so there is nothing to drive.
    EXPECT_EQ(console.Execute("joystick 0 1").rfind("error: no joystick", 0), 0u);
    GameObject& tina = world.Create("Tina");
    Joystick& stick = world.Create("New_joystick").AddComponent<Joystick>();
    stick.speed = {90.0f, 3.0f};
    stick.yAxisTransform = &tina.transform();
    EXPECT_EQ(console.Execute("joystick 0 1"), "ok");
    // At full Y deflection and a speed of 3, sixty steps add up to 3 units, or 0.05 a step.
    world.Step(60);
    EXPECT_NEAR(tina.transform().position().z, 3.0f, 1e-3f);
    EXPECT_EQ(console.Execute("joystick"), "0 1");
    EXPECT_EQ(console.Execute("joystick release"), "ok");
    world.Step();
    EXPECT_EQ(console.Execute("joystick"), "0 0");
    EXPECT_FALSE(stick.isMoving());
    // A single word other than "release" is not a pair of numbers, so the usage line is returned.
    EXPECT_EQ(console.Execute("joystick left"), "error: usage: joystick X Y | joystick release");
}
