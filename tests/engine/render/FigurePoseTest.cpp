// The poses characters are drawn in, worked out from their animator's states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/FigurePose.h"

namespace {

using engine::FigureBuild;
using engine::FigurePoseInput;
using engine::PoseFigure;

// Fills the base layer only. Overlays and hand or foot goals keep their defaults, so a test adds
// just the ones it is about.
FigurePoseInput Base(const char* pose, float normalizedTime, bool loop = true, float length = 1.2f) {
    FigurePoseInput in;
    in.base = {pose, normalizedTime, length, loop, 1.0f};
    return in;
}

// A figure of default size with a body; the lengths expected in these tests, such as 0.385 for
// half a leg, belong to that size.
FigureBuild Grown() {
    FigureBuild b;
    b.hasBody = true;
    return b;
}

TEST(FigurePoses, WalkingSwingsLegsAndArmsAgainstEachOther) {
    // A quarter stride apart the left foot is ahead and then behind; each hand swings against its leg.
    const auto a = PoseFigure(Grown(), Base("walking", 0.125f));
    const auto b = PoseFigure(Grown(), Base("walking", 0.375f));
    EXPECT_GT(a.foot[0].z, 0.15f);
    EXPECT_LT(a.foot[1].z, -0.15f);
    EXPECT_LT(b.foot[0].z, -0.15f);
    EXPECT_LT(a.leftHand.z, 0.0f);
    EXPECT_GT(a.rightHand.z, 0.1f);
    EXPECT_GT(b.leftHand.z, 0.1f);
    // Legs keep their length: the feet never leave their hips' reach, and stay on or above the ground.
    for (const auto& p : {a, b})
        for (int i = 0; i < 2; ++i) {
            // Thigh and shin are both 0.385 long, so a foot can be at most 0.77 from its hip.
            // Checking each bone catches a pose that stretches the leg to place the foot.
            EXPECT_NEAR(glm::length(p.knee[i] - p.hip[i]), 0.385f, 1e-3f);
            EXPECT_NEAR(glm::length(p.foot[i] - p.knee[i]), 0.385f, 1e-3f);
            EXPECT_GE(p.foot[i].y, 0.0f);
        }
    // Standing still, nothing swings.
    const auto idle = PoseFigure(Grown(), Base("idle", 0.3f));
    EXPECT_NEAR(idle.foot[0].z, idle.foot[1].z, 1e-4f);
}

TEST(FigurePoses, EachStateShowsItsPose) {
    // The standing figure is the yardstick for the table below, which makes the checks relative:
    // they still hold if the proportions of the figure change a little.
    const auto stand = PoseFigure(Grown(), Base("idle", 0.0f));
    struct Case {
        const char* pose;
        float time;
        bool loop;
        // what must hold against standing
        bool (*holds)(const engine::FigurePose& p, const engine::FigurePose& stand);
        const char* what;
    };
    // Poses that play once are taken at the moment that shows them: picking halfway, when the
    // figure is bent over, falling and gettingUp at their end. The unknown name must match
    // standing exactly in the hand and foot compared, not just nearly. The lambdas capture
    // nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"seated", 0.5f, true,
         [](const auto& p, const auto& s) { return p.hip[0].y < s.hip[0].y - 0.2f && p.knee[0].z > 0.3f; },
         "hips down, knees forward"},
        {"lying", 0.5f, true,
         [](const auto& p, const auto&) { return std::abs(p.foot[0].y - p.shoulder[0].y) < 0.3f; },
         "head and feet at one height"},
        {"picking", 0.5f, false,
         [](const auto& p, const auto& s) { return p.shoulder[0].z > s.shoulder[0].z + 0.3f; }, "bent over"},
        {"dialling", 0.5f, true,
         [](const auto& p, const auto& s) { return p.rightHand.y > s.rightHand.y + 0.5f; }, "a hand at the ear"},
        {"falling", 1.0f, false,
         [](const auto& p, const auto& s) { return p.shoulder[0].y < s.shoulder[0].y - 0.8f; }, "down on the ground"},
        {"gettingUp", 1.0f, false,
         [](const auto& p, const auto& s) { return std::abs(p.shoulder[0].y - s.shoulder[0].y) < 1e-3f; },
         "back on the feet"},
        {"no such pose", 0.5f, true,
         [](const auto& p, const auto& s) { return p.rightHand == s.rightHand && p.foot[0] == s.foot[0]; },
         "stands at rest"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(PoseFigure(Grown(), Base(c.pose, c.time, c.loop)), stand)) << c.pose << ": " << c.what;
}

