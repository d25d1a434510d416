// Headless drawing on EGL surfaceless (Mesa's software rasteriser where there is no GPU).
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>

#include "engine/input/Input.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UiRegistration.h"
#include "engine/ui/UiSystem.h"
#include "RenderScene.h"

namespace render_test {
namespace {

using engine::Shape;

TEST_F(RenderScene, RedBoxInFrontOfTheCameraOnBlue) {
    auto& cam = MakeCamera();
    MakeShape("Box", Shape::Box, {0, 0, 0}, {1, 0, 0, 1});
    const Picture p = Draw(cam);
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    EXPECT_TRUE(Near(p.At(160, 90), kRed)) << p.At(160, 90);
    // Front face 4.5 m away under a 60° vertical field: 0.5 m is 0.5 / (4.5 tan 30°) of the half
    // height, about 17 pixels, the same across and up (square pixels at any aspect).
    EXPECT_TRUE(Near(p.At(160 + 14, 90), kRed)) << p.At(174, 90);
    EXPECT_TRUE(Near(p.At(160 + 21, 90), kBlue)) << p.At(181, 90);
    EXPECT_TRUE(Near(p.At(160, 90 - 14), kRed)) << p.At(160, 76);
    EXPECT_TRUE(Near(p.At(160, 90 - 21), kBlue)) << p.At(160, 69);
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 179}, {319, 179}}) EXPECT_TRUE(Near(p.At(x, y), kBlue));
}

// +X is right, +Y is up on screen and the picture's first row is its top, whichever way the
// camera stands.
TEST_F(RenderScene, WorldDirectionsLandWhereTheCameraLooks) {
    struct Case {
        glm::vec3 camera, target, box;
        int x, y;  // where the box must show
    };
    const Case cases[] = {
        // 1.5 m aside at 5 m is 47 pixels; 1.2 m up is 37.
        {{0, 0, -5}, {0, 0, 0}, {1.5f, 0, 0}, 207, 90},  // right
        {{0, 0, -5}, {0, 0, 0}, {0, 1.2f, 0}, 160, 53},  // up is the top of the picture
        {{0, 0, 5}, {0, 0, 0}, {-1.5f, 0, 0}, 207, 90},  // turned round: world -X is on the right
        {{5, 0, 0}, {0, 0, 0}, {0, 0, 1.5f}, 207, 90},   // looking along -X: +Z is on the right
    };
    for (const Case& c : cases) {
        testing_support::TestWorld fresh;
        renderer = &engine::AddHeadlessRenderer(fresh.engine(), kWidth, kHeight);
        engine::GameObject& camObj = fresh.Create("Cam");
        camObj.transform().SetPosition(c.camera);
        camObj.transform().LookAt(c.target);
        auto& cam = camObj.AddComponent<engine::Camera>();
        cam.backgroundColor = {0, 0, 1, 1};
        cam.targetTexture = std::make_shared<engine::RenderTexture>(kWidth, kHeight);
        auto& box = fresh.Create("Box").AddComponent<engine::MeshRenderer>();
        box.transform().SetPosition(c.box);
        box.color = {1, 0, 0, 1};
        box.size = glm::vec3(0.6f);
        fresh.Step(1);
        const Picture p = Read(*cam.targetTexture);
        EXPECT_TRUE(Near(p.At(c.x, c.y), kRed)) << "box at " << c.box.x << "," << c.box.y << "," << c.box.z
                                                 << " shows " << p.At(c.x, c.y);
        EXPECT_TRUE(Near(p.At(320 - c.x, 180 - c.y), kBlue)) << "mirror image of the box drawn";
    }
}

