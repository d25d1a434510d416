#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRegistration.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A 1920×1080 screen with a canvas; buttons are 200×100 boxes placed by their centre
// (canvas units, origin bottom-left).
struct UiPressTest : ::testing::Test {
    TestWorld world;
    UiSystem* ui = nullptr;

    void SetUp() override {
        AddUiSystems(world.engine());
        ui = world.engine().GetSystem<UiSystem>();
    }

    GameObject& MakeCanvas(const std::string& name, int order = 0) {
        GameObject& go = world.Create(name);
        go.AddComponent<Canvas>().sortingOrder = order;
        return go;
    }

    Button& MakeButton(GameObject& parent, const std::string& name, glm::vec2 centre, int* clicks) {
        GameObject& go = world.Create(name, &parent);
        go.AddComponent<UiRect>().SetCentered(glm::vec2(0.0f), centre, {200.0f, 100.0f});
        go.AddComponent<Image>();
        Button& b = go.AddComponent<Button>();
        b.onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    // Screen pixels (top-left origin) of a canvas point on the 1920×1080 screen.
    static glm::vec2 Screen(glm::vec2 canvas) { return {canvas.x, 1080.0f - canvas.y}; }
};

}  // namespace

TEST(UiPressRefusal, PressIsRefusedWhenTheButtonCannotBeReached) {
    struct Case {
        const char* name;
        std::function<void(GameObject& canvas, Button& button, GameObject& other)> spoil;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"inactive object", [](GameObject&, Button& b, GameObject&) { b.gameObject().SetActive(false); }, "inactive"},
        {"inactive parent", [](GameObject& c, Button&, GameObject&) { c.SetActive(false); }, "inactive"},
        {"not interactable", [](GameObject&, Button& b, GameObject&) { b.interactable = false; }, "not interactable"},
        {"button disabled", [](GameObject&, Button& b, GameObject&) { b.SetEnabled(false); }, "disabled"},
        {"canvas disabled", [](GameObject& c, Button&, GameObject&) { c.GetComponent<Canvas>()->SetEnabled(false); },
         "canvas disabled"},
        // A plain picture drawn later in the hierarchy lies over the button and takes the tap.
        {"covered", [](GameObject&, Button&, GameObject& o) { o.SetActive(true); }, "covered by /Canvas/Cover"},
        {"scaled to nothing", [](GameObject&, Button& b, GameObject&) { b.transform().SetLocalScale(glm::vec3(0.0f)); },
         "has no size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld fresh;
        AddUiSystems(fresh.engine());
        UiSystem& sys = *fresh.engine().GetSystem<UiSystem>();
        GameObject& canvas = fresh.Create("Canvas");
        canvas.AddComponent<Canvas>();
        int clicks = 0;
        GameObject& bo = fresh.Create("Start", &canvas);
        bo.AddComponent<UiRect>().SetCentered(glm::vec2(0.0f), {500, 500}, {200, 100});
        bo.AddComponent<Image>();
        Button& button = bo.AddComponent<Button>();
        button.onClick.AddListener([&clicks] { ++clicks; });
        GameObject& cover = fresh.Create("Cover", &canvas);
        cover.AddComponent<UiRect>().SetCentered(glm::vec2(0.0f), {520, 500}, {300, 300});
        cover.AddComponent<Image>();
        cover.SetActive(false);

        ASSERT_TRUE(sys.CanPress(bo).ok);
        c.spoil(canvas, button, cover);
        const PressCheck check = sys.Press(bo);
        EXPECT_FALSE(check.ok);
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
        EXPECT_EQ(clicks, 0);

        // Nor does a real tap on the spot reach it.
        Input::Queue(InputEvent::MouseDown({500, 1080 - 500}));
        Input::Queue(InputEvent::MouseUp({500, 1080 - 500}));
        fresh.Step(2);
        EXPECT_EQ(clicks, 0);
    }
}

