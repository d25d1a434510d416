#include "engine/render/FigurePose.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kTwoPi = 6.2831853f;

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A turn about the X axis (positive leans forward, towards +Z) through the point (0, pivotY, 0).
glm::mat4 AboutX(float degrees, float pivotY) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, pivotY, 0.0f));
    m = glm::rotate(m, glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f));
    return glm::translate(m, glm::vec3(0.0f, -pivotY, 0.0f));
}

glm::vec3 Apply(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// The knee of a leg of two equal segments from `hip` to `foot`, bent to the front. A foot out of
// reach is drawn in along the line to where the straight leg ends.
glm::vec3 Knee(const glm::vec3& hip, glm::vec3& foot, float segment) {
    const glm::vec3 d = foot - hip;
    const float len = glm::length(d);
    if (!(len > 1e-5f)) {
        foot = hip + glm::vec3(0.0f, -2.0f * segment, 0.0f);
        return hip + glm::vec3(0.0f, -segment, 0.0f);
    }
    const glm::vec3 dir = d / len;
    if (len >= 2.0f * segment) {
        foot = hip + dir * (2.0f * segment);
        return hip + dir * segment;
    }
    glm::vec3 bend(0.0f, -dir.z, dir.y);  // square to the leg in the figure's side plane
    if (bend.z < 0.0f) bend = -bend;
    const float bendLen = glm::length(bend);
    bend = bendLen > 1e-4f ? bend / bendLen : glm::vec3(0.0f, 0.0f, 1.0f);
    const float half = len * 0.5f;
    return hip + d * 0.5f + bend * std::sqrt(std::max(segment * segment - half * half, 0.0f));
}

// What a pose asks of the body, before the IK goals.
struct Stance {
    float drop = 0.0f;   // the hips go down by this
    float bob = 0.0f;    // the upper body goes up by this
    float lean = 0.0f;   // degrees forward about the hips
    float tilt = 0.0f;   // degrees forward of the whole figure about (0, pivot, 0): lying, falling
    float pivot = 0.0f;
    glm::vec3 hand[2];   // before the lean and drop, which carry them along
    glm::vec3 foot[2];
};

float Progress(const FigureLayerState& s) {
    const float t = Finite(s.normalizedTime);
    return s.loop ? t - std::floor(t) : std::clamp(t, 0.0f, 1.0f);
}

float Seconds(const FigureLayerState& s) { return Finite(s.normalizedTime) * std::max(Finite(s.length), 0.0f); }

void BasePose(const FigureLayerState& s, float k, float hipY, Stance& st) {
    const std::string_view pose = s.pose;
    const float t = Finite(s.normalizedTime), p = Progress(s), sec = Seconds(s);
    auto both = [&](glm::vec3 right) {
        st.hand[0] = {-right.x, right.y, right.z};
        st.hand[1] = right;
    };
    if (pose == "idle") {
        st.bob = 0.006f * k * std::sin(kTwoPi * t);
    } else if (pose == "walking" || pose == "running") {
        const bool run = pose == "running";
        const float phase = kTwoPi * 2.0f * t;  // two strides a loop
        const float swing = std::sin(phase), lift = std::cos(phase);
        const float stride = (run ? 0.36f : 0.25f) * k, raise = (run ? 0.16f : 0.07f) * k;
        st.foot[0].z += stride * swing;
        st.foot[1].z -= stride * swing;
        st.foot[0].y += raise * std::max(lift, 0.0f);
        st.foot[1].y += raise * std::max(-lift, 0.0f);
        const float arm = (run ? 0.2f : 0.16f) * k;  // arms swing against the legs
        st.hand[0].z -= arm * swing;
        st.hand[1].z += arm * swing;
        if (run) {
            for (glm::vec3& h : st.hand) h += glm::vec3(0.0f, 0.22f, 0.12f) * k;
            st.lean = 12.0f;
        }
        st.bob = (run ? 0.03f : 0.012f) * k * std::cos(2.0f * phase);
    } else if (pose == "seated" || pose == "lying") {
        if (pose == "seated") {
            st.drop = hipY - 0.47f * k;
            st.lean = -4.0f;
            st.foot[0] = {-0.13f * k, 0.03f * k, 0.45f * k};
            st.foot[1] = {0.13f * k, 0.03f * k, 0.45f * k};
            both(glm::vec3(0.15f, 0.9f, 0.3f) * k);  // on the lap once the hips are down
        } else {
            st.tilt = -90.0f;  // on the back, face up, at about a bench's height
            st.pivot = 0.62f * k;
        }
    } else if (pose == "knocking") {
        st.hand[1] = glm::vec3(0.2f, 1.3f, 0.38f + 0.06f * std::max(std::sin(kTwoPi * 3.0f * sec), 0.0f)) * k;
    } else if (pose == "picking") {
        const float bend = std::sin(3.1415927f * p);
        st.lean = 75.0f * bend;
        st.drop = 0.12f * k * bend;
        both(glm::vec3(0.12f, 0.9f - 0.2f * bend, 0.05f + 0.3f * bend) * k);
    } else if (pose == "grabbing") {
        const float reach = Smooth(p * 2.5f);
        st.lean = 10.0f * reach;
        const glm::vec3 rest = st.hand[1];
        both(glm::mix(rest, glm::vec3(0.17f, 1.0f, 0.42f) * k, reach));
    } else if (pose == "digging") {
        const float c = std::sin(kTwoPi * p);
        st.lean = 20.0f + 15.0f * c;
        st.hand[0] = glm::vec3(-0.05f, 1.05f + 0.1f * c, 0.35f) * k;
        st.hand[1] = glm::vec3(0.12f, 1.25f + 0.1f * c, 0.3f) * k;
    } else if (pose == "dialling") {
        st.hand[1] = glm::vec3(0.14f, 1.55f, 0.08f) * k;  // the phone at the ear
    } else if (pose == "flexing") {
        const float up = Smooth(p * 3.0f);
        const glm::vec3 rest = st.hand[1];
        both(glm::mix(rest, glm::vec3(0.42f, 1.5f, 0.02f) * k, up));
    } else if (pose == "riding" || pose == "mounting") {
        const float on = pose == "riding" ? 1.0f : Smooth(p);
        st.drop = 0.12f * k * on;
        st.lean = 18.0f * on;
        for (int i = 0; i < 2; ++i) {
            const float side = i == 0 ? -1.0f : 1.0f;
            st.foot[i] = glm::mix(st.foot[i], glm::vec3(0.16f * side, 0.3f, 0.25f) * k, on);
            st.hand[i] = glm::mix(st.hand[i], glm::vec3(0.25f * side, 1.1f, 0.45f) * k, on);
        }
    } else if (pose == "falling" || pose == "gettingUp") {
        const float down = pose == "falling" ? Smooth(p) : 1.0f - Smooth(p);
        st.tilt = -85.0f * down;
        const glm::vec3 rest = st.hand[1];
        both(glm::mix(rest, glm::vec3(0.5f, 1.3f, 0.0f) * k, down));
    }
    // Anything else ("none", a name no state uses) stands at rest.
}

void OverlayPose(const FigureLayerState& s, float k, Stance& st) {
    const float w = std::clamp(Finite(s.weight), 0.0f, 1.0f);
    if (w <= 0.0f) return;
    const std::string_view pose = s.pose;
    if (pose == "carrying" || pose == "carryingHigh") {
        const glm::vec3 at = pose == "carrying" ? glm::vec3(0.17f, 1.05f, 0.36f) : glm::vec3(0.2f, 1.58f, 0.12f);
        st.hand[0] = glm::mix(st.hand[0], glm::vec3(-at.x, at.y, at.z) * k, w);
        st.hand[1] = glm::mix(st.hand[1], at * k, w);
    } else if (pose == "talking") {
        const float envelope = s.loop ? 1.0f : std::sin(3.1415927f * Progress(s));
        const float wave = 0.06f * std::sin(kTwoPi * 1.5f * Seconds(s));
        st.hand[1] = glm::mix(st.hand[1], st.hand[1] + glm::vec3(0.04f, 0.25f + wave, 0.22f) * k, w * envelope);
    }
}

}  // namespace