TEST_F(RenderScene, EveryShapeDrawsWithItsOutsideFacingTheCamera) {
    // Back faces are culled: a shape wound inside out would vanish.
    for (Shape shape : {Shape::Box, Shape::Sphere, Shape::Capsule, Shape::Cylinder}) {
        testing_support::TestWorld fresh;
        renderer = &engine::AddHeadlessRenderer(fresh.engine(), kWidth, kHeight);
        engine::GameObject& camObj = fresh.Create("Cam");
        camObj.transform().SetPosition({0, 0.5f, -5});
        camObj.transform().LookAt({0, 0, 0});
        auto& cam = camObj.AddComponent<engine::Camera>();
        cam.backgroundColor = {0, 0, 1, 1};
        cam.targetTexture = std::make_shared<engine::RenderTexture>(kWidth, kHeight);
        auto& r = fresh.Create("Shape").AddComponent<engine::MeshRenderer>();
        r.shape = shape;
        r.color = {1, 0, 0, 1};
        r.size = {1, 2, 1};
        fresh.Step(1);
        const Picture p = Read(*cam.targetTexture);
        EXPECT_TRUE(Near(p.At(160, 90), kRed)) << engine::ShapeName(shape) << " shows " << p.At(160, 90);
    }
    // A plane faces up: seen from above it shows, from below it does not.
    auto& cam = MakeCamera({0, 5, -0.01f}, {0, 0, 0});
    auto& plane = MakeShape("Ground", Shape::Plane, {0, 0, 0}, {1, 0, 0, 1}, {4, 0, 4});
    EXPECT_TRUE(Near(Draw(cam).At(160, 90), kRed));
    cam.transform().SetPosition({0, -5, -0.01f});
    cam.transform().LookAt({0, 0, 0});
    EXPECT_TRUE(Near(Draw(cam).At(160, 90), kBlue));
    (void)plane;
}

TEST_F(RenderScene, CapsuleKeepsRoundEndsAndItsHeight) {
    auto& cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    MakeShape("Capsule", Shape::Capsule, {0, 0, 0}, {1, 0, 0, 1}, {1, 3, 1});
    const Picture p = Draw(cam);
    // 10 m away, 90 pixels are 5.77 m: the 3 m capsule spans about ±23 pixels up and down.
    EXPECT_TRUE(Near(p.At(160, 90 - 21), kRed)) << p.At(160, 69);
    EXPECT_TRUE(Near(p.At(160, 90 - 26), kBlue)) << p.At(160, 64);
    // A round end is narrower near its tip than the body is.
    EXPECT_TRUE(Near(p.At(160 + 6, 90), kRed));
    EXPECT_TRUE(Near(p.At(160 + 6, 90 - 22), kBlue)) << p.At(166, 68);
}

TEST_F(RenderScene, ShapesOnChildObjectsFollowTheirParentAndHideWithIt) {
    auto& cam = MakeCamera();
    engine::GameObject& figure = world.Create("Figure");
    MakeShape("Left", Shape::Box, {-1, 0, 0}, {0, 1, 0, 1}, glm::vec3(0.5f), &figure);
    MakeShape("Right", Shape::Sphere, {1, 0, 0}, {1, 1, 0, 1}, glm::vec3(0.5f), &figure);
    figure.transform().SetPosition({0, 1, 0});
    Picture p = Draw(cam);
    // One metre up and one to each side at 5 m: about 32 pixels each way.
    EXPECT_TRUE(Near(p.At(128, 58), {0, 255, 0, 255})) << p.At(128, 58);
    EXPECT_TRUE(Near(p.At(192, 58), {255, 255, 0, 255})) << p.At(192, 58);

    figure.SetActive(false);
    p = Draw(cam);
    EXPECT_TRUE(Near(p.At(128, 58), kBlue));
    EXPECT_TRUE(Near(p.At(192, 58), kBlue));

    figure.SetActive(true);
    figure.transform().GetChild(0).gameObject().GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    p = Draw(cam);
    EXPECT_TRUE(Near(p.At(128, 58), kBlue)) << "a disabled renderer draws nothing";
    EXPECT_TRUE(Near(p.At(192, 58), {255, 255, 0, 255}));
}

TEST_F(RenderScene, SeeThroughColourBlendsOverWhatIsBehind) {
    auto& cam = MakeCamera();
    MakeShape("Back", Shape::Box, {0, 0, 2}, {0, 1, 0, 1}, {3, 3, 0.1f});
    MakeShape("Glass", Shape::Box, {0, 0, 0}, {1, 0, 0, 0.5f});
    const Picture p = Draw(cam);
    EXPECT_TRUE(Near(p.At(160, 90), {128, 127, 0, 255}, 4)) << p.At(160, 90);
    EXPECT_TRUE(Near(p.At(160 + 25, 90), {0, 255, 0, 255})) << "only the wall there";
}

