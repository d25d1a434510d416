/*
 * Drives UI components through the type registry by field name, with JSON or text values, and
 * through console commands. The fixture swaps in a fresh in-memory settings store, registers the
 * types and builds a manager object with handlers beside a canvas holding one button. Tests bind
 * the button's onClick to those handlers by object path, component name and operation name, press
 * it, then read the settings store to learn which handlers ran and with what argument. Other tests
 * write image and input field values by name and check that the components' own limits still
 * apply.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Console.h"
#include "engine/Fields.h"
#include "engine/SettingsStore.h"
#include "engine/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRegistration.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Stands for a game component whose public operations the scene binds to buttons.
class MenuHandlers : public Behaviour {
public:
    // The handlers leave their trace in the current settings store, so a test can tell that one
    // ran without holding a pointer to this component.
    void SaveLevel(int level) { SettingsStore::Current().SetInt("Level", level); }
    void Rename(const std::string& name) { SettingsStore::Current().SetString("PlayerName", name); }
    void Fail() { throw std::runtime_error("handler failed"); }
    // The strings given here are what a binding's "operation" is matched against, so renaming one
    // breaks the JSON in the tests below.
    static void describe(Fields& f) {
        f.op("SaveLevel", &MenuHandlers::SaveLevel);
        f.op("Rename", &MenuHandlers::Rename);
        f.op("Fail", &MenuHandlers::Fail);
    }
};

struct UiBindingTest : ::testing::Test {
    TestWorld world;
    TypeRegistry registry;
    // Not owned: the object belongs to the world, and SetUp fills this in for each test.
    GameObject* button = nullptr;

    void SetUp() override {
        // Each test gets its own empty store, so a Level or PlayerName written by one test cannot
        // satisfy another.
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        AddUiSystems(world.engine());
        RegisterUiTypes(registry);
        registry.Register<MenuHandlers>();
        // Created without a parent because the bindings address it as "/GameManager".
        world.Create("GameManager").AddComponent<MenuHandlers>();
        GameObject& canvas = world.Create("Canvas");
        canvas.AddComponent<Canvas>();
        button = &world.Create("Play", &canvas);
        button->AddComponent<UiRect>().SetCentered({0.5f, 0.5f}, {0, 0}, {300, 100});
        button->AddComponent<Image>();
        button->AddComponent<Button>();
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the world is torn down
    // after the test's store has been taken out of use.
    void TearDown() override { SettingsStore::SetCurrent(nullptr); }

    // The result of FindFor is dereferenced unchecked, so the component's type must have been
    // registered in SetUp. Details of a failed read are collected in ctx.problems.
    Status Set(Component& c, const std::string& field, const json& value, ReadContext& ctx) {
        return registry.SetJson(c, *registry.FindFor(c), field, value, ctx);
    }
};

}  // namespace

TEST_F(UiBindingTest, APressRunsTheBoundOperationsInOrderAndThenTheListeners) {
    Button& b = *button->GetComponent<Button>();
    ReadContext ctx;
    ctx.registry = &registry;
    // The two levels differ so that the order shows: ending at 7 means the last entry ran after
    // the first and in spite of the throw between them.
    const json onClick = json::parse(R"([
        {"target": "/GameManager", "component": "MenuHandlers", "operation": "SaveLevel", "argument": 4},
        {"target": "/GameManager", "component": "MenuHandlers", "operation": "Fail"},
        {"target": "/GameManager", "component": "MenuHandlers", "operation": "SaveLevel", "argument": 7}
    ])");
    // The message operand guards against indexing an empty problem list.
    ASSERT_TRUE(Set(b, "onClick", onClick, ctx)) << (ctx.problems.empty() ? "" : ctx.problems[0].message);
    // -1 is never saved as a level here, so it would mean that the listener did not run. Reading 7
    // means that it ran after the last bound operation.
    int levelSeenByListener = -1;
    b.onClick.AddListener([&] { levelSeenByListener = SettingsStore::Current().GetInt("Level"); });

    ASSERT_TRUE(world.engine().GetSystem<UiSystem>()->Press(*button).ok);
    EXPECT_EQ(SettingsStore::Current().GetInt("Level"), 7);  // the failing call in between did not stop it
    EXPECT_TRUE(world.ErrorLogged("handler failed"));
    EXPECT_EQ(levelSeenByListener, 7);

    // Not pressable: nothing runs.
    SettingsStore::Current().SetInt("Level", 0);
    // Level has just gone back to 0, so a press that still ran the bindings would leave 7 behind.
    b.interactable = false;
    EXPECT_FALSE(world.engine().GetSystem<UiSystem>()->Press(*button).ok);
    EXPECT_EQ(SettingsStore::Current().GetInt("Level"), 0);
}

TEST_F(UiBindingTest, ABindingToSomethingMissingIsAProblemNamingAllThree) {
    Button& b = *button->GetComponent<Button>();
    ReadContext ctx;
    ctx.registry = &registry;
    const json onClick = json::parse(
        R"([{"target": "/GameManager", "component": "MenuHandlers", "operation": "NoSuchOperation"}])");
    // The bad operation name is caught while the field is being set, with no press needed. The
    // object and the component do exist, yet the message must name them too, so that the faulty
    // binding can be found.
    EXPECT_FALSE(Set(b, "onClick", onClick, ctx));
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_FALSE(ctx.problems.empty());
    const std::string& message = ctx.problems[0].message;
    EXPECT_NE(message.find("/GameManager"), std::string::npos) << message;
    EXPECT_NE(message.find("MenuHandlers"), std::string::npos) << message;
    EXPECT_NE(message.find("NoSuchOperation"), std::string::npos) << message;
}

TEST_F(UiBindingTest, FieldsReadFromFilesGoThroughTheComponentsRules) {
    Image& image = *button->GetComponent<Image>();
    ReadContext ctx;
    ctx.registry = &registry;
    // Enum fields are written by the enumerator's name.
    EXPECT_TRUE(Set(image, "fillMethod", "Radial360", ctx));
    EXPECT_TRUE(Set(image, "fillAmount", 1.5, ctx));  // through the setter: clamped
    EXPECT_TRUE(Set(image, "color", "#FF000080", ctx));
    EXPECT_TRUE(Set(image, "sprite", "runfast", ctx));
    EXPECT_EQ(image.fillMethod, FillMethod::Radial360);
    EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(image.color.r, 1.0f);
    // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(image.color.a, 128 / 255.0f, 1e-3f);
    EXPECT_EQ(image.sprite, "runfast");

    // The console reads an input field's text and a button's bindings through the same fields.
    InputField& field = world.Create("Name", button->ParentObject()).AddComponent<InputField>();
    // Set before the text is written, so the eight letters of "Rosalind" are cut to the first
    // four.
    field.characterLimit = 4;
    EXPECT_TRUE(registry.SetText(field.gameObject(), "InputField", "text", "Rosalind"));
    EXPECT_EQ(field.text(), "Rosa");
    EXPECT_EQ(*registry.GetText(field.gameObject(), "InputField", "text"), "Rosa");
}

TEST_F(UiBindingTest, TheConsolePressesABoundButtonAndTheSettingShows) {
    Console console(world.engine());
    RegisterUiConsoleCommands(console);
    Button& b = *button->GetComponent<Button>();
    ReadContext ctx;
    ctx.registry = &registry;
    // Asserted rather than expected, because the press further down proves nothing without the
    // binding.
    ASSERT_TRUE(Set(b, "onClick",
                    json::parse(R"([{"target": "/GameManager", "component": "MenuHandlers",
                                     "operation": "Rename", "argument": "Tina"}])"),
                    ctx));
    // A key that was never written reads as "none", which shows that the later value comes from
    // the press.
    EXPECT_EQ(console.Execute("prefs get PlayerName"), "none");
    EXPECT_EQ(console.Execute("press /Canvas/Play"), "ok");
    EXPECT_EQ(console.Execute("prefs get PlayerName"), "Tina");
}
