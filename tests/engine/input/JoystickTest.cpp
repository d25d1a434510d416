#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/kits/Joystick.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRegistration.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Heard {
    std::vector<JoystickMove> moves;
    std::vector<std::string> releases;
};

// Listens the way a character's locomotion component does: subscribed exactly while enabled.
class StickListener : public Behaviour {
public:
    explicit StickListener(Heard* heard) : heard_(heard) {}
    void OnEnable() override {
        move_ = Joystick::On_JoystickMove.Subscribe(*this, [this](const JoystickMove& m) { heard_->moves.push_back(m); });
        end_ = Joystick::On_JoystickMoveEnd.Subscribe(
            *this, [this](const JoystickMove& m) { heard_->releases.push_back(m.joystickName); });
    }
    void OnDisable() override {
        move_.Reset();
        end_.Reset();
    }

private:
    Heard* heard_;
    Subscription move_, end_;
};

struct JoystickTest : ::testing::Test {
    Heard heard;  // outlives the world: the joystick lets go (and is heard) while the world unloads
    TestWorld world;
    GameObject* tina = nullptr;
    Joystick* stick = nullptr;

    void SetUp() override {
        AddUiSystems(world.engine());
        tina = &world.Create("Tina");
        stick = &world.Create("New_joystick").AddComponent<Joystick>();
        stick->speed = {90.0f, 2.0f};
        stick->xAxisTransform = &tina->transform();
        stick->yAxisTransform = &tina->transform();
        world.Create("Listener").AddComponent<StickListener>(&heard);
    }