TEST_F(RenderScene, DirectionalLightShadesFacesAndCastsAShadow) {
    auto& cam = MakeCamera({0, 6, -6}, {0, 0, 0});
    MakeShape("Ground", Shape::Plane, {0, 0, 0}, {1, 1, 1, 1}, {20, 0, 20});
    MakeShape("Block", Shape::Box, {0, 1.5f, 0}, {1, 1, 1, 1}, {1.5f, 1.5f, 1.5f});
    engine::Light& light = MakeSun();

    const Picture p = Draw(cam);
    auto groundAt = [&](glm::vec3 world) { return At(p, cam, world); };
    // Ground in the sun: ambient + full light; right under the block: ambient only.
    const Rgba lit = groundAt({3, 0, -1});
    const Rgba shade = groundAt({0, 0, -0.3f});
    EXPECT_TRUE(Near(lit, {204, 204, 204, 255}, 4)) << lit;
    EXPECT_TRUE(Near(shade, {77, 77, 77, 255}, 6)) << shade;
    // The block's top faces the sun, its front side is lit by ambient light only.
    const Rgba top = groundAt({0, 2.25f, 0.2f});
    EXPECT_TRUE(Near(top, {204, 204, 204, 255}, 4)) << top;
    const Rgba side = groundAt({0, 1.2f, -0.75f});
    EXPECT_TRUE(Near(side, {77, 77, 77, 255}, 4)) << side;
    EXPECT_GT(renderer->stats().shadowCasters, 0);

    // Without shadows the same ground is in full light.
    light.shadows = false;
    const Picture q = Draw(cam);
    const glm::vec3 s = cam.WorldToScreenPoint({0, 0, -0.3f});
    EXPECT_TRUE(Near(q.At(static_cast<int>(s.x), static_cast<int>(s.y)), {204, 204, 204, 255}, 4));
}

TEST_F(RenderScene, ShadowsComeFromCastersOutOfSightButNotFromThoseThatCannotShadeTheView) {
    // The camera looks level; the sun shines straight down.
    auto& cam = MakeCamera({0, 1.5f, -6}, {0, 1.5f, 0});
    MakeShape("Ground", Shape::Plane, {0, 0, 0}, {1, 1, 1, 1}, {40, 0, 40});
    // High above the view: not on screen, its shadow is.
    MakeShape("Overhead", Shape::Box, {0, 12, 0}, {1, 1, 1, 1}, {2, 2, 2});
    // Far to the side: neither it nor its shadow can be seen.
    MakeShape("Aside", Shape::Box, {20, 1, 0}, {1, 1, 1, 1}, {1, 1, 1});
    MakeSun();

    const Picture p = Draw(cam);
    auto groundAt = [&](glm::vec3 world) { return At(p, cam, world); };
    EXPECT_TRUE(Near(groundAt({0, 0, 0}), {77, 77, 77, 255}, 6)) << groundAt({0, 0, 0});
    EXPECT_TRUE(Near(groundAt({2.5f, 0, 0}), {204, 204, 204, 255}, 4)) << groundAt({2.5f, 0, 0});
    EXPECT_EQ(renderer->stats().shadowCasters, 1) << "only the box overhead goes into the shadow map";
}

TEST_F(RenderScene, ShadowsFallFromNearTheCameraOutToTheShadowDistance) {
    // The map covers only the part of the view inside the scene's box; shadows near the camera,
    // far out and on a raised top must all still be in it. The sun shines straight down.
    auto& cam = MakeCamera({0, 3, 0}, {0, 0, 30});
    MakeShape("Ground", Shape::Plane, {0, 0, 0}, {1, 1, 1, 1}, {200, 0, 200});
    MakeShape("NearShade", Shape::Box, {0, 1.5f, 5}, {1, 1, 1, 1}, {1.5f, 0.3f, 1.5f});
    MakeShape("FarShade", Shape::Box, {0, 1.5f, 36}, {1, 1, 1, 1}, {3, 0.3f, 3});
    MakeShape("Table", Shape::Box, {6, 0.5f, 20}, {1, 1, 1, 1}, {4, 1, 4});
    MakeShape("OverTable", Shape::Box, {6, 3, 20}, {1, 1, 1, 1}, {2, 0.3f, 2});
    MakeSun();

    const Picture p = Draw(cam);
    const std::pair<glm::vec3, bool> probes[] = {
        {{0, 0, 5}, true},     {{2.5f, 0, 5}, false}, {{0, 0, 36}, true},
        {{5, 0, 36}, false},   {{6, 1, 20}, true},    {{7.7f, 1, 18.5f}, false},
    };
    for (const auto& [at, shaded] : probes)
        EXPECT_TRUE(Near(At(p, cam, at), shaded ? Rgba{77, 77, 77, 255} : Rgba{204, 204, 204, 255}, 8))
            << at.x << "," << at.y << "," << at.z << ": " << At(p, cam, at) << (shaded ? " not shaded" : " not lit");
}

