// The automatic playthrough: its request words and table lines, its taps on small UI scenes, its steering on a
// small navmesh, its way through the game's own screens, and the program itself playing end to end.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/AutoplayPlan.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/kits/Joystick.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "front_end/LoadingOnMainMenu.h"
#include "front_end/LogoPresetation.h"
#include "front_end/VideoLogo.h"
#include "game_flow/GameRegistration.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleCamera.h"

// Exercises automatic play at three depths: pure functions checked against tables, small
// in-process worlds advanced one frame at a time with world.Step(), and the built program run as a
// child process. In the world tests an AutoplayHands looks up and taps buttons, and an
// AutoplayContext built on the same hands adds object lookups and steering; a tap shows its effect
// only in the frames stepped after it. The program tests give each run a temporary home that holds
// its captured output and its data directory, then judge it by its exit status and the table on
// its stdout. The environ declaration gives RunSchoolday the environment it copies for that child.
extern char** environ;

using namespace engine;
using testing_support::TestWorld;

namespace {

TEST(AutoplayRequest, ReadsAllFrontendNumbersAndListsAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool ok;
        bool frontEnd;
        std::vector<int> levels;
        std::vector<std::string> variants;  // empty: every level by its primary plan
    };
    const Case cases[] = {
        {"all", true, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"frontend", true, true, {}},
        {"3", true, false, {3}},
        {"10", true, false, {10}},
        {"1,4,7", true, false, {1, 4, 7}},
        {"2,2", true, false, {2, 2}},
        {"3b", true, false, {3}, {"b"}},
        {"1b,3c,9b", true, false, {1, 3, 9}, {"b", "c", "b"}},
        {"3,3b,3c", true, false, {3, 3, 3}, {"", "b", "c"}},
        {"", false, false, {}},
        {"0", false, false, {}},
        {"11", false, false, {}},
        {"1,,2", false, false, {}},
        {"1,", false, false, {}},
        {"one", false, false, {}},
        {"3x", false, false, {}},
        {"all,1", false, false, {}},
        {"2b", false, false, {}},   // level two has no alternative plan
        {"3B", false, false, {}},   // plan letters are lower case
        {"3bc", false, false, {}},
        {"b3", false, false, {}},
        {"0b", false, false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const app::AutoplayRequest r = app::ParseAutoplayRequest(c.text, error);
        EXPECT_EQ(error.empty(), c.ok) << "'" << c.text << "': " << error;
        if (!c.ok) {
            EXPECT_NE(error.find("--autoplay needs 'all' or a level number"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(r.frontEnd, c.frontEnd) << c.text;
        EXPECT_EQ(r.levels, c.levels) << c.text;
        const std::vector<std::string> variants =
            c.variants.empty() ? std::vector<std::string>(c.levels.size()) : c.variants;
        EXPECT_EQ(r.variants, variants) << c.text;
    }
}

TEST(AutoplayRequest, EveryAlternativePlanIsNamedInTheMistakesTextAndHasSteps) {
    std::string error;
    app::ParseAutoplayRequest("2b", error);
    ASSERT_FALSE(app::AlternativePlanNames().empty());
    for (const std::string& name : app::AlternativePlanNames()) {
        EXPECT_NE(error.find(name), std::string::npos) << name << " is missing from: " << error;
        const int level = std::stoi(name);
        const std::string variant = name.substr(name.find_first_not_of("0123456789"));
        ASSERT_TRUE(app::HasLevelPlan(level, variant)) << name;
        const app::AutoplayPlan plan = app::LevelPlan(level, variant);
        EXPECT_EQ(plan.name, "level " + name);
        // A plan that wins leaves through the success pop-up's Next to the level selection, as the primary
        // plan does; one that only reaches its hook never looks for Next.
        if (plan.winsLevel) {
            EXPECT_EQ(plan.steps.back().what, app::LevelPlan(level).steps.back().what) << name;
        } else {
            for (const app::AutoplayStep& step : plan.steps)
                EXPECT_EQ(step.what.find("Next"), std::string::npos) << name << ": " << step.what;
        }
    }
}

// A level is chosen on the level selection, and its button is open only once the level before it is won: a
// list is played from a store prepared beforehand exactly for the levels its own earlier wins leave locked.
TEST(AutoplayRequest, AStoreIsPreparedOnlyForTheLevelsTheListLeavesLocked) {
    struct Case {
        std::string text;
        int savedQuest;
        std::optional<int> prepared;  // the "SavedQuest" written before the game starts
        std::vector<bool> fromPreparedStore;
    };
    const Case cases[] = {
        {"all", 0, {}, std::vector<bool>(10, false)},
        {"1,2,3", 0, {}, {false, false, false}},  // each win opens the next
        {"2", 1, {}, {false}},                    // the player's own progress opens it
        {"3", 6, {}, {false}},
        {"2", 0, 1, {true}},
        {"10", 0, 9, {true}},
        {"2,3", 0, 1, {true, false}},
        {"1,2,5", 0, 4, {false, false, true}},
        {"1b,3b,3c,9b", 0, 8, {false, true, false, true}},
        {"3c,4", 0, 3, {true, true}},  // the hook's plan does not win its level
        {"3c,3b", 0, 2, {true, false}},
        {"1", -4, 0, {true}},  // a damaged count locks even the first level
        {"frontend", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " from SavedQuest " + std::to_string(c.savedQuest));
        std::string error;
        const app::AutoplayRequest request = app::ParseAutoplayRequest(c.text, error);
        ASSERT_EQ(error, "");
        const app::AutoplayPreparation preparation = app::PrepareProgress(request, c.savedQuest);
        EXPECT_EQ(preparation.savedQuest, c.prepared);
        EXPECT_EQ(preparation.fromPreparedStore, c.fromPreparedStore);
    }
}

TEST(AutoplayTable, LinesReadAsTheTableSaysAndALostOneSaysWhy) {
    app::AutoplayResult won{"level 3", true, 84.24, 5052, 1500, 3000, 131.4, {}};
    EXPECT_EQ(app::FormatResultLine(won), "level 3: won sim 84.2 s frames 5052 coins 1500 -> 3000 wall 131 ms");
    app::AutoplayResult lost{"level 4", false, 250.0, 15000, 3000, 3000, 900.0, "level 4 step 5 of 8 \"x\": stuck"};
    EXPECT_EQ(app::FormatResultLine(lost),
              "level 4: lost sim 250.0 s frames 15000 coins 3000 -> 3000 wall 900 ms reason: level 4 step 5 of 8 "
              "\"x\": stuck");
    app::AutoplayResult hook{"level 3c", true, 46.2, 2771, 3000, 3000, 380.0, {}, {}, false};
    EXPECT_EQ(app::FormatResultLine(hook), "level 3c: done sim 46.2 s frames 2771 coins 3000 -> 3000 wall 380 ms");
    app::AutoplayResult prepared = won;
    prepared.fromPreparedStore = true;
    EXPECT_EQ(app::FormatResultLine(prepared),
              "level 3: won sim 84.2 s frames 5052 coins 1500 -> 3000 wall 131 ms (from a prepared store)");
    prepared = lost;
    prepared.fromPreparedStore = true;
    EXPECT_EQ(app::FormatResultLine(prepared),
              "level 4: lost sim 250.0 s frames 15000 coins 3000 -> 3000 wall 900 ms (from a prepared store) reason: "
              "level 4 step 5 of 8 \"x\": stuck");
    EXPECT_EQ(app::FormatTotalLine({won, lost}),
              "total: 1 of 2 won sim 334.2 s frames 20052 coins 1500 -> 3000 wall 1031 ms");
}

// A canvas with a few buttons bound to operations by name, as the scenes bind them.
struct AutoplayUi : ::testing::Test {
    TestWorld world;
    GameObject* canvas = nullptr;

    void SetUp() override {
        canvas = &world.Create("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // The hands search by the operation and the optional argument, not by the object's name, so
    // the tests choose the two separately. Without a parent the button goes under the fixture's
    // canvas, and later siblings lie on top of earlier ones.
    Button& MakeButton(const std::string& name, const std::string& operation, std::optional<int> argument,
                       glm::vec2 at, GameObject* parent = nullptr) {
        GameObject& o = world.Create(name, parent ? parent : canvas);
        o.AddComponent<UiRect>().SetCentered({0.5f, 0.5f}, at, {200, 100});
        o.AddComponent<Image>();
        Button& b = o.AddComponent<Button>();
        BoundCall call;
        // No test creates an object at this path, so a click has no game code to run. The tests
        // read the button's own clickCount() instead.
        call.target = "/Nowhere";
        call.component = "Nothing";
        call.operation = operation;
        if (argument) call.argument = *argument;
        b.onClick.calls.push_back(call);
        return b;
    }
};

TEST_F(AutoplayUi, ATapGoesThroughTheInputStreamAndClicksTheButtonWithTheMatchingArgument) {
    Button& zero = MakeButton("Level1", "setLevel", 0, {-300, 0});
    Button& one = MakeButton("Level2", "setLevel", 1, {300, 0});
    world.Step();
    app::AutoplayHands hands(world.engine());

    // Both buttons run setLevel, so only the argument can tell them apart. An argument that no
    // button carries, such as 5, must find nothing rather than fall back to a button with the same
    // operation.
    const Ref<GameObject> found = hands.FindButton("setLevel", 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Level2");
    EXPECT_FALSE(hands.FindButton("setLevel", 5));
    EXPECT_EQ(hands.FindButton("setLevel")->name, "Level2");  // topmost of the two: the later sibling

    ASSERT_TRUE(hands.Tap(*found));
    EXPECT_EQ(one.clickCount(), 0);  // queued only: nothing happens outside a frame
    // Three frames give the queued tap time to play out. The count must then be exactly one, and
    // the neighbour with the same operation must stay at zero.
    world.Step(3);
    EXPECT_EQ(one.clickCount(), 1);
    EXPECT_EQ(zero.clickCount(), 0);
}

// The hands and the steps keep lists of the scenes' buttons and objects between looks; the lists
// must follow what the game makes, frees, renames and switches off from one frame to the next.
TEST_F(AutoplayUi, KeptListsFollowObjectsMadeFreedRenamedAndSwitchedOff) {
    // Hands and context are made while the scene has neither the button nor the target, so the
    // first lookups have only an empty result to keep. The same two objects serve the whole test,
    // since new ones would start with nothing kept.
    app::AutoplayHands hands(world.engine());
    app::AutoplayContext context(world.engine(), hands);
    world.Step();
    EXPECT_FALSE(hands.AnyActiveButtonRuns("Next", std::nullopt));
    EXPECT_FALSE(context.FindByName("Target"));

    Button& next = MakeButton("NextButton", "Next", {}, {0, 0});
    GameObject& target = world.Create("Target");
    world.Step();
    EXPECT_TRUE(hands.AnyActiveButtonRuns("Next", std::nullopt));
    EXPECT_TRUE(context.FindByName("Target") == &target);

    // Switching off and renaming neither add nor remove an object, so a list refreshed only when
    // the number of objects changes would give stale answers here.
    next.gameObject().SetActive(false);
    target.name = "Elsewhere";
    world.Step();
    EXPECT_FALSE(hands.AnyActiveButtonRuns("Next", std::nullopt));
    EXPECT_FALSE(context.FindByName("Target"));
    EXPECT_TRUE(context.FindByName("Elsewhere") == &target);

    next.gameObject().SetActive(true);
    world.Step();
    EXPECT_TRUE(hands.AnyActiveButtonRuns("Next", std::nullopt));
    // Both objects are destroyed after earlier lookups returned them, so kept entries may still
    // refer to them. After the next frame neither may be found.
    Destroy(next.gameObject());
    Destroy(target);
    world.Step();
    EXPECT_FALSE(hands.AnyActiveButtonRuns("Next", std::nullopt));
    EXPECT_FALSE(context.FindByName("Elsewhere"));
}

TEST_F(AutoplayUi, ButtonsThatAPressWouldNotReachAreNotFoundAndSayWhy) {
    Button& covered = MakeButton("Covered", "startok", {}, {0, 0});
    GameObject& shade = world.Create("Shade", canvas);  // a later sibling on top, catching presses
    // The shade reaches 400 units from the centre each way and so covers the first button
    // entirely. Dull, 100 high and centred at y = -450, spans -500 to -400 and lies just outside
    // it, so its only obstacle is its own interactable flag.
    shade.AddComponent<UiRect>().SetCentered({0.5f, 0.5f}, {0, 0}, {800, 800});
    shade.AddComponent<Image>().raycastTarget = true;
    Button& hidden = MakeButton("Hidden", "Next", {}, {0, 300});
    hidden.gameObject().SetActive(false);
    Button& dull = MakeButton("Dull", "Home", {}, {0, -450});
    dull.interactable = false;
    world.Step();
    app::AutoplayHands hands(world.engine());

    EXPECT_FALSE(hands.FindButton("startok"));
    EXPECT_NE(hands.WhyNotPressable("startok").find("covered by /Canvas/Shade"), std::string::npos)
        << hands.WhyNotPressable("startok");
    EXPECT_FALSE(hands.FindButton("Next"));
    // An inactive button is reported as absent, not as covered, although this one also lies within
    // the shade's area.
    EXPECT_NE(hands.WhyNotPressable("Next").find("no button"), std::string::npos);
    EXPECT_FALSE(hands.FindButton("Home"));
    EXPECT_NE(hands.WhyNotPressable("Home").find("not interactable"), std::string::npos);

    shade.SetActive(false);
    world.Step();
    EXPECT_TRUE(hands.FindButton("startok"));
    // Looking for a button or asking why it cannot be pressed must not press it.
    EXPECT_EQ(covered.clickCount(), 0);
}

// The looks keep what they gathered from the scenes while nothing in them changes: a button made, a tag
// moved or a button removed afterwards must still be seen at the next look.
TEST_F(AutoplayUi, WhatTheLooksKeepFollowsObjectsMadeRetaggedOrRemoved) {
    world.Step();
    app::AutoplayHands hands(world.engine());
    app::AutoplayContext context(world.engine(), hands);
    // Made after the hands and the context, and looked up with no frame stepped in between, so a
    // lookup must see changes made within the current frame too.
    GameObject& first = world.Create("First");
    first.SetTag("Player");
    EXPECT_FALSE(hands.FindButton("Next"));
    EXPECT_TRUE(context.Player() == &first);

    Button& next = MakeButton("Next", "Next", {}, {0, 0});
    GameObject& second = world.Create("Second");
    // The tag moves to an object of another name, which shows that Player() goes by the tag. The
    // old holder loses it first, so two objects never carry it at once.
    first.SetTag("Untagged");
    second.SetTag("Player");
    world.Step();
    EXPECT_TRUE(hands.FindButton("Next") == &next.gameObject());
    EXPECT_TRUE(context.Player() == &second);

    // Immediate destruction frees the button that the hands returned a moment ago, so a raw
    // pointer kept from that look would dangle.
    DestroyImmediate(next.gameObject());
    world.Step();
    EXPECT_FALSE(hands.FindButton("Next"));
    EXPECT_NE(hands.WhyNotPressable("Next").find("no button"), std::string::npos);
}

TEST_F(AutoplayUi, APressStepWaitsForItsButtonAndTapsItOnce) {
    Button& ok = MakeButton("Ok", "startok", {}, {0, 0});
    ok.gameObject().SetActive(false);
    world.Step();
    app::AutoplayHands hands(world.engine());
    app::AutoplayContext context(world.engine(), hands);
    const app::AutoplayStep step = app::Press("press OK", "startok");

    // Stands in for the loop that drives a step: tick, count the frame, then advance the world so
    // that queued input takes effect. It stops as soon as the step leaves Running and returns the
    // last state. Step and context are shared by both calls, so the second carries on where the
    // first stopped.
    auto tickFrames = [&](int frames) {
        app::StepState state = app::StepState::Running;
        for (int i = 0; i < frames && state == app::StepState::Running; ++i) {
            state = step.tick(context);
            ++context.stepFrames;
            world.Step();
        }
        return state;
    };
    // Thirty frames without a pressable button must leave the step waiting, not failed, and the
    // note must tell what it is waiting for.
    EXPECT_EQ(tickFrames(30), app::StepState::Running);
    EXPECT_NE(context.note().find("no button"), std::string::npos) << context.note();
    ok.gameObject().SetActive(true);
    // The step ends within thirty more frames of the button appearing. The single click shows that
    // the ticks made before it was done did not tap again.
    EXPECT_EQ(tickFrames(30), app::StepState::Done);
    EXPECT_EQ(ok.clickCount(), 1);
}

// A 30 x 30 floor with a wall across the middle; the player walks by the real joystick kit, pushed through the
// gamepad's stick.
struct AutoplaySteering : ::testing::Test {
    TestWorld world;
    GameObject* player = nullptr;

    void SetUp() override {
        GameObject& floor = world.Create("Floor");
        auto& f = floor.AddComponent<NavMeshSource>();
        f.shape = NavMeshSourceShape::Plane;
        f.size = {30, 0, 30};
        GameObject& wall = world.Create("Wall");
        wall.transform().SetPosition({0, 1, 0});
        auto& w = wall.AddComponent<NavMeshSource>();
        // Centred on the origin, the wall spans x from -0.5 to 0.5 and z from -8 to 8. The floor
        // reaches 15 m each way, which leaves a 7 m gap at either end for a path round it.
        w.size = {1, 2, 16};
        w.walkable = false;

        player = &world.Create("Player");
        player->SetTag("Player");
        GameObject& canvas = world.Create("Hud");
        canvas.AddComponent<Canvas>();
        GameObject& stick = world.Create("New_joystick", &canvas);
        stick.AddComponent<UiRect>().SetCentered({0.1f, 0.1f}, {0, 0}, {200, 200});
        auto& joystick = stick.AddComponent<Joystick>();
        // Both axes act on the player's own transform, so one stick turns and moves the same
        // object.
        joystick.xAxisTransform = Ref<Transform>(player->transform());
        joystick.yAxisTransform = Ref<Transform>(player->transform());
        world.Step();
    }

    // Steers until within reach of the goal; the seconds it took, or a negative number when it never got there.
    // `walked` adds up the ground distance the player covered on the way; `inWall` counts the frames she
    // stood inside the wall's footprint.
    double WalkTo(const glm::vec3& goal, double limit) {
        app::AutoplayHands hands(world.engine());
        app::AutoplayContext context(world.engine(), hands);
        walked = 0.0;
        inWall = 0;
        for (double t = 0.0; t < limit; t += world.engine().frameStep) {
            if (context.SteerTo(goal) < 0.5f) return t;
            const glm::vec3 before = player->transform().position();
            world.Step();
            const glm::vec3 after = player->transform().position();
            walked += app::GroundDistance(before, after);
            if (std::abs(after.x) < 0.5f && std::abs(after.z) < 8.0f) ++inWall;
        }
        return -1.0;
    }
    double walked = 0.0;
    int inWall = 0;
};

TEST_F(AutoplaySteering, TheStickTurnsTowardsGoalsOnEitherSideAndBehind) {
    struct Case {
        glm::vec3 goal;
        const char* where;
    };
    const Case cases[] = {
        {{-5, 0, -10}, "behind, to the left"}, {{-10, 0, 3}, "left"}, {{-4, 0, 12}, "ahead"}, {{-12, 0, -12}, "corner"}};
    for (const Case& c : cases) {
        // The cases share one player, so position and facing are set back before each; otherwise a
        // case would start where the last one ended.
        player->transform().SetPosition({-8, 0, 0});
        player->transform().SetRotation(glm::quat(1, 0, 0, 0));  // facing +z
        const float error = app::HeadingError(player->transform(), c.goal);
        const glm::vec2 push = app::SteerTowards(player->transform(), c.goal);
        // The stick must push to the same side as the heading error, or the player would turn away
        // from the goal. Only the signs are compared, and the walk below then shows that the push
        // is strong enough.
        EXPECT_EQ(push.x > 0.0f, error > 0.0f) << c.where;
        const double took = WalkTo(c.goal, 20.0);
        EXPECT_GE(took, 0.0) << c.where << ": ended at " << player->transform().position().x << ", "
                             << player->transform().position().z;
    }
}

TEST_F(AutoplaySteering, APathRoundTheWallGetsToTheOtherSide) {
    player->transform().SetPosition({-6, 0, 0});
    const glm::vec3 goal{6, 0, 0};
    const double took = WalkTo(goal, 40.0);
    ASSERT_GE(took, 0.0) << "ended at " << player->transform().position().x << ", " << player->transform().position().z;
    // Straight through the wall is 12 m; round either end (z = ±8) it is two legs of at least
    // sqrt(6² + 8²) = 10 m, less the half metre short of the goal where she counts as there: she walked
    // round, never through.
    EXPECT_EQ(inWall, 0);
    EXPECT_GE(walked, 19.5);
}

// The point is found by dropping the position onto the nearest segment and going on along the path
// by the lookahead. From (8, 0, 1) the foot is (8, 0, 0); 2 of the 4 m reach the corner and the
// other 2 go up the second leg, giving (10, 0, 2).
TEST(AutoplayPursuit, AimsAlongThePathFromTheNearestSegment) {
    const std::vector<glm::vec3> corners{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    struct Case {
        glm::vec3 from;
        float lookahead;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 4, {4, 0, 0}},       // along the first leg
        {{8, 0, 1}, 4, {10, 0, 2}},      // round the corner
        {{10, 0, 9}, 4, {10, 0, 10}},    // past the end: the end
        {{5, 0, -3}, 0, {5, 0, 0}},      // no lookahead: the foot on the path
    };
    for (const Case& c : cases) {
        const glm::vec3 p = app::PursuitPoint(corners, c.from, c.lookahead);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
    }
    // An empty path has no segment to aim along, so the caller's own position comes back; its
    // height of 2 shows that.
    EXPECT_EQ(app::PursuitPoint({}, {1, 2, 3}, 5).y, 2.0f);
}

// ---- the program ----

namespace fs = std::filesystem;

// The game's own scenes in process, from a launch or from the middle of a level: the playthrough reaches its
// level through the screens, and between two frames it only queues input. Anything that changes between the
// end of one frame and the start of the next is its own doing: a scene switched, the time scale or the saved
// progress written.
struct AutoplayInGame : ::testing::Test {
    static void SetUpTestSuite() {
        static bool added = false;
        if (!added) TestWorld::AddTypes([](TypeRegistry& r) { RegisterGameTypes(r); });
        added = true;
    }
    void TearDown() override { engine::Input::Reset(); }
};

class BetweenFrames : public app::AutoplayFrameWatch {
public:
    // Made when the game is handed to the playthrough: what it changes before its first frame counts too.
    explicit BetweenFrames(Engine& engine) : engine_(engine), after_(Take()) {}
    std::vector<std::string> scenes;   // the active scene, each time it changed in a frame
    std::vector<std::string> changes;  // what changed between frames

    void BeforeFrame() override {
        const State now = Take();
        if (after_ && now != *after_)
            changes.push_back(fmt::format("before frame {}: {} -> {}", engine::Time::frameCount + 1, after_->Text(),
                                          now.Text()));
    }
    void AfterFrame() override {
        after_ = Take();
        if (scenes.empty() || scenes.back() != after_->scene) scenes.push_back(after_->scene);
    }

private:
    struct State {
        std::string scene;
        float timeScale = 0.0f;
        int savedQuest = 0, level = 0;
        bool operator==(const State&) const = default;
        std::string Text() const {
            return fmt::format("scene {} time scale {} SavedQuest {} Level {}", scene, timeScale, savedQuest, level);
        }
    };
    State Take() const {
        const SettingsStore& store = SettingsStore::Current();
        return {engine_.activeScene().name(), engine::Time::timeScale, store.GetInt("SavedQuest"), store.GetInt("Level")};
    }
    Engine& engine_;
    std::optional<State> after_;
};

TEST_F(AutoplayInGame, ALevelIsReachedThroughTheScreensButtonsAndNothingIsWrittenBetweenFrames) {
    struct Case {
        std::string what;
        std::string request;
        int savedQuest;     // the store as the game starts (prepared for level 2 in the first case)
        bool paused;        // the game starts in level one, paused by its pause menu, as a level left unwon
        std::vector<std::string> scenes;
    };
    const Case cases[] = {
        {"level two from a launch, on a store prepared for it", "2", 1, false,
         {"MainMenu", "InAppPurchase", "CrazyLevelScene", "Loading", "MainScene", "CrazyLevelScene"}},
        {"level one from a paused level: the pause menu's Home first", "1", 0, true,
         {"MainScene", "MainMenu", "InAppPurchase", "CrazyLevelScene", "Loading", "MainScene", "CrazyLevelScene"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A launch of the game: the front end's run-wide flags as the process starts.
        VideoLogo::showlogo = true;
        LogoPresetation::firstLaunch = true;
        LoadingOnMainMenu::firsttime = true;
        TestWorld world;
        SettingsStore::Current().SetInt("SavedQuest", c.savedQuest);
        ASSERT_TRUE(RegisterContentScenes(world.engine().scenes(), SCHOOLDAY_CONTENT_DIR, TestWorld::Registry()).ok());
        if (c.paused) {
            ASSERT_TRUE(world.engine().scenes().LoadSceneNow("MainScene"));
            world.Step(30);
            std::string why;
            ASSERT_TRUE(world.Press("/Hud/PauseButton", &why)) << why;
            world.Step(3);
            ASSERT_EQ(engine::Time::timeScale, 0.0f);  // only a button of the game may start it again
        } else {
            ASSERT_TRUE(world.engine().scenes().LoadSceneNow(0));
        }
        std::string error;
        app::AutoplayRequest request = app::ParseAutoplayRequest(c.request, error);
        request.fromPreparedStore = {c.savedQuest > 0};
        BetweenFrames watch(world.engine());
        std::ostringstream out;
        EXPECT_EQ(app::RunAutoplay(world.engine(), request, out, &watch), 0) << out.str();
        EXPECT_TRUE(out.str().starts_with("level " + c.request + ": won ")) << out.str();
        EXPECT_EQ(watch.scenes, c.scenes);
        EXPECT_EQ(watch.changes, std::vector<std::string>{});
        EXPECT_EQ(SettingsStore::Current().GetInt("SavedQuest"), std::stoi(c.request));  // the win's own write
    }
}

// The follow camera along every level's playthrough: once it has settled behind whom it follows, the girl's
// head is always in view, with no wall between them and the camera not in or against one, and the camera
// is never over the ceiling of her storey. A wall is anything solid one cannot see through: a box at least
// 2 m tall and 1 m wide, whatever its layer, so that a wall left off the camera's line-of-sight layer is
// caught too.
class FollowCameraWatch : public app::AutoplayFrameWatch {
public:
    explicit FollowCameraWatch(Engine& engine) : engine_(engine) {}
    int checked = 0, violations = 0;
    std::vector<std::string> examples;  // the first two for each wall
    std::map<std::string, int> byWall;

    void AfterFrame() override {
        if (engine_.activeScene().name() != "MainScene") {
            settledAt_ = -1;
            inLevel_ = false;
            return;
        }
        if (!inLevel_) ++level_;
        inLevel_ = true;
        GameObject* cameraObject = engine_.activeScene().Find("/LevelManager/PlayerCamera").TryGet();
        CameraRelated::VehicleCamera* camera =
            cameraObject ? cameraObject->GetComponent<CameraRelated::VehicleCamera>().TryGet() : nullptr;
        Transform* followed = camera ? camera->target.TryGet() : nullptr;
        if (!camera || !camera->isActiveAndEnabled() || camera->SwitchState() != 0 || !followed) {
            settledAt_ = -1;
            return;
        }
        // The play framing comes two seconds into a level, and a new target is met at once.
        if (settledAt_ < 0 || followed != lastFollowed_) settledAt_ = engine::Time::frameCount + 180;
        lastFollowed_ = followed;
        if (engine::Time::frameCount < settledAt_ || engine::Time::frameCount % 5 != 0) return;
        ++checked;
        const glm::vec3 eye = cameraObject->transform().position();
        const glm::vec3 head = followed->position() + glm::vec3(0.0f, 1.5f, 0.0f);
        const glm::vec3 toEye = eye - head;
        const float length = glm::length(toEye) + kTouching;
        if (length <= kTouching) return;
        const glm::vec3 dir = toEye / glm::length(toEye);
        // From the head outwards: a wall the camera sits in is entered before the camera is reached.
        float travelled = 0.0f;
        for (int pass = 0; pass < 16 && travelled < length; ++pass) {
            engine::RaycastHit hit;
            if (!engine::Physics::Raycast(head + dir * travelled, dir, hit, length - travelled,
                                          engine::Physics::AllLayers))
                return;
            Collider* collider = hit.collider.TryGet();
            if (collider && (IsWall(*collider, *followed) || IsCeiling(*collider, hit, *followed))) {
                ++violations;
                const std::string wall = collider->gameObject().Path();
                if (++byWall[wall] <= 2)
                    examples.push_back(fmt::format("frame {} level {}: camera ({:.2f}, {:.2f}, {:.2f}) {:.2f} m from "
                                                   "the head, {} at {:.2f} m (layer {})",
                                                   engine::Time::frameCount, level_,
                                                   eye.x, eye.y, eye.z, glm::length(toEye),
                                                   wall, travelled + hit.distance,
                                                   collider->gameObject().layer()));
                return;
            }
            travelled += hit.distance + 0.01f;
        }
    }

private:
    // Looked for a little beyond the camera too: a camera flush with a wall has its near clip plane in it.
    static constexpr float kTouching = 0.05f;

    static bool IsWall(const Collider& collider, const Transform& followed) {
        if (collider.transform().IsChildOf(followed)) return false;  // the car or bike she rides
        const auto* box = dynamic_cast<const BoxCollider*>(&collider);
        if (!box) return false;
        const glm::vec3 size = glm::abs(box->size * collider.transform().lossyScale());
        return collider.gameObject().layer() == 11 || (size.y >= 2.0f && std::max(size.x, size.z) >= 1.0f);
    }

    // A floor above her seen from below (a slab at least 1 m each way): the camera is in the storey above.
    static bool IsCeiling(const Collider& collider, const engine::RaycastHit& hit, const Transform& followed) {
        if (collider.transform().IsChildOf(followed) || hit.normal.y > -0.5f) return false;
        const auto* box = dynamic_cast<const BoxCollider*>(&collider);
        if (!box) return false;
        const glm::vec3 size = glm::abs(box->size * collider.transform().lossyScale());
        return size.y <= 0.3f && std::min(size.x, size.z) >= 1.0f;
    }

    Engine& engine_;
    long long settledAt_ = -1;
    Transform* lastFollowed_ = nullptr;
    bool inLevel_ = false;
    int level_ = 0;  // levels played, counted as the play scene comes up
};

TEST_F(AutoplayInGame, TheFollowCameraKeepsTheGirlInViewAlongEveryLevel) {
    VideoLogo::showlogo = true;
    LogoPresetation::firstLaunch = true;
    LoadingOnMainMenu::firsttime = true;
    TestWorld world;
    ASSERT_TRUE(RegisterContentScenes(world.engine().scenes(), SCHOOLDAY_CONTENT_DIR, TestWorld::Registry()).ok());
    ASSERT_TRUE(world.engine().scenes().LoadSceneNow(0));
    std::string error;
    const app::AutoplayRequest request = app::ParseAutoplayRequest("all", error);
    FollowCameraWatch watch(world.engine());
    std::ostringstream out;
    EXPECT_EQ(app::RunAutoplay(world.engine(), request, out, &watch), 0) << out.str();
    EXPECT_GT(watch.checked, 1000) << "the camera was hardly ever following";
    std::string examples;
    for (const std::string& e : watch.examples) examples += e + "\n";
    for (const auto& [wall, frames] : watch.byWall) examples += fmt::format("{}: {} frames\n", wall, frames);
    EXPECT_EQ(watch.violations, 0) << "of " << watch.checked << " frames checked:\n" << examples;
    std::cout << "follow camera: " << watch.violations << " of " << watch.checked << " frames checked had a wall in the way\n";
}

struct ProgramRun {
    // Stays -1 when the program could not be started or was ended by a signal, so neither can pass
    // for an exit with status 0.
    int status = -1;
    std::string out, err;
};

ProgramRun RunSchoolday(const std::vector<std::string>& args, const fs::path& home) {
    const fs::path out = home / "out", err = home / "err";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("XDG_DATA_HOME=") || entry.starts_with("XDG_STATE_HOME=") ||
            entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY="))
            continue;
        env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + (home / "xdg").string());
    env.push_back("XDG_STATE_HOME=" + (home / "state").string());  // the run's log and any crash report
    std::vector<std::string> argv{SCHOOLDAY_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    run.out = read(out);
    run.err = read(err);
    return run;
}

struct AutoplayProgram : ::testing::Test {
    fs::path home;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "schoolday-autoplay-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string itself, so home may be taken from pattern
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(home, ignored);
    }
};

// Anchored at the start only and used with regex_search, so a lost line with its reason at the end
// still matches. A test can then report the loss itself instead of a malformed line.
const std::regex kLine(R"(^(frontend|level \d+): (won|lost) sim \d+\.\d s frames \d+ coins -?\d+ -> -?\d+ wall \d+ ms)");

TEST_F(AutoplayProgram, AFirstLaunchIsPlayedToLevelTwoUnlockedWithoutTouchingThePlayersProgress) {
    const ProgramRun run = RunSchoolday({"--headless", "--autoplay", "frontend"}, home);
    std::istringstream lines(run.out);
    std::string first, total;
    std::getline(lines, first);
    std::getline(lines, total);
    ASSERT_TRUE(std::regex_search(first, kLine)) << run.out << run.err;
    EXPECT_TRUE(first.starts_with("frontend: ")) << first;
    EXPECT_NE(first.find("coins 0 -> "), std::string::npos) << first;  // a fresh store: no coins yet
    EXPECT_TRUE(total.starts_with("total: ")) << total;
    EXPECT_TRUE(first.starts_with("frontend: won ")) << first;
    EXPECT_TRUE(total.starts_with("total: 1 of 1 won ")) << total;
    EXPECT_EQ(run.status, 0) << run.err;
    // Level one through Next: 500 at the success pop-up, 500 in Next, 500 for the completion; nothing bought.
    EXPECT_NE(first.find("coins 0 -> 1500"), std::string::npos) << first;
    // The run kept its settings in a scratch folder of its own, not in the player's data directory.
    EXPECT_FALSE(fs::exists(home / "xdg" / "schoolday")) << "the player's data directory was touched";
}

// The whole game in one run: every level from its button to Next, each earning the 1500 coins of a level
// finished through Next, so the table's coins climb 1500 a line from a fresh store. Minutes long: it has a
// CTest entry of its own (label "slow") with a long timeout.
TEST_F(AutoplayProgram, WholeGameAllTenLevelsAreWonInOneRunAndEarnTheirCoins) {
    const ProgramRun run = RunSchoolday({"--headless", "--autoplay", "all"}, home);
    std::istringstream lines(run.out);
    std::vector<std::string> table;
    for (std::string line; std::getline(lines, line);) table.push_back(line);
    // Ten level lines and the total. This must be an ASSERT, because the code below indexes the
    // table up to entry 10.
    ASSERT_EQ(table.size(), 11u) << run.out << run.err;
    for (int level = 1; level <= 10; ++level) {
        const std::string& line = table[static_cast<std::size_t>(level - 1)];
        SCOPED_TRACE(line);
        ASSERT_TRUE(std::regex_search(line, kLine));
        EXPECT_TRUE(line.starts_with("level " + std::to_string(level) + ": won ")) << "not won";
        // Each line must start with the coins the one before ended with: level 3 expects "coins
        // 3000 -> 4500". A level that earned too little or a purchase in between would break the
        // chain.
        const std::string coins = "coins " + std::to_string(1500 * (level - 1)) + " -> " + std::to_string(1500 * level);
        EXPECT_NE(line.find(coins), std::string::npos) << "expected " << coins;
    }
    EXPECT_TRUE(table[10].starts_with("total: 10 of 10 won ")) << table[10];
    EXPECT_NE(table[10].find("coins 0 -> 15000"), std::string::npos) << table[10];
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(home / "xdg" / "schoolday")) << "the player's data directory was touched";
}

// The story's other ways, each played by input alone: level one's trolley and tour before the way to school,
// level three's bedtime chain, its school door and the car to the picnic (a hook only: no win, no coins), and
// level nine's bottle put away. The plans' own last steps check what the hooks left in the world.
TEST_F(AutoplayProgram, TheAlternativePlansReachTheirHooksAndWinWhereTheStoryLetsThem) {
    const ProgramRun run = RunSchoolday({"--headless", "--autoplay", "1b,3b,3c,9b"}, home);
    std::istringstream lines(run.out);
    std::vector<std::string> table;
    for (std::string line; std::getline(lines, line);) table.push_back(line);
    ASSERT_EQ(table.size(), 5u) << run.out << run.err;
    const std::regex line(R"(^level (\d+[a-z]): (won|done|lost) sim \d+\.\d s frames \d+ coins (\d+) -> (\d+) wall)");
    const struct {
        const char* name;
        const char* outcome;
        int coins;
    } expected[] = {{"1b", "won", 1500}, {"3b", "won", 1500}, {"3c", "done", 0}, {"9b", "won", 1500}};
    int coins = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(table[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(table[i], m, line));
        EXPECT_EQ(m[1].str(), expected[i].name);
        EXPECT_EQ(m[2].str(), expected[i].outcome);
        EXPECT_EQ(std::stoi(m[3].str()), coins);
        coins += expected[i].coins;
        EXPECT_EQ(std::stoi(m[4].str()), coins);
    }
    EXPECT_TRUE(table[4].starts_with("total: 4 of 4 won ")) << table[4];
    EXPECT_EQ(run.status, 0) << run.err;
}

// A --data-dir is the player's: the run plays on a copy of its settings (raised to the level asked for when
// the player has not opened it), reads the player's coins and progress from it, and leaves every file there
// as it was, pictures included (level three's selfies).
TEST_F(AutoplayProgram, APlayersDataDirIsReadAndNeverWritten) {
    const fs::path player = home / "player";
    {
        std::unique_ptr<SettingsStore> store = SettingsStore::OpenFile(player / SettingsStore::kFileName);
        store->SetInt("SavedQuest", 1);
        store->SetInt("Level", 1);
        store->SetInt("TotalScore", 700);
        store->SetInt("PrivacyPolicy", 1);
        store->SetInt("NameAdded", 1);
        store->SetString("PlayerName", "Ann");
    }
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(player)) {
            std::ifstream in(e.path(), std::ios::binary);
            files[fs::relative(e.path(), player).string()] =
                e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                                    : std::string("(folder)");
        }
        return files;
    };
    const std::map<std::string, std::string> before = snapshot();
    ASSERT_TRUE(before.count(SettingsStore::kFileName));
    const struct {
        const char* level;
        const char* line;  // how the line starts and what it holds after "ms"
        bool prepared;
    } cases[] = {{"2", "level 2: won ", false}, {"3", "level 3: won ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--autoplay ") + c.level);
        const ProgramRun run = RunSchoolday({"--headless", "--autoplay", c.level, "--data-dir", player.string()}, home);
        std::istringstream lines(run.out);
        std::string first;
        std::getline(lines, first);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(first.starts_with(c.line)) << first;
        EXPECT_NE(first.find("coins 700 -> 2200 "), std::string::npos) << first;  // the player's coins, read
        EXPECT_EQ(first.ends_with(" ms (from a prepared store)"), c.prepared) << first;
        EXPECT_TRUE(snapshot() == before) << "the player's data directory changed";
    }
}

TEST_F(AutoplayProgram, ABadLevelListIsAMistakeOfTheCommandLine) {
    // Level 1 is valid and 12 is not, so this also shows that the list is refused before its good
    // part is played: stdout stays empty, without even a total line.
    const ProgramRun run = RunSchoolday({"--headless", "--autoplay", "1,12"}, home);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--autoplay needs 'all' or a level number"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
