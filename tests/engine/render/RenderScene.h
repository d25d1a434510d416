#pragma once
// A headless renderer over a test world, with helpers to build small scenes and read pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "support/TestWorld.h"

namespace render_test {

// A file name in the temporary folder that no other test process uses at the same time.
inline std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("schoolday_" + std::to_string(getpid()) + "_" + name)).string();
}

struct Rgba {
    int r, g, b, a;
};

// RGBA8 pixels, rows from the top down, as RenderTexture::ReadPixels gives them.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Rgba At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2), rgba.at(i + 3)};
    }
};

inline bool Near(Rgba p, Rgba want, int tolerance = 3) {
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
           std::abs(p.b - want.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

class RenderScene : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    void SetUp() override {
        renderer = &engine::AddHeadlessRenderer(world.engine(), kWidth, kHeight);
        ASSERT_TRUE(renderer->drawing()) << "headless OpenGL (EGL surfaceless, Mesa) is needed here";
    }

    // A camera at `position` looking at `target` on a blue background, drawing into a 320×180 texture.
    engine::Camera& MakeCamera(glm::vec3 position = {0, 0, -5}, glm::vec3 target = {0, 0, 0}) {
        engine::GameObject& go = world.Create("Camera");
        go.transform().SetPosition(position);
        go.transform().LookAt(target);
        auto& cam = go.AddComponent<engine::Camera>();
        cam.backgroundColor = {0, 0, 1, 1};
        cam.targetTexture = std::make_shared<engine::RenderTexture>(kWidth, kHeight);
        return cam;
    }

    engine::MeshRenderer& MakeShape(const std::string& name, engine::Shape shape, glm::vec3 position,
                                    engine::Color color, glm::vec3 size = glm::vec3(1.0f),
                                    engine::GameObject* parent = nullptr) {
        engine::GameObject& go = world.Create(name, parent);
        go.transform().SetLocalPosition(position);
        auto& r = go.AddComponent<engine::MeshRenderer>();
        r.shape = shape;
        r.color = color;
        r.size = size;
        return r;
    }

    // A sun straight down: half-strength white light over a 0.3 ambient, full-strength shadows
    // (lit ground 204, shadowed ground 77).
    engine::Light& MakeSun() {
        engine::GameObject& sun = world.Create("Sun");
        sun.transform().SetEulerAngles({90, 0, 0});
        auto& light = sun.AddComponent<engine::Light>();
        light.color = {1, 1, 1};
        light.intensity = 0.5f;
        light.ambientColor = {0.3f, 0.3f, 0.3f};
        light.shadowStrength = 1.0f;
        return light;
    }

    // The pixel where the camera sees a world point.
    static Rgba At(const Picture& p, engine::Camera& cam, glm::vec3 world) {
        const glm::vec3 s = cam.WorldToScreenPoint(world);
        return p.At(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    // One frame, then what the camera drew.
    Picture Draw(engine::Camera& cam) {
        world.Step(1);
        return Read(*cam.targetTexture);
    }
    static Picture Read(const engine::RenderTexture& t) { return {t.width(), t.height(), t.ReadPixels()}; }

    testing_support::TestWorld world;
    engine::Renderer* renderer = nullptr;
};

}  // namespace render_test
