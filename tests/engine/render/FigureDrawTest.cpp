// Characters are drawn in the pose of their animator's state, without their objects being moved.
#include <gtest/gtest.h>

#include "RenderScene.h"
#include "engine/animation/Animator.h"

namespace render_test {
namespace {

class FigureDraw : public RenderScene {
protected:
    void SetUp() override {
        RenderScene::SetUp();
        if (HasFatalFailure()) return;
        camera = &MakeCamera({-4, 0.8f, 0}, {0, 0.8f, 0});  // from the figure's left side: +Z forward is to the right
        engine::GameObject& root = world.Create("Tina");
        animator = &root.AddComponent<engine::Animator>();
        animator->SetController("character");
        body = &MakeShape("Body", engine::Shape::Capsule, {0, 0.8f, 0}, {1, 0, 0, 1}, {0.55f, 1.3f, 0.4f}, &root);
        MakeShape("Head", engine::Shape::Sphere, {0, 1.6f, 0}, {1, 1, 1, 1}, glm::vec3(0.3f), &root);
        MakeShape("LeftHand", engine::Shape::Sphere, {-0.36f, 0.9f, 0.05f}, {1, 1, 1, 1}, glm::vec3(0.1f), &root);
        MakeShape("RightHand", engine::Shape::Sphere, {0.36f, 0.9f, 0.05f}, {1, 1, 1, 1}, glm::vec3(0.1f), &root);
    }
    // The colour drawn where a point of the figure's space lands.
    Rgba Seen(const Picture& p, glm::vec3 point) {
        const glm::vec3 s = camera->WorldToScreenPoint(point);
        return p.At(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    bool Trousers(Rgba c) { return c.r > 60 && c.r < 200 && c.g < 30 && c.b < 30; }  // the body's red, darkened

    engine::Camera* camera = nullptr;
    engine::Animator* animator = nullptr;
    engine::MeshRenderer* body = nullptr;
};

TEST_F(FigureDraw, StandingOnLegsThenSeatedWithTheKneesForwardWhileTheObjectsStayPut) {
    ASSERT_NE(animator->controller(), nullptr) << "content/animators/character.json";
    world.Step(2);
    Picture standing = Read(*camera->targetTexture);
    EXPECT_EQ(renderer->stats().figures, 1);
    EXPECT_TRUE(Trousers(Seen(standing, {0, 0.08f, 0}))) << "legs below the body: " << Seen(standing, {0, 0.08f, 0});
    EXPECT_TRUE(Near(Seen(standing, {0, 0.5f, 0.42f}), kBlue)) << "nothing in front of the standing figure";

    animator->SetBool("sitting", true);  // held, or the seat state goes back to idle
    animator->Play("Sitting2");
    world.Step(3);
    Picture seated = Read(*camera->targetTexture);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).pose, "seated");
    EXPECT_TRUE(Trousers(Seen(seated, {0, 0.45f, 0.3f}))) << "thighs forward: " << Seen(seated, {0, 0.45f, 0.3f});
    EXPECT_TRUE(Near(Seen(seated, {0, 1.65f, 0}), kBlue)) << "the head went down with the hips";
    EXPECT_EQ(body->transform().localPosition(), glm::vec3(0, 0.8f, 0)) << "drawing moves no object";
}

}  // namespace
}  // namespace render_test