TEST_F(RenderScene, GroundLevelSlabsCastNothingButStillReceiveShadows) {
    // Only what rises above the ground can shade what is seen: the ground box and a road on it go
    // out of the shadow map, a box standing on the road and a raised floor stay in it.
    auto& cam = MakeCamera({0, 6, 6}, {0, 0, 0});
    MakeShape("Ground", Shape::Box, {0, -0.1f, 0}, {1, 1, 1, 1}, {20, 0.2f, 20});
    MakeShape("Road", Shape::Box, {0, 0.005f, 0}, {1, 1, 1, 1}, {20, 0.01f, 4});
    MakeShape("Crate", Shape::Box, {-3, 0.51f, 0}, {1, 1, 1, 1}, {1, 1, 1});
    MakeShape("Stage", Shape::Box, {3, 0.5f, 0}, {1, 1, 1, 1}, {2, 0.1f, 2});
    // The sun slants towards +z: shadows fall 0.4 m further on for every metre of height.
    engine::Light& light = MakeSun();
    light.transform().SetPosition({0, 10, 0});
    light.transform().LookAt({0, 0, 4});

    const Picture p = Draw(cam);
    EXPECT_EQ(renderer->stats().shadowCasters, 2) << "the crate and the stage only";
    const std::pair<glm::vec3, bool> probes[] = {
        {{-3, 0.01f, 0.75f}, true},  // the crate's shadow on the road
        {{-3, 0.01f, 1.6f}, false},
        {{3, 0.01f, 1.1f}, true},    // the stage's on the road
        {{3, 0.0f, 2.6f}, false},    // bare ground
    };
    for (const auto& [at, shaded] : probes) {
        const Rgba c = At(p, cam, at);
        EXPECT_TRUE(shaded ? Near(c, {77, 77, 77, 255}, 6) : c.r > 150)
            << at.x << "," << at.y << "," << at.z << ": " << c << (shaded ? " not shaded" : " not lit");
    }
}

TEST_F(RenderScene, WithoutGroundTheLowestBoxStillShadesATallerOneBesideIt) {
    // No ground: the lowest top is a short box's, and the tall box beside it reaches below that top,
    // so the short one stays in the shadow map and darkens the lower part of the tall one's side.
    auto& cam = MakeCamera({-4, 1, 6}, {0, 0.5f, 0});
    MakeShape("Short", Shape::Box, {-2, 1, 0}, {1, 1, 1, 1}, {2, 2, 2});
    MakeShape("Tall", Shape::Box, {0.5f, 3, 0}, {1, 1, 1, 1}, {1, 6, 2});
    engine::Light& light = MakeSun();  // shining along +x and down, 45 degrees
    light.transform().SetPosition({-10, 10, 0});
    light.transform().LookAt({0, 0, 0});

    const Picture p = Draw(cam);
    EXPECT_EQ(renderer->stats().shadowCasters, 2);
    const Rgba low = At(p, cam, {0, 0.5f, 0.9f}), high = At(p, cam, {0, 3, 0.9f});
    EXPECT_LT(low.r + 30, high.r) << "the side facing the sun, under the short box's shadow line: " << low
                                  << " against " << high << " above it";
}

TEST_F(RenderScene, LinesAndParticlesShowInFrontOfTheCamera) {
    auto& cam = MakeCamera();
    auto& line = world.Create("Path").AddComponent<engine::LineRenderer>();
    line.positions = {{-2, 1, 0}, {2, 1, 0}};
    line.width = 0.3f;
    line.color = {1, 1, 1, 1};
    engine::GameObject& sparks = world.Create("Sparks");
    sparks.transform().SetPosition({0, -1, 0});
    auto& ps = sparks.AddComponent<engine::ParticleSystem>();
    ps.burstCount = 1;
    ps.emissionRate = 0;
    ps.startSpeed = 0;
    ps.startLifetime = 100;
    ps.startSize = 0.6f;
    ps.startColor = ps.endColor = {1, 1, 0, 1};
    ps.Play();  // it began playing when added, before the burst was asked for
    ASSERT_EQ(ps.particleCount(), 1);

    const Picture p = Draw(cam);
    // 1 m up at 5 m is 31 pixels; the ribbon is ±5 pixels, the sprite ±9.
    EXPECT_TRUE(Near(p.At(160, 59), {255, 255, 255, 255})) << p.At(160, 59);
    EXPECT_TRUE(Near(p.At(160, 59 + 12), kBlue)) << "the ribbon is only 0.3 m wide";
    const Rgba spark = p.At(160, 121);
    EXPECT_GT(spark.r, 200);
    EXPECT_GT(spark.g, 200);
    EXPECT_LT(spark.b, 60);
    EXPECT_EQ(renderer->stats().lineSegments, 1);
    EXPECT_EQ(renderer->stats().particles, 1);
}

