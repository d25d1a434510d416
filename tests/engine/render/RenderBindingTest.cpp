// The drawing components as scene files and the console reach them.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>

#include "engine/Console.h"
#include "engine/TypeRegistry.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderRegistration.h"
#include "RenderScene.h"

namespace render_test {
namespace {

// Sets fields through the registry as text and then reads the components directly, so a conversion
// that reports success but stores a wrong value is caught.
TEST(RenderTypes, FieldsAreSetByNameAsFilesWriteThem) {
    testing_support::TestWorld world;
    engine::TypeRegistry registry;
    engine::RegisterRenderTypes(registry);
    engine::GameObject& go = world.Create("Kid");
    auto& body = go.AddComponent<engine::MeshRenderer>();
    auto& cam = go.AddComponent<engine::Camera>();
    auto& sun = go.AddComponent<engine::Light>();
    struct Case {
        const char* type;
        const char* field;
        const char* text;
    };
    // One row for each kind of text: names of enum values, lists of numbers, a hex colour, and
    // switches written both as false and as 0. The last row uses the type's name with its
    // namespace, which must work like the short one.
    const Case cases[] = {
        {"MeshRenderer", "shape", "capsule"},  {"MeshRenderer", "size", "0.5 1.6 0.4"},
        {"MeshRenderer", "color", "#FF8000"},  {"MeshRenderer", "castShadows", "false"},
        {"MeshRenderer", "enabled", "0"},      {"Camera", "clearFlags", "Depth"},
        {"Camera", "fieldOfView", "40"},       {"Camera", "rect", "0 0 0.5 1"},
        {"engine::Light", "shadowStrength", "0.25"},
    };
    for (const Case& c : cases) EXPECT_TRUE(registry.SetText(go, c.type, c.field, c.text)) << c.type << "." << c.field;
    EXPECT_EQ(body.shape, engine::Shape::Capsule);
    EXPECT_EQ(body.size, glm::vec3(0.5f, 1.6f, 0.4f));
    // Hex 80 is 128, so green becomes 128 / 255, about 0.502, and not exactly a half.
    EXPECT_FLOAT_EQ(body.color.g, 128.0f / 255.0f);
    EXPECT_FALSE(body.castShadows);
    EXPECT_FALSE(body.enabled());
    EXPECT_EQ(cam.clearFlags, engine::CameraClearFlags::Depth);
    EXPECT_EQ(cam.rect, glm::vec4(0, 0, 0.5f, 1));
    EXPECT_FLOAT_EQ(sun.shadowStrength, 0.25f);
    EXPECT_EQ(*registry.GetText(go, "MeshRenderer", "shape"), "capsule");

    // The shape is called box, so cube is an unknown name; the call must report that and leave the
    // earlier capsule in place.
    EXPECT_FALSE(registry.SetText(go, "MeshRenderer", "shape", "cube"));
    EXPECT_EQ(body.shape, engine::Shape::Capsule) << "a bad name changes nothing";

    auto& fx = go.AddComponent<engine::ParticleSystem>();
    // Methods are reached by name too, with their argument given as text: 4 becomes the number of
    // particles to emit.
    EXPECT_TRUE(registry.Call(go, "ParticleSystem", "Emit", "4"));
    EXPECT_EQ(fx.particleCount(), 4);
}

TEST_F(RenderScene, ConsoleTakesScreenshotsFadesAndTellsCounters) {
    engine::Console console(world.engine());
    engine::RegisterRenderConsoleCommands(console);
    // Pure green and no shapes: the first pixel's second byte is then 255, and no mesh adds to the
    // draw calls counted at the end.
    world.Create("Cam").AddComponent<engine::Camera>().backgroundColor = {0, 1, 0, 1};
    world.Step(1);

    const std::string path = TempFile("console_shot.png");
    EXPECT_EQ(console.Execute("screenshot " + path + " 64x32"), "ok");
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(data[1], 255);
    stbi_image_free(data);
    // With no size given the picture takes the renderer's 320 by 180. It overwrites the 64 by 32
    // file, so the width read next cannot be left over from the first shot.
    EXPECT_EQ(console.Execute("screenshot " + path), "ok") << "the screen's own size";
    // Reads only the image's header, so there is no pixel buffer to free.
    stbi_info(path.c_str(), &w, &h, &n);
    EXPECT_EQ(w, kWidth);
    std::filesystem::remove(path);
    EXPECT_EQ(console.Execute("screenshot " + path + " big"), "error: 'big' is no size (write it as 1280x720)");
    EXPECT_EQ(console.Execute("screenshot /nonexistent-dir/x.png"), "error: '/nonexistent-dir/x.png' could not be written");

    // Without numbers the command tells the current colour, with four it sets it. The alpha of 2
    // further down is refused, which leaves 0.5 in force for the counters.
    EXPECT_EQ(console.Execute("fade"), "0 0 0 0");
    EXPECT_EQ(console.Execute("fade 0 0 0 0.5"), "ok");
    EXPECT_EQ(console.Execute("fade"), "0 0 0 0.5");
    EXPECT_EQ(console.Execute("fade 0 0 0 2"), "error: '2' is not a number from 0 to 1");

    // The counters belong to a drawn frame, so one more is needed after the fade was set.
    world.Step(1);
    const std::string stats = console.Execute("renderstats");
    EXPECT_NE(stats.find("drawing 1\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("cameras 1\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("drawCalls 1\n"), std::string::npos) << "the fade is one draw: " << stats;
    // The reply closes with a line of its own saying end, so a reader of the console knows that no
    // more counters follow.
    EXPECT_EQ(stats.substr(stats.size() - 4), "\nend");
}

}  // namespace
}  // namespace render_test