FigurePose PoseFigure(const FigureBuild& build, const FigurePoseInput& input) {
    const float k = std::isfinite(build.size) && build.size > 0.0f ? build.size : 1.0f;
    const float hipY = 0.78f * k, hipX = 0.11f * k, shoulderY = 1.33f * k, shoulderX = 0.24f * k;
    const float segment = 0.385f * k;

    Stance st;
    st.hand[0] = Finite(build.leftHandRest) ? build.leftHandRest : glm::vec3(-0.36f, 0.9f, 0.05f) * k;
    st.hand[1] = Finite(build.rightHandRest) ? build.rightHandRest : glm::vec3(0.36f, 0.9f, 0.05f) * k;
    st.foot[0] = {-hipX, 0.03f * k, 0.0f};
    st.foot[1] = {hipX, 0.03f * k, 0.0f};
    BasePose(input.base, k, hipY, st);
    for (const FigureLayerState& o : input.overlays) OverlayPose(o, k, st);

    FigurePose pose;
    const glm::mat4 upper =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, Finite(st.bob) - Finite(st.drop), 0.0f)) *
        AboutX(Finite(st.lean), hipY);
    const glm::mat4 whole = AboutX(Finite(st.tilt), Finite(st.pivot));
    const glm::mat4 toPreWhole = glm::inverse(whole);  // a turn and a shift: always invertible
    pose.upper = whole * upper;
    pose.hands = pose.upper;
    pose.body = pose.upper;
    if (build.hasBody && std::isfinite(build.bodyTop) && std::isfinite(build.bodyBottom) &&
        build.bodyTop > build.bodyBottom) {
        const float top = build.bodyTop;
        const float squeeze = std::clamp((top - (hipY - 0.08f * k)) / (top - build.bodyBottom), 0.3f, 1.0f);
        glm::mat4 s = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, top, 0.0f));
        s = glm::scale(s, glm::vec3(1.0f, squeeze, 1.0f));
        pose.body = pose.upper * glm::translate(s, glm::vec3(0.0f, -top, 0.0f));
    }

    // The IK goals win over the pose by their weight; they are met before the whole figure's tilt
    // is undone, so that a lying figure still reaches them.
    auto goal = [&](int index, const glm::vec3& own) {
        const FigureGoal& g = input.goals[static_cast<std::size_t>(index)];
        const float w = std::clamp(Finite(g.weight), 0.0f, 1.0f);
        if (w <= 0.0f || !Finite(g.position)) return own;
        return glm::mix(own, Apply(toPreWhole, g.position), w);
    };
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const glm::vec3 hand = goal(2 + i, Apply(upper, Finite(st.hand[i]) ? st.hand[i] : glm::vec3(0.0f)));
        (i == 0 ? pose.leftHand : pose.rightHand) = Apply(whole, hand);
        pose.shoulder[static_cast<std::size_t>(i)] = Apply(pose.upper, glm::vec3(side * shoulderX, shoulderY, 0.0f));
        const glm::vec3 hip = Apply(upper, glm::vec3(side * hipX, hipY, 0.0f));
        glm::vec3 foot = goal(i, Finite(st.foot[i]) ? st.foot[i] : glm::vec3(side * hipX, 0.0f, 0.0f));
        const glm::vec3 knee = Knee(hip, foot, segment);
        pose.hip[static_cast<std::size_t>(i)] = Apply(whole, hip);
        pose.knee[static_cast<std::size_t>(i)] = Apply(whole, knee);
        pose.foot[static_cast<std::size_t>(i)] = Apply(whole, foot);
    }
    pose.limbThickness = 0.13f * k;
    return pose;
}

}  // namespace engine