TEST_F(RenderScene, ViewportRectAndCullingMaskLimitWhatACameraDraws) {
    auto& cam = MakeCamera();
    cam.rect = {0.5f, 0.0f, 0.5f, 1.0f};  // right half only
    auto& box = MakeShape("Box", Shape::Box, {0, 0, 0}, {1, 0, 0, 1});
    Picture p = Draw(cam);
    // The texture started black; the camera clears and draws only its half, with its own aspect.
    EXPECT_TRUE(Near(p.At(10, 90), {0, 0, 0, 0}));
    EXPECT_TRUE(Near(p.At(240, 90), kRed)) << p.At(240, 90);
    EXPECT_TRUE(Near(p.At(310, 10), kBlue));

    box.gameObject().SetLayer(5);
    cam.cullingMask = ~(1u << 5);
    p = Draw(cam);
    EXPECT_TRUE(Near(p.At(240, 90), kBlue));
}

TEST_F(RenderScene, CameraRendersOnDemandIntoATextureLikeACapture) {
    engine::GameObject& camObj = world.Create("Selfie");
    camObj.transform().SetPosition({0, 0, -5});
    auto& cam = camObj.AddComponent<engine::Camera>();
    cam.backgroundColor = {0, 0, 1, 1};
    MakeShape("Box", Shape::Box, {0, 0, 0}, {1, 0, 0, 1});
    world.Step(1);  // drawn to the screen as usual

    auto capture = std::make_shared<engine::RenderTexture>(960, 540);
    EXPECT_FALSE(capture->drawn());
    const auto blank = capture->ReadPixels();
    ASSERT_EQ(blank.size(), 960u * 540u * 4u);
    EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](std::uint8_t b) { return b == 0; }));

    cam.targetTexture = capture;
    cam.Render();
    cam.targetTexture = nullptr;
    const Picture p = Read(*capture);
    EXPECT_TRUE(capture->drawn());
    EXPECT_TRUE(Near(p.At(480, 270), kRed));
    EXPECT_TRUE(Near(p.At(5, 5), kBlue));
}

TEST_F(RenderScene, ScreenshotIsAPngOfTheScreenWithOverlaysAndFade) {
    engine::GameObject& camObj = world.Create("Main");
    camObj.transform().SetPosition({0, 0, -5});
    auto& cam = camObj.AddComponent<engine::Camera>();
    cam.backgroundColor = {0, 0, 1, 1};
    MakeShape("Box", Shape::Box, {0, 0, 0}, {1, 0, 0, 1});
    std::vector<std::pair<int, glm::ivec2>> calls;
    const int late = renderer->AddOverlayPass(10, [&](const engine::RenderTargetInfo& t) {
        calls.push_back({10, {t.width, t.height}});
    });
    renderer->AddOverlayPass(-1, [&](const engine::RenderTargetInfo& t) { calls.push_back({-1, {t.width, t.height}}); });
    world.Step(2);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].first, -1);
    EXPECT_EQ(calls[1].first, 10);
    EXPECT_EQ(calls[1].second, glm::ivec2(kWidth, kHeight));
    renderer->RemoveOverlayPass(late);
    calls.clear();

    const std::string path = TempFile("render_shot.png");
    std::remove(path.c_str());
    ASSERT_TRUE(engine::RenderScreenshot(world.engine(), path, 640, 360));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, glm::ivec2(640, 360)) << "overlays are told the screenshot's size";
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    const Picture shot{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    EXPECT_TRUE(Near(shot.At(320, 180), kRed));
    EXPECT_TRUE(Near(shot.At(10, 10), kBlue));

    renderer->fadeColor = {0, 0, 0, 0.5f};
    ASSERT_TRUE(engine::RenderScreenshot(world.engine(), path, 64, 36));
    data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 64);
    const Picture faded{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    EXPECT_TRUE(Near(faded.At(2, 2), {0, 0, 128, 255}, 2)) << faded.At(2, 2);
    std::remove(path.c_str());

    EXPECT_FALSE(engine::RenderScreenshot(world.engine(), path, 0, 36));
    EXPECT_TRUE(world.ErrorLogged("outside 1.."));
}