TEST_F(UiPressTest, TheTopmostOfOverlappingButtonsTakesThePress) {
    // The pop-up canvas comes first in the hierarchy but has the higher order.
    GameObject& high = MakeCanvas("High", 5);
    GameObject& low = MakeCanvas("Low", 0);
    int under = 0, over = 0, onTop = 0;
    // Within one canvas the later sibling lies on top...
    Button& first = MakeButton(low, "First", {500, 500}, &under);
    Button& second = MakeButton(low, "Second", {550, 500}, &over);
    // ...and a canvas with a higher order lies over a lower one whatever the hierarchy says.
    MakeButton(high, "Popup", {1400, 500}, &onTop);
    Button& hidden = MakeButton(low, "UnderPopup", {1400, 500}, &under);

    EXPECT_FALSE(ui->Press(first.gameObject()).ok);  // its centre is under Second
    EXPECT_TRUE(ui->Press(second.gameObject()).ok);
    EXPECT_EQ(ui->CanPress(hidden.gameObject()).reason, "covered by /High/Popup");

    // Taps through the input stream: press and release within one frame, at the overlap.
    Input::Queue(InputEvent::MouseDown(Screen({520, 500})));
    Input::Queue(InputEvent::MouseUp(Screen({520, 500})));
    Input::Queue(InputEvent::TouchBegan(3, Screen({1400, 500})));
    Input::Queue(InputEvent::TouchEnded(3, Screen({1400, 500})));
    world.Step(2);
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 2);
    EXPECT_EQ(onTop, 1);
}

TEST_F(UiPressTest, AClickNeedsTheReleaseOverTheSameButton) {
    GameObject& canvas = MakeCanvas("Canvas");
    int a = 0, b = 0;
    MakeButton(canvas, "A", {300, 300}, &a);
    Button& bb = MakeButton(canvas, "B", {900, 300}, &b);

    // Pressed on A, slid over to B and let go there: neither clicks.
    Input::Queue(InputEvent::MouseDown(Screen({300, 300})));
    world.Step();
    Input::Queue(InputEvent::MouseMove(Screen({900, 300})));
    Input::Queue(InputEvent::MouseUp(Screen({900, 300})));
    world.Step();
    EXPECT_EQ(a + b, 0);

    // Made non-interactable between press and release: no click either.
    Input::Queue(InputEvent::MouseDown(Screen({900, 300})));
    world.Step();
    bb.interactable = false;
    Input::Queue(InputEvent::MouseUp(Screen({900, 300})));
    world.Step();
    EXPECT_EQ(b, 0);
}

TEST_F(UiPressTest, ListenersOfDestroyedOwnersAreNotCalledAndThrowersDoNotStopTheOthers) {
    GameObject& canvas = MakeCanvas("Canvas");
    int clicks = 0;
    Button& button = MakeButton(canvas, "Go", {500, 500}, &clicks);
    GameObject& owner = world.Create("Owner");
    int ownerCalls = 0;
    button.onClick.AddListener(owner, [&ownerCalls] { ++ownerCalls; });
    button.onClick.AddListener([] { throw std::runtime_error("listener failed"); });
    int last = 0;
    button.onClick.AddListener([&last] { ++last; });

    EXPECT_TRUE(ui->Press(button.gameObject()).ok);
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_TRUE(world.ErrorLogged("listener failed"));
    EXPECT_EQ(last, 1);

    Destroy(owner);
    world.Step();
    EXPECT_TRUE(ui->Press(button.gameObject()).ok);
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(last, 2);
}

TEST_F(UiPressTest, AButtonDestroyedByItsOwnClickIsSafe) {
    GameObject& canvas = MakeCanvas("Canvas");
    int clicks = 0;
    Button& button = MakeButton(canvas, "Close", {500, 500}, &clicks);
    GameObject* go = &button.gameObject();
    button.onClick.AddListener([go] { DestroyImmediate(*go); });
    int after = 0;
    button.onClick.AddListener([&after] { ++after; });
    EXPECT_TRUE(ui->Press(*go).ok);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(world.Find("/Canvas/Close"));
    // The list outlived its button for the rest of the raise.
    EXPECT_EQ(after, 1);
}
