/*
 * Drives a VehicleCamera frame by frame through a TestWorld and compares where it ends up with
 * positions worked out by hand. Each test sets the camera's public fields and the target's
 * transform, steps the world, then reads the camera object's transform, the switch state or the
 * logged errors. The camera applies a framing of its own about two seconds after it starts, so
 * tests that choose their own distance, height and pitch let that pass before setting them. It
 * also meets a new target without smoothing, so a starting heading has to be set after the target
 * has been taken up. The wall, ceiling and viewpoint tests leave the girl where she was created
 * and expect her at the origin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleCamera.h"

using namespace engine;
using CameraRelated::VehicleCamera;
using testing_support::TestWorld;

namespace {

// Absolute tolerance, used for positions and for angles in degrees alike.
constexpr float kTol = 1e-3f;

// Shortest signed turn between two headings, degrees.
float Turn(float from, float to) {
    // Adding 540 keeps the fmod argument positive for headings in 0 to 360, and taking 180 off
    // folds the result into -180 up to but not including 180. From 350 to 10: -340 + 540 = 200,
    // less 180 gives 20. From 10 to 340: 870 leaves 150, less 180 gives -30. Headings exactly
    // opposite give -180.
    return std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTol) << what;
    EXPECT_NEAR(actual.y, expected.y, kTol) << what;
    EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

// The world is declared first because the references below it are made from it during
// construction, in this order. Each test gets a fresh fixture, so no camera state passes from one
// test to the next.
struct VehicleCameraTest : ::testing::Test {
    TestWorld world;
    GameObject& girl = world.Create("Girl");
    GameObject& cameraObject = world.Create("PlayerCamera");
    VehicleCamera& camera = cameraObject.AddComponent<VehicleCamera>();

    // Past the start framing, so that the test's own values hold.
    void PastStartFraming() {
        camera.target = &girl.transform();
        // Just over the two seconds after which the start framing is written. Calling Frame before
        // this would lose its values.
        world.Advance(2.1);
    }
    void Frame(float distance, float height, float angle) {
        camera.distance = distance;
        camera.height = height;
        camera.Angle = angle;
    }
    // The returned transform belongs to an object in the world; tests put its address in
    // cameraSwitchView.
    Transform& View(const std::string& name, glm::vec3 position, glm::vec3 euler) {
        auto& view = world.Create(name);
        view.transform().SetPosition(position);
        view.transform().SetEulerAngles(euler);
        return view.transform();
    }
    GameObject& Wall(int layer, float z) {
        auto& wall = world.Create("Wall");
        wall.SetLayer(layer);
        wall.transform().SetPosition({0.0f, 1.0f, z});
        // The box is 1 deep and centred on z, so the face towards the girl lies at z + 0.5: a wall
        // at -3 starts 2.5 behind her. It is 4 high around y = 1 and so covers -1 to 3.
        wall.AddComponent<BoxCollider>().size = {4.0f, 4.0f, 1.0f};
        return wall;
    }
};

}  // namespace

TEST_F(VehicleCameraTest, StartFramingOverwritesWhatWasSetInTheFirstTwoSecondsAndNothingAfter) {
    camera.target = &girl.transform();
    world.Step();
    Frame(3.0f, 0.5f, 40.0f);  // a set-up's values in the first moments
    // With the single step before it this stays short of two seconds, so the values set by hand
    // are still there. The next 0.2 s crosses the mark.
    world.Advance(1.9);
    EXPECT_FLOAT_EQ(camera.distance, 3.0f);
    world.Advance(0.2);
    EXPECT_FLOAT_EQ(camera.Angle, 10.0f);
    EXPECT_FLOAT_EQ(camera.distance, 7.0f);
    EXPECT_FLOAT_EQ(camera.height, 2.5f);
    Frame(4.0f, 1.5f, 15.0f);  // boarding a car later keeps its framing
    // Longer than the first two seconds, so a start framing that repeated would show up here.
    world.Advance(3.0);
    EXPECT_FLOAT_EQ(camera.distance, 4.0f);
    EXPECT_FLOAT_EQ(camera.height, 1.5f);
    EXPECT_FLOAT_EQ(camera.Angle, 15.0f);
}

TEST_F(VehicleCameraTest, LooksOverTheTargetFromDistanceHeightAndPitch) {
    struct Case {
        float yaw;
        glm::vec3 back;  // unit direction from the look-over point to the camera, pitch 30
    };
    // At pitch 30 the camera is s = 0.5 above and c = 0.866 behind the look-over point. With
    // distance 6 and yaw 0 that is 3 up and 5.196 back, from (3, 2.5, -4) to (3, 5.5, -9.196).
    const float s = std::sin(glm::radians(30.0f)), c = std::cos(glm::radians(30.0f));
    const std::vector<Case> cases = {{0.0f, {0.0f, s, -c}}, {90.0f, {-c, s, 0.0f}}, {180.0f, {0.0f, s, c}}};
    PastStartFraming();
    Frame(6.0f, 2.0f, 30.0f);
    for (const Case& k : cases) {
        girl.transform().SetPosition({3.0f, 0.5f, -4.0f});
        girl.transform().SetEulerAngles({0.0f, k.yaw, 0.0f});
        // Heading is smoothed over several frames. Without this the single step would leave the
        // camera part of the way round and the exact position would not match.
        cameraObject.transform().SetEulerAngles({0.0f, k.yaw, 0.0f});  // heading already there
        world.Step();
        const std::string what = "yaw " + std::to_string(k.yaw);
        ExpectNear(cameraObject.transform().position(), glm::vec3(3.0f, 2.5f, -4.0f) + 6.0f * k.back, what);
        const glm::vec3 euler = cameraObject.transform().eulerAngles();
        EXPECT_NEAR(euler.x, 30.0f, kTol) << what;
        // Euler angles may read just under 360 instead of 0, so they are compared as turns and not
        // as plain numbers.
        EXPECT_NEAR(std::fabs(Turn(euler.y, k.yaw)), 0.0f, kTol) << what;
        EXPECT_NEAR(std::fabs(Turn(euler.z, 0.0f)), 0.0f, kTol) << what;
    }
}

TEST_F(VehicleCameraTest, HeadingIsSmoothedTheShortWayRoundAndSettles) {
    struct Case {
        float from, to;
    };
    for (const Case& k : std::vector<Case>{{0.0f, 90.0f}, {350.0f, 10.0f}, {10.0f, 340.0f}}) {
        // Has to come before the headings are set: on the first pass the target is new, and the
        // camera would jump to its heading and wipe out the from value.
        PastStartFraming();
        girl.transform().SetEulerAngles({0.0f, k.to, 0.0f});
        cameraObject.transform().SetEulerAngles({0.0f, k.from, 0.0f});
        world.Step();
        const float moved = Turn(k.from, cameraObject.transform().eulerAngles().y);
        const float whole = Turn(k.from, k.to);
        const std::string what = std::to_string(k.from) + " to " + std::to_string(k.to);
        // The product is positive only when both turns have the same sign. For 350 to 10 the whole
        // turn is +20, so going the long way round, through 180, would give a negative product.
        EXPECT_GT(moved * whole, 0.0f) << what << ": turns towards the target the short way";
        EXPECT_LT(std::fabs(moved), std::fabs(whole)) << what << ": smoothed, not snapped";
        world.Advance(3.0);
        // The tolerance is wider than kTol to allow for what is left of a smoothed turn after 3 s.
        EXPECT_NEAR(Turn(cameraObject.transform().eulerAngles().y, k.to), 0.0f, 0.05f) << what;
    }
}

TEST_F(VehicleCameraTest, OnlyAWallOnTheLineOfSightMaskPullsTheCameraIn) {
    struct Case {
        const char* name;
        int wallLayer;
        int mask;
        float distance;
        float reach;
    };
    // The camera stops the wall margin short of a wall, so that its near clip plane stays out of it.
    const float kept = 2.5f - camera.wallMargin;
    // The last two cases need a wallMargin between 0.1 and 0.5. At distance 2.4 the wall is 0.1
    // beyond the camera, so a larger margin pulls it in; at 2.0 the gap is 0.5, so a smaller one
    // leaves it alone. A margin outside that range calls for other distances here.
    const std::vector<Case> cases = {
        {"empty mask", 9, 0, 5.0f, 5.0f},
        {"wall's layer not in the mask", 9, Physics::LayerBit(12), 5.0f, 5.0f},
        {"wall's layer in the mask", 9, Physics::LayerBit(9) | Physics::LayerBit(12), 5.0f, kept},
        {"wall just beyond the distance, within the margin", 9, Physics::LayerBit(9), 2.4f, kept},
        {"wall beyond the distance and the margin", 9, Physics::LayerBit(9), 2.0f, 2.0f},
    };
    for (const Case& k : cases) {
        PastStartFraming();
        Frame(k.distance, 1.0f, 0.0f);
        camera.lineOfSightMask = k.mask;
        GameObject& wall = Wall(k.wallLayer, -3.0f);  // its near face 2.5 behind the look-over point
        world.Step(2);
        ExpectNear(cameraObject.transform().position(), {0.0f, 1.0f, -k.reach}, k.name);
        // Asks for the reach directly, from the look-over point along the backward direction, and
        // expects the same number the frame update used.
        EXPECT_NEAR(camera.AdjustLineOfSight({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), k.reach, kTol) << k.name;
        // Removed at once, so that the next case meets just its own wall.
        DestroyImmediate(wall);
    }
}

// A low wall the look-over point sees over still hides her head: the camera comes in until the line from
// her head is clear, and no further.
TEST_F(VehicleCameraTest, AWallHidingTheHeadBelowTheLookOverLinePullsTheCameraIn) {
    struct Case {
        const char* name;
        int mask;
        bool pulledIn;
    };
    const std::vector<Case> cases = {{"wall not in the mask", 0, false}, {"wall in the mask", Physics::LayerBit(9), true}};
    for (const Case& k : cases) {
        PastStartFraming();
        // Pitch 0 keeps the camera level at 2.5, which clears the 2.2 wall by 0.3. The line from
        // her head to a camera 5 back is halfway up at the near face, at (headHeight + 2.5) / 2,
        // and so hits the wall while headHeight is under 1.9.
        Frame(5.0f, 2.5f, 0.0f);
        camera.lineOfSightMask = k.mask;
        auto& wall = world.Create("LowWall");  // top at 2.2 m, under the look-over point; near face 2.5 back
        wall.SetLayer(9);
        wall.transform().SetPosition({0.0f, 1.1f, -3.0f});
        wall.AddComponent<BoxCollider>().size = {4.0f, 2.2f, 1.0f};
        world.Step(2);
        const glm::vec3 at = cameraObject.transform().position();
        EXPECT_NEAR(at.y, 2.5f, kTol) << k.name;
        EXPECT_NEAR(at.x, 0.0f, kTol) << k.name;
        if (!k.pulledIn) {
            EXPECT_NEAR(at.z, -5.0f, kTol) << k.name;
        } else {
            // The near face is at -2.5, so the camera has to stop more than 0.3 in front of it.
            EXPECT_GT(at.z, -2.5f + 0.3f) << k.name << ": the near plane stays out of the wall";
            EXPECT_LT(at.z, -1.5f) << k.name << ": no nearer than the wall asks";
            const glm::vec3 head{0.0f, camera.headHeight, 0.0f};
            // Casts the same line the camera has to keep clear, against all layers and just as far
            // as the camera.
            EXPECT_FALSE(Physics::Raycast(head, at - head, glm::length(at - head), Physics::AllLayers)) << k.name;
        }
        DestroyImmediate(wall);
    }
}

// A ceiling lower than the look-over point (under the stairs): the camera comes down to stay beneath it,
// never below her head.
TEST_F(VehicleCameraTest, UnderALowCeilingTheLookOverPointComesDownBelowIt) {
    struct Case {
        const char* name;
        float ceiling;  // underside above her feet
        float y;        // where the camera ends up
    };
    PastStartFraming();
    const std::vector<Case> cases = {
        {"ceiling above the look-over point", 4.0f, 2.5f},
        {"ceiling between head and look-over point", 2.0f, 2.0f - camera.wallMargin},
        {"ceiling just over her head", 1.6f, camera.headHeight},
    };
    for (const Case& k : cases) {
        Frame(5.0f, 2.5f, 0.0f);
        camera.lineOfSightMask = Physics::LayerBit(9);
        auto& slab = world.Create("Slab");
        slab.SetLayer(9);
        // The slab is 0.2 thick, so raising its centre by 0.1 puts the underside exactly at
        // k.ceiling. It is 20 wide and deep and so also covers the camera 5 behind her.
        slab.transform().SetPosition({0.0f, k.ceiling + 0.1f, 0.0f});
        slab.AddComponent<BoxCollider>().size = {20.0f, 0.2f, 20.0f};
        world.Step(2);
        // Only the height gives way to the ceiling; the camera keeps its full distance of 5. In
        // the last case 1.6 less the margin would be below her head, so headHeight is the lower
        // limit.
        ExpectNear(cameraObject.transform().position(), {0.0f, k.y, -5.0f}, k.name);
        DestroyImmediate(slab);
    }
}

TEST_F(VehicleCameraTest, CamSwitchStepsThroughTheViewpointsAndBackToFollowing) {
    struct Case {
        int views;
        int calls;
        int state;
    };
    // With no viewpoints one call goes to 1 and straight back to 0.
    const std::vector<Case> cases = {{0, 1, 0}, {1, 1, 1}, {1, 2, 0}, {2, 2, 2}, {2, 3, 0}, {2, 4, 1}};
    for (const Case& k : cases) {
        // A new camera for each case starts at state 0. No frame is run, so CamSwitch has to
        // change the state by itself.
        VehicleCamera& fresh = world.Create("Cam").AddComponent<VehicleCamera>();
        for (int i = 0; i < k.views; ++i) fresh.cameraSwitchView.emplace_back(&View("View", {}, {}));
        for (int i = 0; i < k.calls; ++i) fresh.CamSwitch();
        EXPECT_EQ(fresh.SwitchState(), k.state) << k.views << " views, " << k.calls << " calls";
    }
}

TEST_F(VehicleCameraTest, AtAViewpointTheCameraSitsThereAndTurnsTowardsItsRotation) {
    PastStartFraming();
    camera.cameraSwitchView = {&View("Selfie", {2.0f, 1.5f, 2.0f}, {0.0f, 90.0f, 0.0f})};
    cameraObject.transform().SetEulerAngles({0.0f, 0.0f, 0.0f});
    girl.transform().SetEulerAngles({0.0f, 0.0f, 0.0f});
    Input::Queue(InputEvent::KeyDown(Key::C));  // the keyboard shortcut, as CamSwitch
    world.Step();
    EXPECT_EQ(camera.SwitchState(), 1);
    // Position is taken over in the first frame, while the rotation is still on its way.
    ExpectNear(cameraObject.transform().position(), {2.0f, 1.5f, 2.0f}, "at the viewpoint");
    const float firstYaw = cameraObject.transform().eulerAngles().y;
    EXPECT_GT(firstYaw, 0.5f);
    // With a frame of 1/60 s, 5 x 1/60 of the 90 degrees is about 7.5. A frame much longer than
    // 1/45 s would break this limit.
    EXPECT_LT(firstYaw, 10.0f) << "one frame turns by 5 x frame time of the way";
    world.Advance(3.0);
    EXPECT_NEAR(std::fabs(Turn(cameraObject.transform().eulerAngles().y, 90.0f)), 0.0f, 0.1f);
    ExpectNear(cameraObject.transform().position(), {2.0f, 1.5f, 2.0f}, "still there; the target is not followed");

    camera.CamSwitch();  // back to following
    Frame(5.0f, 1.0f, 0.0f);
    world.Step();
    EXPECT_EQ(camera.SwitchState(), 0);
    EXPECT_LT(cameraObject.transform().position().y, 1.01f);
    // Checks the distance from the look-over point alone, so the result does not depend on how far
    // the heading has turned back from the viewpoint's.
    EXPECT_NEAR(glm::length(cameraObject.transform().position() - glm::vec3(0.0f, 1.0f, 0.0f)), 5.0f, kTol);
}

TEST_F(VehicleCameraTest, AViewpointListShortenedUnderTheCameraFallsBackToFollowing) {
    PastStartFraming();
    Frame(5.0f, 1.0f, 0.0f);
    camera.cameraSwitchView = {&View("A", {9.0f, 9.0f, 9.0f}, {}), &View("B", {8.0f, 8.0f, 8.0f}, {})};
    camera.CamSwitch();
    camera.CamSwitch();  // at the second viewpoint
    // The state is still 2, which stands for index 1, and the list now ends at index 0. That is
    // why the message names viewpoint 1.
    camera.cameraSwitchView = {&View("C", {7.0f, 7.0f, 7.0f}, {})};  // a new character with one viewpoint
    world.Step();
    EXPECT_TRUE(world.ErrorLogged("viewpoint 1 of cameraSwitchView is missing"));
    EXPECT_EQ(camera.SwitchState(), 0);
    // Following resumes in the same frame. All three viewpoints are more than 11 from this point,
    // so a camera left at one of them could not pass.
    EXPECT_NEAR(glm::length(cameraObject.transform().position() - glm::vec3(0.0f, 1.0f, 0.0f)), 5.0f, kTol);
}

TEST_F(VehicleCameraTest, WithoutATargetItLogsOnceAndStaysPut) {
    cameraObject.transform().SetPosition({1.0f, 2.0f, 3.0f});
    world.Step(5);
    EXPECT_TRUE(world.ErrorLogged("CameraRelated::VehicleCamera on /PlayerCamera: target is not set"));
    // Five frames without a target give a single error, not one for each frame.
    EXPECT_EQ(world.ErrorCount(), 1);
    ExpectNear(cameraObject.transform().position(), {1.0f, 2.0f, 3.0f}, "unmoved");
}

// A level's first frame and a switch to another character or car: the camera starts behind the new
// target at once (no smoothed turn across the scene's walls); later turns of that target are smoothed.
TEST_F(VehicleCameraTest, ANewTargetIsMetFromBehindAtOnceAndItsLaterTurnsAreSmoothed) {
    GameObject& car = world.Create("Car");
    struct Case {
        GameObject* target;
        float yaw;
        const char* what;
    };
    const std::vector<Case> cases = {{&girl, 135.0f, "first target"}, {&car, -90.0f, "switched target"}};
    cameraObject.transform().SetEulerAngles({0.0f, 0.0f, 0.0f});
    for (const Case& k : cases) {
        // Both targets stand at the same spot, so in the second case it is the change of target,
        // not a jump in position, that makes the camera snap. From 135 to -90 is a turn of 135,
        // far more than the tolerance would forgive.
        k.target->transform().SetPosition({2.0f, 0.0f, 1.0f});
        k.target->transform().SetEulerAngles({0.0f, k.yaw, 0.0f});
        camera.target = &k.target->transform();
        world.Step();
        EXPECT_NEAR(Turn(cameraObject.transform().eulerAngles().y, k.yaw), 0.0f, kTol) << k.what;
        // Runs before the start framing is written, so the camera's initial height of 1 and
        // distance of 5 apply. Using the camera's own rotation for the direction takes in its
        // pitch without naming a value.
        const glm::vec3 behind = glm::vec3(2.0f, 1.0f, 1.0f) - 5.0f * (cameraObject.transform().rotation() * glm::vec3(0, 0, 1));
        ExpectNear(cameraObject.transform().position(), behind, k.what);
    }
    car.transform().SetEulerAngles({0.0f, 0.0f, 0.0f});  // the same target turning
    world.Step();
    const float moved = Turn(-90.0f, cameraObject.transform().eulerAngles().y);
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(moved, 90.0f) << "smoothed, not snapped";
}

// The game manager switches the camera off for 0.5 s around a teleport (also at a level's start,
// before the set-up moves the player to the spawn); a set-up may then put it behind the player at once.
TEST_F(VehicleCameraTest, SnapToTargetPlacesThePausedCameraBehindTheTargetAndItHoldsThere) {
    PastStartFraming();
    camera.SetEnabled(false);
    girl.transform().SetPosition({20.0f, 0.0f, -10.0f});  // the teleport, under the paused camera
    girl.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    // Has to work at once on a switched-off camera: no frame runs between the teleport and the
    // check.
    camera.SnapToTarget();
    const float s = std::sin(glm::radians(10.0f)), c = std::cos(glm::radians(10.0f));
    const glm::vec3 placed = cameraObject.transform().position();
    // Uses the start framing of distance 7, height 2.5 and pitch 10. At yaw 90 behind is towards
    // -x, so the camera lands at about (13.106, 3.716, -10).
    ExpectNear(placed, glm::vec3(20.0f, 2.5f, -10.0f) + 7.0f * glm::vec3(-c, s, 0.0f), "behind the teleported target");
    EXPECT_NEAR(Turn(cameraObject.transform().eulerAngles().y, 90.0f), 0.0f, kTol);
    // The target moves on by 5, so a camera that still followed would leave its place in the next
    // frames.
    girl.transform().SetPosition({25.0f, 0.0f, -10.0f});
    world.Step(5);
    ExpectNear(cameraObject.transform().position(), placed, "held while switched off");
    // Checked before the target is cleared, because the call after that logs an error on purpose.
    EXPECT_EQ(world.ErrorCount(), 0);

    camera.target = nullptr;
    camera.SnapToTarget();
    EXPECT_TRUE(world.ErrorLogged("CameraRelated::VehicleCamera on /PlayerCamera: SnapToTarget with no target"));
    ExpectNear(cameraObject.transform().position(), placed, "unmoved without a target");
}