TEST_F(RenderScene, NoCameraLeavesTheScreenBlack) {
    MakeShape("Box", Shape::Box, {0, 0, 0}, {1, 0, 0, 1});
    world.Step(1);
    engine::RenderTexture t(32, 18);
    ASSERT_TRUE(renderer->RenderScreenTo(t));
    const Picture p = Read(t);
    EXPECT_TRUE(Near(p.At(16, 9), {0, 0, 0, 255}));
}

TEST_F(RenderScene, ManyShapesDrawInAFewInstancedBatches) {
    auto& cam = MakeCamera({0, 10, -20}, {0, 0, 0});
    for (int i = 0; i < 60; ++i)
        MakeShape("S" + std::to_string(i), i % 2 ? Shape::Box : Shape::Sphere,
                  {static_cast<float>(i % 10) - 5, 0, static_cast<float>(i / 10)}, {0.5f, 0.8f, 0.2f, 1},
                  glm::vec3(0.5f));
    MakeShape("Behind", Shape::Box, {0, 0, -40}, {1, 0, 0, 1});  // outside the view: not drawn
    world.Step(1);
    const engine::RenderStats& s = renderer->stats();
    EXPECT_EQ(s.meshes, 60);
    EXPECT_EQ(s.cameras, 1);
    EXPECT_LE(s.drawCalls, 2) << "one draw per kind of mesh";
    (void)cam;
}

TEST_F(RenderScene, BrokenValuesAreDrawnSafely) {
    auto& cam = MakeCamera();
    cam.nearClipPlane = -1;
    cam.farClipPlane = std::nanf("");
    cam.fieldOfView = 400;
    auto& box = MakeShape("Box", Shape::Box, {0, 0, 0}, {2, -1, std::nanf(""), 1});
    box.size = {std::nanf(""), 1, 1};
    MakeShape("Flat", Shape::Box, {0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0});
    EXPECT_NO_FATAL_FAILURE(Draw(cam));
    EXPECT_FALSE(world.ErrorLogged("OpenGL error"));
}

TEST_F(RenderScene, RenderTextureDiesSafelyAfterItsRenderer) {
    std::shared_ptr<engine::RenderTexture> kept;
    {
        testing_support::TestWorld other;
        engine::AddHeadlessRenderer(other.engine(), 64, 64);
        engine::GameObject& camObj = other.Create("Cam");
        auto& cam = camObj.AddComponent<engine::Camera>();
        cam.backgroundColor = {1, 0, 0, 1};
        kept = std::make_shared<engine::RenderTexture>(16, 16);
        cam.targetTexture = kept;
        other.Step(1);
        EXPECT_TRUE(Near(Read(*kept).At(8, 8), kRed));
    }
    // Its renderer is gone: it reads blank and frees nothing twice.
    EXPECT_FALSE(kept->drawn());
    EXPECT_EQ(kept->colorTexture(), 0u);
    EXPECT_TRUE(Near(Read(*kept).At(8, 8), {0, 0, 0, 0}));
    kept.reset();
}

TEST_F(RenderScene, OverlayPassesMayAddAndRemovePassesWhileTheyRun) {
    std::vector<int> ran;
    int self = 0;
    self = renderer->AddOverlayPass(0, [&](const engine::RenderTargetInfo&) {
        ran.push_back(1);
        renderer->RemoveOverlayPass(self);
        renderer->AddOverlayPass(-5, [&](const engine::RenderTargetInfo&) { ran.push_back(2); });
    });
    world.Step(1);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    world.Step(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2})) << "the one removed ran no more; the new one from the next frame";
}

TEST_F(RenderScene, F3TogglesTheDebugOverlayAndTheUiLearnsTheScreenSize) {
    engine::AddUiSystems(world.engine());
    EXPECT_FALSE(renderer->debugOverlay);
    engine::Input::Queue(engine::InputEvent::KeyDown(engine::Key::F3));
    world.Step(1);
    EXPECT_TRUE(renderer->debugOverlay);
    engine::Input::Queue(engine::InputEvent::KeyUp(engine::Key::F3));
    engine::Input::Queue(engine::InputEvent::KeyDown(engine::Key::F3));
    world.Step(2);
    EXPECT_FALSE(renderer->debugOverlay);
    EXPECT_GT(renderer->stats().frameTimeMs, 0.0f);
    EXPECT_EQ(world.engine().GetSystem<engine::UiSystem>()->screenSize(), glm::ivec2(kWidth, kHeight));
}

}  // namespace
}  // namespace render_test
