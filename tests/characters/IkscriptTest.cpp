/*
 * Takes one world through four stages of an Ikscript component and reads the outcome back from the
 * Animator's right-hand goal and look-at target. The component gets its Animator after the first
 * step, so the same scene covers the unset case, then both targets, then the hand alone, then the
 * switched-off state. Fields are changed first and a step is run before reading, since the weights
 * are checked as a frame leaves them.
 */
#include <gtest/gtest.h>

#include "characters/Ikscript.h"
#include "engine/animation/Animator.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

TEST(IkscriptTest, HoldsTheRightHandAndGazeWhileActiveAndFreesThemOtherwise) {
    TestWorld world;
    GameObject& body = world.Create("Mannequin");
    auto& anim = body.AddComponent<Animator>();
    anim.SetController("character");
    auto& ik = body.AddComponent<Ikscript>();
    Transform& cup = world.Create("Cup").transform();
    cup.SetPosition({0.3f, 1.2f, 0.4f});
    Transform& window = world.Create("Window").transform();
    window.SetPosition({0, 1.5f, 3});
    ik.rightHandObj = &cup;
    ik.lookObj = &window;

    world.Step();  // no animator set: nothing held
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::RightHand).positionWeight, 0.0f);

    ik.animator = &anim;
    ik.ikActive = true;
    world.Step();
    const auto& hand = anim.ikGoal(AvatarIKGoal::RightHand);
    EXPECT_FLOAT_EQ(hand.positionWeight, 1.0f);
    EXPECT_FLOAT_EQ(hand.rotationWeight, 1.0f);
    EXPECT_NEAR(glm::distance(hand.position, cup.position()), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(anim.lookAt().weight, 1.0f);
    EXPECT_NEAR(glm::distance(anim.lookAt().position, window.position()), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::LeftHand).positionWeight, 0.0f);

    ik.lookObj = nullptr;  // only what is set is held
    world.Step();
    EXPECT_FLOAT_EQ(anim.lookAt().weight, 0.0f);
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::RightHand).positionWeight, 1.0f);

    ik.ikActive = false;
    world.Step();
    // rightHandObj is still set here, so the zero weight comes from ikActive alone.
    EXPECT_FLOAT_EQ(anim.ikGoal(AvatarIKGoal::RightHand).positionWeight, 0.0f);
    EXPECT_FLOAT_EQ(anim.lookAt().weight, 0.0f);
}
