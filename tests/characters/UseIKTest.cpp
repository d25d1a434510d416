/*
 * Checks how a character's IK flags and target transforms become animator goals. The fixture
 * builds the character with its targets, a test sets flags or pairs on the component, a world step
 * runs the animation pass, and ExpectGoal reads the weights and pose from the animator. Flags and
 * pairs take effect on the goals only through that step, so goals are read after it, whereas the
 * test of the pair setters compares the target pointers directly and needs no step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "characters/UseIK.h"
#include "engine/animation/Animator.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The references below are initialised in declaration order, so world has to stay first and the
// animator ahead of the component that shares its object. The constructor body runs last, when the
// targets it hands over already exist.
struct UseIKTest : ::testing::Test {
    TestWorld world;
    GameObject& tina = world.Create("Tina");
    Animator& anim = tina.AddComponent<Animator>();
    UseIK& ik = tina.AddComponent<UseIK>();
    // Target() is called here before the fixture is fully built. That works because it touches
    // only world, which is already constructed.
    Transform& leftHand = Target("LeftGrip", {-0.3f, 1.0f, 0.5f}, {0, 0, 30});
    Transform& rightHand = Target("RightGrip", {0.3f, 1.1f, 0.5f}, {0, 0, -30});
    Transform& leftFoot = Target("LeftPedal", {-0.2f, 0.3f, 0.2f}, {10, 0, 0});
    Transform& rightFoot = Target("RightPedal", {0.2f, 0.4f, 0.2f}, {-10, 0, 0});
    Transform& face = Target("Partner", {0.0f, 1.6f, 2.0f}, {0, 0, 0});

    UseIKTest() {
        anim.SetController("character");
        ik.m_LeftHPosition = &leftHand;
        ik.m_RightHPosition = &rightHand;
        ik.m_LeftFPosition = &leftFoot;
        ik.m_RightFPosition = &rightFoot;
        ik.m_LookAtObject = &face;
    }

    Transform& Target(const std::string& name, glm::vec3 pos, glm::vec3 euler) {
        Transform& t = world.Create(name).transform();
        t.SetPosition(pos);
        t.SetEulerAngles(euler);
        return t;
    }

    // The goal holds the target's pose at full weight, or is free.
    void ExpectGoal(AvatarIKGoal goal, const Transform* target, const std::string& mode) {
        // A null target means the goal must be free, which is judged by the two weights alone. The
        // position and rotation are not compared then, as they have no effect at weight zero.
        const AnimatorIKGoalState& g = anim.ikGoal(goal);
        if (!target) {
            EXPECT_FLOAT_EQ(g.positionWeight, 0.0f) << mode << " goal " << int(goal);
            EXPECT_FLOAT_EQ(g.rotationWeight, 0.0f) << mode << " goal " << int(goal);
            return;
        }
        EXPECT_FLOAT_EQ(g.positionWeight, 1.0f) << mode << " goal " << int(goal);
        EXPECT_FLOAT_EQ(g.rotationWeight, 1.0f) << mode << " goal " << int(goal);
        EXPECT_NEAR(glm::distance(g.position, target->position()), 0.0f, 1e-5f) << mode << " goal " << int(goal);
        // A quaternion and its negative describe the same rotation, so the dot product may come
        // out as 1 or -1. The absolute value accepts both.
        EXPECT_NEAR(std::abs(glm::dot(g.rotation, target->rotation())), 1.0f, 1e-5f) << mode << " goal " << int(goal);
    }
};

}  // namespace

TEST_F(UseIKTest, EachModeHoldsItsGoalsAndTheFirstSetModeWins) {
    struct Case {
        const char* mode;
        std::function<void(UseIK&)> set;
        bool hands, feet, rightOnly, looks;
    };
    // The single-flag rows fix what a mode drives, and the rows with two flags fix the priority:
    // useHand beats isSelfie and useHandNFoot, and isSelfie beats lookingAt. In the useHand and
    // isSelfie row the look-at weight must be 0, so the losing mode adds nothing.
    const std::vector<Case> cases = {
        {"useHand", [](UseIK& k) { k.useHand = true; }, true, false, false, false},
        {"useHandNFoot", [](UseIK& k) { k.useHandNFoot = true; }, true, true, false, false},
        {"isSelfie", [](UseIK& k) { k.isSelfie = true; }, false, false, true, true},
        {"lookingAt", [](UseIK& k) { k.lookingAt = true; }, false, false, false, true},
        {"none", [](UseIK&) {}, false, false, false, false},
        {"useHand and isSelfie", [](UseIK& k) { k.useHand = k.isSelfie = true; }, true, false, false, false},
        {"useHand and useHandNFoot", [](UseIK& k) { k.useHand = k.useHandNFoot = true; }, true, false, false, false},
        {"isSelfie and lookingAt", [](UseIK& k) { k.isSelfie = k.lookingAt = true; }, false, false, true, true},
    };
    for (const Case& c : cases) {
        // The cases share one component, so a flag left over from the previous row could win over
        // the one being tested. The goals themselves are not reset: the "none" row follows
        // "lookingAt" and shows that a weight once set is released again.
        ik.useHand = ik.useHandNFoot = ik.isSelfie = ik.lookingAt = false;
        c.set(ik);
        world.Step();
        ExpectGoal(AvatarIKGoal::LeftHand, c.hands ? &leftHand : nullptr, c.mode);
        ExpectGoal(AvatarIKGoal::RightHand, (c.hands || c.rightOnly) ? &rightHand : nullptr, c.mode);
        ExpectGoal(AvatarIKGoal::LeftFoot, c.feet ? &leftFoot : nullptr, c.mode);
        ExpectGoal(AvatarIKGoal::RightFoot, c.feet ? &rightFoot : nullptr, c.mode);
        EXPECT_FLOAT_EQ(anim.lookAt().weight, c.looks ? 1.0f : 0.0f) << c.mode;
        if (c.looks) {
            EXPECT_NEAR(glm::distance(anim.lookAt().position, face.position()), 0.0f, 1e-5f) << c.mode;
        }
    }
}

TEST_F(UseIKTest, HandsFollowTargetsThatMoveAndPairsSwitchThem) {
    Transform& bagLeft = Target("BagLeft", {1, 1, 1}, {0, 90, 0});
    Transform& bagRight = Target("BagRight", {2, 1, 1}, {0, -90, 0});
    ik.bodyTransform = {HandPair{&bagLeft, &bagRight}};
    ik.useHand = true;
    world.Step();
    ExpectGoal(AvatarIKGoal::LeftHand, &leftHand, "before");

    // The pair is chosen before the item moves. The right hand must end at (2, 1.5, 3) and not at
    // (2, 1, 1), which shows that the pose is read during the step and not copied when the pair is
    // set.
    ik.SetPair(0);
    bagRight.SetPosition({2, 1.5f, 3});  // the item moves: the hand goes with it
    world.Step();
    ExpectGoal(AvatarIKGoal::LeftHand, &bagLeft, "pair 0");
    ExpectGoal(AvatarIKGoal::RightHand, &bagRight, "pair 0");
}

TEST_F(UseIKTest, PairsLeaveTargetsOfEmptyEntriesAndFeetReadLeftAndRightHand) {
    Transform& saddle = Target("Saddle", {0, 1, 0}, {0, 0, 0});
    Transform& pegL = Target("PegL", {-0.3f, 0.4f, 0}, {0, 0, 0});
    Transform& pegR = Target("PegR", {0.3f, 0.4f, 0}, {0, 0, 0});
    // Index 0 is half empty, index 1 is full and index 2 is empty on both sides. Three entries
    // make 0 to 2 the valid range, so -1 and 3 below are the nearest values outside it.
    ik.bodyTransform = {HandPair{nullptr, &saddle}, HandPair{&pegL, &pegR}, HandPair{}};

    ik.SetPair(0);
    EXPECT_EQ(ik.m_LeftHPosition, &leftHand);  // empty entry: unchanged
    EXPECT_EQ(ik.m_RightHPosition, &saddle);
    ik.SetfootPair(1);
    EXPECT_EQ(ik.m_LeftFPosition, &pegL);
    EXPECT_EQ(ik.m_RightFPosition, &pegR);
    ik.SetfootPair(2);
    EXPECT_EQ(ik.m_LeftFPosition, &pegL);
    EXPECT_EQ(ik.m_RightFPosition, &pegR);
    EXPECT_EQ(ik.m_LeftHPosition, &leftHand);  // feet pairs leave the hands alone

    for (int bad : {-1, 3}) {
        EXPECT_THROW(ik.SetPair(bad), std::out_of_range) << bad;
        EXPECT_THROW(ik.SetfootPair(bad), std::out_of_range) << bad;
    }
    // A rejected index must leave the targets as they were: the saddle from pair 0 and the peg
    // from pair 1.
    EXPECT_EQ(ik.m_RightHPosition, &saddle);
    EXPECT_EQ(ik.m_RightFPosition, &pegR);
}

TEST_F(UseIKTest, AHandWhoseTargetIsGoneIsLeftFreeWithoutBreakingThePass) {
    ik.useHand = true;
    // This first step lets the left hand take hold, so the second one has to release a goal that
    // was in use, not just leave an unused one alone.
    world.Step();
    DestroyImmediate(leftHand.gameObject());
    world.Step();
    ExpectGoal(AvatarIKGoal::LeftHand, nullptr, "destroyed target");
    ExpectGoal(AvatarIKGoal::RightHand, &rightHand, "destroyed target");
}
