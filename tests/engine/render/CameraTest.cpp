/*
 * Checks a camera's projection arithmetic, how the main camera is chosen, what rendering does
 * without a renderer, and how a render texture treats bad sizes. The projection tests share a
 * fixture whose camera looks along +Z at a 400 by 200 target, so expected pixels can be worked out
 * by hand. The remaining tests build a world of their own, since they need other cameras or none.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "support/TestWorld.h"

namespace {

class CameraMath : public ::testing::Test {
protected:
    // The camera stands 8 m in front of the plane z = 0 and looks straight at (1, 2, 0), which
    // therefore lands on the target's centre, pixel (200, 100). The expected numbers in the tests
    // depend on this pose and target size.
    void SetUp() override {
        engine::GameObject& go = world.Create("Cam");
        go.transform().SetPosition({1, 2, -8});
        go.transform().LookAt({1, 2, 0});
        cam = &go.AddComponent<engine::Camera>();
        cam->targetTexture = std::make_shared<engine::RenderTexture>(400, 200);
    }
    testing_support::TestWorld world;
    // Points at a component of an object in the world above, and is set anew for each test.
    engine::Camera* cam = nullptr;
};

TEST_F(CameraMath, ScreenPointsUseTheInputsTopLeftOrigin) {
    const glm::vec3 centre = cam->WorldToScreenPoint({1, 2, 0});
    EXPECT_NEAR(centre.x, 200.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 100.0f, 1e-3f);
    // The z of a screen point is its distance ahead of the camera in metres, not a 0 to 1 depth.
    EXPECT_NEAR(centre.z, 8.0f, 1e-4f);
    const glm::vec3 upRight = cam->WorldToScreenPoint({2, 3, 0});
    EXPECT_GT(upRight.x, 200.0f);
    EXPECT_LT(upRight.y, 100.0f);
    // 1 m at 8 m under a 60° field: 1 / (8 tan 30°) of the 100-pixel half height.
    EXPECT_NEAR(100.0f - upRight.y, 100.0f / (8.0f * std::tan(glm::radians(30.0f))), 0.01f);
    EXPECT_NEAR(upRight.x - 200.0f, 100.0f - upRight.y, 0.01f) << "square pixels";
    EXPECT_LT(cam->WorldToScreenPoint({1, 2, -20}).z, 0.0f) << "behind the camera";

    // Viewport points run from 0 to 1 with y upwards, the reverse of screen y: pixel row 78.35 of
    // 200 becomes about 0.61.
    const glm::vec3 vp = cam->WorldToViewportPoint({2, 3, 0});
    EXPECT_NEAR(vp.x, upRight.x / 400.0f, 1e-4f);
    EXPECT_NEAR(vp.y, 1.0f - upRight.y / 200.0f, 1e-4f);
}

TEST_F(CameraMath, RaysThroughScreenPointsComeBackToThem) {
    // The rect counts y from the bottom, so this is the upper half: columns 100 to 300 and, from
    // the top, rows 0 to 100. The pixels tried all lie inside it.
    cam->rect = {0.25f, 0.5f, 0.5f, 0.5f};
    for (glm::vec2 px : {glm::vec2(200, 50), glm::vec2(120, 10), glm::vec2(290, 95)}) {
        const engine::CameraRay ray = cam->ScreenPointToRay(px);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-4f);
        const glm::vec3 back = cam->WorldToScreenPoint(ray.origin + ray.direction * 20.0f);
        EXPECT_NEAR(back.x, px.x, 0.02f);
        EXPECT_NEAR(back.y, px.y, 0.02f);
    }
    // The middle of the viewport looks straight ahead.
    EXPECT_NEAR(glm::dot(cam->ScreenPointToRay({200, 50}).direction, glm::vec3(0, 0, 1)), 1.0f, 1e-5f);
}

TEST_F(CameraMath, ViewportRectIsCutToTheTarget) {
    struct Case {
        glm::vec4 rect;
        glm::ivec4 pixels;
    };
    // The third rect spans x from -200 to 200 and y from 100 to 300, of which 200 by 100 pixels
    // remain. One wholly outside keeps zero width at the edge, and a NaN width counts as full.
    const Case cases[] = {
        {{0, 0, 1, 1}, {0, 0, 400, 200}},
        {{0.5f, 0, 0.5f, 1}, {200, 0, 200, 200}},
        {{-0.5f, 0.5f, 1, 1}, {0, 100, 200, 100}},
        {{2, 0, 1, 1}, {400, 0, 0, 200}},
        {{0, 0, std::nanf(""), 1}, {0, 0, 400, 200}},
    };
    for (const Case& c : cases) {
        cam->rect = c.rect;
        EXPECT_EQ(cam->PixelRect(), c.pixels) << c.rect.x << " " << c.rect.y << " " << c.rect.z << " " << c.rect.w;
    }
}

TEST_F(CameraMath, ScaledCameraObjectDoesNotDistortTheView) {
    const glm::vec3 before = cam->WorldToScreenPoint({2, 3, 0});
    // Uneven on purpose: if scale entered the view, the point 1 m to the right would count as a
    // third of a metre.
    cam->transform().SetLocalScale({3, 0.5f, 2});
    const glm::vec3 after = cam->WorldToScreenPoint({2, 3, 0});
    EXPECT_NEAR(before.x, after.x, 1e-3f);
    EXPECT_NEAR(before.y, after.y, 1e-3f);
}

TEST(CameraMain, IsTheTaggedEnabledCamera) {
    testing_support::TestWorld world;
    EXPECT_TRUE(engine::Camera::main() == nullptr);
    auto& other = world.Create("Other").AddComponent<engine::Camera>();
    auto& mainCam = world.Create("Main").AddComponent<engine::Camera>();
    EXPECT_TRUE(engine::Camera::main() == nullptr) << "untagged cameras are not the main one";
    mainCam.gameObject().SetTag("MainCamera");
    EXPECT_TRUE(engine::Camera::main() == &mainCam);
    mainCam.SetEnabled(false);
    EXPECT_TRUE(engine::Camera::main() == nullptr);
    (void)other;
}

// A run that draws nothing (headless play) has no renderer; a picture asked of a camera there stays
// blank by that choice, which is no error.
TEST(CameraWithoutRenderer, RendersNothingWithoutAnError) {
    testing_support::TestWorld world;
    auto& cam = world.Create("Cam").AddComponent<engine::Camera>();
    auto capture = std::make_shared<engine::RenderTexture>(64, 36);
    cam.targetTexture = capture;
    cam.Render();
    EXPECT_FALSE(capture->drawn());
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST(RenderTextureSize, OutOfRangeIsLoggedAndClamped) {
    // Must exist before the texture, whose constructor logs the errors looked up below.
    testing_support::TestWorld world;
    const engine::RenderTexture t(0, 100000, 7);
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.height(), engine::RenderTexture::kMaxSize);
    EXPECT_EQ(t.depthBits(), 24);
    EXPECT_TRUE(world.ErrorLogged("RenderTexture width 0"));
    EXPECT_TRUE(world.ErrorLogged("RenderTexture height 100000"));
    EXPECT_TRUE(world.ErrorLogged("depth of 7 bits"));
}

}  // namespace
