/*
 * Checks where UI elements end up and how images and input fields treat their values. Layout tests
 * place rectangles on a canvas with a 1920×1080 reference and compare boxes in canvas units, with
 * y going up, and in screen pixels, with y going down. The input field test queues mouse, text and
 * key events and steps the world so that the UI system handles them, then checks focus, text and
 * the events raised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRegistration.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct UiLayoutTest : ::testing::Test {
    TestWorld world;
    UiSystem* ui = nullptr;
    GameObject* canvas = nullptr;

    void SetUp() override {
        AddUiSystems(world.engine());
        ui = world.engine().GetSystem<UiSystem>();
        canvas = &world.Create("Canvas");
        canvas->AddComponent<Canvas>();
    }

    // Makes a child whose centre lies pos away from the anchor point, where anchor is a fraction
    // of the parent's size: {0, 0} is bottom-left and {1, 1} is top-right.
    GameObject& Element(GameObject& parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        GameObject& go = world.Create(name, &parent);
        go.AddComponent<UiRect>().SetCentered(anchor, pos, size);
        return go;
    }
};

void ExpectBox(const std::optional<UiBox>& box, glm::vec2 min, glm::vec2 max) {
    // A failed ASSERT returns from this helper only, which is enough to keep the lines below from
    // reading an empty optional. The caller carries on.
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(box->min.x, min.x, 1e-3f);
    EXPECT_NEAR(box->min.y, min.y, 1e-3f);
    EXPECT_NEAR(box->max.x, max.x, 1e-3f);
    EXPECT_NEAR(box->max.y, max.y, 1e-3f);
}

}  // namespace

TEST_F(UiLayoutTest, TheReferenceScalesToTheScreenAndAnchorsFollowItsEdges) {
    GameObject& corner = Element(*canvas, "Corner", {0, 0}, {200, 100}, {200, 100});
    GameObject& topRight = Element(*canvas, "TopRight", {1, 1}, {-100, -50}, {200, 100});

    // 1280×720: two thirds of the reference, same shape.
    ui->SetScreenSize(1280, 720);
    // Canvas units do not depend on the smaller screen: a 200×100 box centred on (200, 100) runs
    // from (100, 50) to (300, 150).
    ExpectBox(ui->BoxOf(corner), {100, 50}, {300, 150});
    // The scale is 720 / 1080 = 2/3 and y is flipped, so the canvas top edge 150 becomes 720 - 100
    // = 620 and the bottom edge 50 becomes about 686.7. The flip also swaps which edge is the
    // minimum.
    ExpectBox(ui->ScreenBoxOf(corner), {100 * 2 / 3.0f, 720 - 100}, {200, 720 - 100 / 3.0f});
    ExpectBox(ui->ScreenBoxOf(topRight), {1280 - 200 * 2 / 3.0f, 0}, {1280, 100 * 2 / 3.0f});

    // A wider screen keeps the reference height and widens the canvas: the right-anchored
    // element stays at the right edge.
    ui->SetScreenSize(2560, 1080);
    EXPECT_NEAR(ui->canvasSize().x, 2560, 1e-3f);
    // The scale is now 1, so the box is its full 200 pixels wide and starts at 2560 - 200 = 2360.
    ExpectBox(ui->ScreenBoxOf(topRight), {2360, 0}, {2560, 100});
    ExpectBox(ui->ScreenBoxOf(corner), {100, 1080 - 150}, {300, 1080 - 50});

    // One zero dimension is enough for a refusal, which logs an error and keeps the previous size.
    ui->SetScreenSize(0, 100);
    EXPECT_TRUE(world.ErrorLogged("Screen size 0x100"));
    EXPECT_EQ(ui->screenSize(), glm::ivec2(2560, 1080));
}

TEST_F(UiLayoutTest, StretchAndScaleWorkInsideTheParent) {
    GameObject& panel = Element(*canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    GameObject& inset = world.Create("Inset", &panel);
    UiRect& r = inset.AddComponent<UiRect>();
    r.SetStretch();
    // On a stretched rect sizeDelta is added to the parent's size, so -40 leaves a margin of 20 on
    // each side. The panel spans (760, 440) to (1160, 640).
    r.sizeDelta = {-40, -40};
    ExpectBox(ui->BoxOf(inset), {760 + 20, 440 + 20}, {1160 - 20, 640 - 20});

    // A half-scaled panel shrinks about its pivot, and its children's offsets shrink with it.
    panel.transform().SetLocalScale({0.5f, 0.5f, 1.0f});
    // Half of 400×200 is 200×100, still centred on (960, 540).
    ExpectBox(ui->BoxOf(panel), {860, 490}, {1060, 590});
    // The margin of 20 is halved along with the panel, giving 10 on each side.
    ExpectBox(ui->BoxOf(inset), {870, 500}, {1050, 580});

    // An object with no rect fills its parent; one off any canvas has no box.
    GameObject& plain = world.Create("Plain", &panel);
    ExpectBox(ui->BoxOf(plain), {860, 490}, {1060, 590});
    EXPECT_FALSE(ui->BoxOf(world.Create("World")).has_value());
}

TEST_F(UiLayoutTest, FillAmountIsClampedAndANaNIsRefused) {
    Image& image = canvas->AddComponent<Image>();
    image.fillMethod = FillMethod::Radial360;
    image.SetFillAmount(0.25f);
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.25f);
    // NaN compares false with every number, so an ordinary range check can let it through. Here it
    // must leave the earlier 0.25 in place and log an error.
    image.SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.25f);
    EXPECT_TRUE(world.ErrorLogged("is not a number"));
    image.SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);
    image.SetFillAmount(-3.0f);
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.0f);
}

TEST_F(UiLayoutTest, AnInputFieldTakesTypingWhileFocused) {
    GameObject& fieldObject = Element(*canvas, "Name", {0.5f, 0.5f}, {0, 0}, {600, 100});
    fieldObject.AddComponent<Image>();
    GameObject& label = world.Create("Text", &fieldObject);
    Text& shown = label.AddComponent<Text>();
    InputField& field = fieldObject.AddComponent<InputField>();
    // Counts characters, so a text at the limit may take more than three bytes.
    field.characterLimit = 3;
    std::vector<std::string> changes, ends;
    field.onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field.onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });

    // Not focused: typing goes nowhere.
    Input::Queue(InputEvent::TextTyped("x"));
    world.Step();
    EXPECT_EQ(field.text(), "");

    // The centre of the screen, which lies inside the field.
    Input::Queue(InputEvent::MouseDown({960, 540}));
    Input::Queue(InputEvent::MouseUp({960, 540}));
    world.Step(2);
    // Everything typed below needs the focus, so there is no point in going on without it.
    ASSERT_TRUE(field.isFocused());
    EXPECT_TRUE(ui->TextEntryActive());

    // The limit counts characters, not bytes: "ñ" is one.
    Input::Queue(InputEvent::TextTyped("Añna"));
    world.Step();
    // Four characters arrive in one event and the first three are kept, which is four bytes in
    // UTF-8.
    EXPECT_EQ(field.text(), "Añn");
    // The child Text follows the field's content.
    EXPECT_EQ(shown.text, "Añn");
    Input::Queue(InputEvent::KeyDown(Key::Backspace));
    Input::Queue(InputEvent::KeyUp(Key::Backspace));
    world.Step(2);
    EXPECT_EQ(field.text(), "Añ");
    Input::Queue(InputEvent::KeyDown(Key::Backspace));
    world.Step();
    // Backspace takes away the whole two-byte "ñ" and not just its last byte.
    EXPECT_EQ(field.text(), "A");

    Input::Queue(InputEvent::KeyDown(Key::Return));
    world.Step();
    EXPECT_FALSE(field.isFocused());
    // One entry for each change, already cut to the limit. The "x" typed before the field had
    // focus is absent.
    EXPECT_EQ(changes, (std::vector<std::string>{"Añn", "Añ", "A"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"A"}));

    // A tap elsewhere also ends an edit.
    Input::Queue(InputEvent::MouseDown({960, 540}));
    Input::Queue(InputEvent::MouseUp({960, 540}));
    world.Step(2);
    ASSERT_TRUE(field.isFocused());
    // The point is outside the field, and the press alone ends the edit, with no release queued.
    Input::Queue(InputEvent::MouseDown({10, 10}));
    world.Step();
    EXPECT_FALSE(field.isFocused());
    // The second edit changed nothing, yet it still raises onEndEdit.
    EXPECT_EQ(ends.size(), 2u);
}