TEST(FigurePoses, CarryingRaisesTheArmsByTheLayersWeightAndIKGoalsPlaceTheHands) {
    FigurePoseInput in = Base("walking", 0.2f);
    const auto free = PoseFigure(Grown(), in);
    // The overlay lies over the same walking input, so any difference between the two results
    // comes from this layer alone.
    in.overlays[0] = {"carrying", 0.0f, 2.0f, true, 1.0f};
    const auto carrying = PoseFigure(Grown(), in);
    EXPECT_GT(carrying.leftHand.y, free.leftHand.y + 0.1f);
    // Both hands are held equally far forward, although the walk underneath would swing them in
    // opposite directions.
    EXPECT_NEAR(carrying.leftHand.z, 0.36f, 1e-3f);
    EXPECT_NEAR(carrying.rightHand.z, 0.36f, 1e-3f);
    in.overlays[0].weight = 0.0f;  // the layer faded out: its pose is gone
    // Exact equality is meant here: a layer of weight 0 must not leave even a rounding difference.
    EXPECT_EQ(PoseFigure(Grown(), in).leftHand, free.leftHand);

    in.overlays[0].weight = 1.0f;
    // The carrying layer is back at full weight, so this also shows that a goal of weight 1
    // overrides what the layer does with that hand.
    in.goals[3] = {glm::vec3(0.3f, 1.4f, 0.5f), 1.0f};  // right hand
    in.goals[0] = {glm::vec3(-0.1f, 0.3f, 0.3f), 1.0f};  // left foot, in reach
    const auto reached = PoseFigure(Grown(), in);
    EXPECT_NEAR(glm::length(reached.rightHand - glm::vec3(0.3f, 1.4f, 0.5f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(reached.foot[0] - glm::vec3(-0.1f, 0.3f, 0.3f)), 0.0f, 1e-4f);
    // With fixed bone lengths the same foot position can be reached with the knee in front or
    // behind, so the foot check alone would not notice a leg bent backwards.
    EXPECT_GT(reached.knee[0].z, reached.hip[0].z) << "knees bend to the front";
    // Half weight puts the hand midway between its carrying place and the goal: forward it goes
    // from 0.36 towards 0.5 and stops at 0.43.
    in.goals[3].weight = 0.5f;
    const auto half = PoseFigure(Grown(), in);
    EXPECT_NEAR(glm::length(half.rightHand - glm::mix(carrying.rightHand, glm::vec3(0.3f, 1.4f, 0.5f), 0.5f)), 0.0f,
                1e-4f);
}

TEST(FigurePoses, AScaledFigurePosesAtItsSizeAndBrokenNumbersAreSafe) {
    FigureBuild small = Grown();
    small.size = 0.5f;
    // The rest positions of the hands are lengths of their own beside size, so the test shrinks
    // them too and keeps the figure in proportion.
    small.leftHandRest *= 0.5f;
    small.rightHandRest *= 0.5f;
    const auto big = PoseFigure(Grown(), Base("seated", 0.0f)), little = PoseFigure(small, Base("seated", 0.0f));
    EXPECT_NEAR(little.hip[0].y, big.hip[0].y * 0.5f, 1e-4f);
    EXPECT_NEAR(little.knee[0].z, big.knee[0].z * 0.5f, 1e-4f);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    FigureBuild broken = Grown();
    broken.size = nan;
    broken.leftHandRest = glm::vec3(inf);
    // Time, length, size, weights and goals are all broken at once, because NaN spreads through
    // arithmetic and one value let through would show up in the joints below.
    FigurePoseInput in = Base("walking", nan, true, inf);
    in.overlays[0] = {"talking", inf, nan, false, nan};
    // The two goals fail in opposite ways: this one has full weight but no usable position, the
    // next a good position but no usable weight.
    in.goals[2] = {glm::vec3(nan), 1.0f};
    in.goals[1] = {glm::vec3(0.0f, 0.5f, 0.0f), nan};
    const auto p = PoseFigure(broken, in);
    for (const glm::vec3& v : {p.leftHand, p.rightHand, p.foot[0], p.foot[1], p.knee[0], p.knee[1], p.hip[0]})
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

}  // namespace