    float Heading() const {
        const glm::vec3 f = tina->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

}  // namespace

TEST_F(JoystickTest, TurnsAndMovesTheCharacterByTheSetSpeeds) {
    stick->Hold({1.0f, 0.0f});
    world.Advance(1.0);
    EXPECT_NEAR(Heading(), 90.0f, 0.01f);  // turned right, about the vertical axis only
    EXPECT_NEAR(tina->transform().up().y, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(tina->transform().position()), 0.0f, 1e-5f);

    // Half the stick forward: half the forward speed, along the new heading.
    stick->Hold({0.0f, 0.5f});
    world.Advance(2.0);
    EXPECT_NEAR(tina->transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(tina->transform().position().z, 0.0f, 1e-3f);
    EXPECT_NEAR(Heading(), 90.0f, 0.01f);

    // Backwards and left together.
    stick->Hold({-0.5f, -0.5f});
    world.Advance(1.0);
    EXPECT_NEAR(Heading(), 45.0f, 0.05f);
    EXPECT_LT(tina->transform().position().x, 2.0f);

    // Under time scale 0 nothing moves.
    Time::timeScale = 0.0f;
    const glm::vec3 before = tina->transform().position();
    world.Step(10);
    EXPECT_EQ(tina->transform().position(), before);
}

TEST_F(JoystickTest, RaisesMovedWhileHeldAndReleasedOnceWithItsName) {
    stick->Hold({0.3f, 0.8f});
    world.Step(3);
    ASSERT_EQ(heard.moves.size(), 3u);
    for (const JoystickMove& m : heard.moves) {
        EXPECT_EQ(m.joystickName, "New_joystick");
        EXPECT_FLOAT_EQ(m.joystickAxis.x, 0.3f);
        EXPECT_FLOAT_EQ(m.joystickAxis.y, 0.8f);
    }
    EXPECT_TRUE(heard.releases.empty());
    stick->ReleaseHold();
    world.Step(3);
    EXPECT_EQ(heard.releases, std::vector<std::string>{"New_joystick"});
    EXPECT_EQ(heard.moves.size(), 3u);

    // Another joystick's events carry its own name, for listeners to tell apart.
    Joystick& other = world.Create("CarStick").AddComponent<Joystick>();
    other.Hold({1.0f, 0.0f});
    world.Step();
    ASSERT_EQ(heard.moves.size(), 4u);
    EXPECT_EQ(heard.moves.back().joystickName, "CarStick");
}

TEST_F(JoystickTest, ADisabledJoystickIsStillAndSwitchingItOffMidMoveReleasesIt) {
    stick->Hold({0.0f, 1.0f});
    world.Step(2);
    ASSERT_EQ(heard.moves.size(), 2u);
    stick->SetEnabled(false);
    EXPECT_EQ(heard.releases, std::vector<std::string>{"New_joystick"});
    const glm::vec3 before = tina->transform().position();
    world.Step(5);
    EXPECT_EQ(tina->transform().position(), before);
    EXPECT_EQ(heard.moves.size(), 2u);
    EXPECT_EQ(heard.releases.size(), 1u);

    // The console's hold outlives the switch-off and drives again once it is back.
    stick->SetEnabled(true);
    world.Step();
    EXPECT_EQ(heard.moves.size(), 3u);
    // Hiding the object does the same as disabling.
    stick->gameObject().SetActive(false);
    EXPECT_EQ(heard.releases.size(), 2u);
}

TEST_F(JoystickTest, ADestroyedSubscriberIsNeverCalled) {
    int tokenCalls = 0, forgetfulCalls = 0;
    Heard tidyHeard;
    GameObject& a = world.Create("Tidy");
    GameObject& b = world.Create("Forgetful");
    a.AddComponent<StickListener>(&tidyHeard);
    // A listener that never unsubscribes: only its owner's death stops it.
    Joystick::On_JoystickMove.AddListener(b.transform(), [&forgetfulCalls](const JoystickMove&) { ++forgetfulCalls; });
    Subscription kept = Joystick::On_JoystickMove.Subscribe(a.transform(), [&tokenCalls](const JoystickMove&) {
        ++tokenCalls;
    });
    const std::size_t before = Joystick::On_JoystickMove.Count();

    stick->Hold({0.0f, 1.0f});
    world.Step();
    EXPECT_EQ(tidyHeard.moves.size(), 1u);
    EXPECT_EQ(forgetfulCalls, 1);
    EXPECT_EQ(tokenCalls, 1);

    Destroy(a);
    Destroy(b);
    world.Step();  // destroyed at the end of this frame
    world.Step(3);
    EXPECT_EQ(tidyHeard.moves.size(), 2u);
    EXPECT_EQ(forgetfulCalls, 2);
    EXPECT_EQ(tokenCalls, 2);
    EXPECT_EQ(Joystick::On_JoystickMove.Count(), before - 3);
    EXPECT_EQ(heard.moves.size(), 5u);  // the live listener still hears every frame
}

TEST_F(JoystickTest, KeysGamepadAndADragOnTheStickFeedIt) {
    Input::Queue(InputEvent::KeyDown(Key::W));
    world.Step(30);
    EXPECT_NEAR(tina->transform().position().z, 1.0f, 1e-3f);
    Input::Queue(InputEvent::KeyUp(Key::W));
    world.Step();
    EXPECT_EQ(heard.releases.size(), 1u);

    // A stick resting inside the dead zone does nothing; pushed right it turns.
    Input::Queue(InputEvent::PadAxis(GamepadAxis::LeftX, 0.1f));
    world.Step(5);
    EXPECT_EQ(heard.moves.size(), 30u);
    Input::Queue(InputEvent::PadAxis(GamepadAxis::LeftX, 1.0f));
    world.Advance(1.0);
    EXPECT_NEAR(Heading(), 90.0f, 0.01f);
    Input::Queue(InputEvent::PadAxis(GamepadAxis::LeftX, 0.0f));
    world.Step();

    // The on-screen stick: a 200×200 area centred at (300, 300) on the canvas.
    GameObject& canvas = world.Create("Canvas");
    canvas.AddComponent<Canvas>();
    stick->transform().SetParent(&canvas.transform(), false);
    stick->gameObject().AddComponent<UiRect>().SetCentered({0, 0}, {300, 300}, {200, 200});
    stick->gameObject().AddComponent<Image>();
    const float y = 1080.0f - 300.0f;
    Input::Queue(InputEvent::MouseDown({300, y}));
    Input::Queue(InputEvent::MouseMove({300, y - 100}));  // dragged to the top edge: full forward
    world.Step();
    EXPECT_NEAR(stick->axis().x, 0.0f, 1e-5f);
    EXPECT_NEAR(stick->axis().y, 1.0f, 1e-5f);
    Input::Queue(InputEvent::MouseMove({300 - 500, y}));  // far out to the left: clamped to the rim
    world.Step();
    EXPECT_NEAR(stick->axis().x, -1.0f, 1e-5f);
    const std::size_t releases = heard.releases.size();
    Input::Queue(InputEvent::MouseUp({300 - 500, y}));
    world.Step();
    EXPECT_EQ(stick->axis(), glm::vec2(0.0f));
    EXPECT_EQ(heard.releases.size(), releases + 1);
}

TEST_F(JoystickTest, ACharacterWithACapsuleMoverIsStoppedByWallsAndFrozenWhenItIsOff) {
    PhysicsWorld::Of(world.engine());
    GameObject& floor = world.Create("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {40, 1, 40};
    GameObject& wall = world.Create("Wall");
    wall.transform().SetPosition({0, 1, 3});
    wall.AddComponent<BoxCollider>().size = {10, 2, 1};  // its near face at z = 2.5
    CharacterController& mover = tina->AddComponent<CharacterController>();
    mover.center = {0, 0.9f, 0};
    mover.radius = 0.4f;
    mover.height = 1.8f;
    world.Step();

    stick->Hold({0.0f, 1.0f});
    world.Advance(3.0);  // 6 units of walking, into the wall
    const float z = tina->transform().position().z;
    EXPECT_GT(z, 1.5f);
    EXPECT_LT(z, 2.5f - 0.39f);

    // Seated: the mover is off, and the stick does not move her through anything.
    stick->Hold({0.0f, -1.0f});
    mover.SetEnabled(false);
    world.Advance(1.0);
    EXPECT_NEAR(tina->transform().position().z, z, 1e-5f);
    EXPECT_FALSE(world.ErrorLogged("CharacterController"));
}
