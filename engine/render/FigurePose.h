#pragma once
#include <array>
#include <glm/glm.hpp>
#include <string_view>

namespace engine {

// How a character made of simple shapes stands this frame, worked out from its animator's states.
// Everything is in the character's own space (its root object's: +Y up, +Z forward, the feet at
// y = 0), so a scaled character poses the same way at its own size. Drawing only: nothing here
// moves a transform, so a run with a window and one without play exactly alike.

// The figure's measures at rest, taken from its parts.
struct FigureBuild {
    float size = 1.0f;  // its height over a grown-up's (the head's height over 1.6)
    glm::vec3 leftHandRest{-0.36f, 0.9f, 0.05f};
    glm::vec3 rightHandRest{0.36f, 0.9f, 0.05f};
    // The body shape's top and bottom at rest; the torso is squeezed above the hips to leave the legs
    // in sight.
    float bodyTop = 1.45f, bodyBottom = 0.15f;
    bool hasBody = false;
};

// A layer's current state as the pose reads it.
struct FigureLayerState {
    std::string_view pose;  // the state's pose name ("walking", "seated", "carrying", ...)
    float normalizedTime = 0.0f;
    float length = 1.0f;    // seconds
    bool loop = true;
    float weight = 1.0f;    // the layer's weight (the base layer's is 1)
};

// An IK goal in the figure's space.
struct FigureGoal {
    glm::vec3 position{0.0f};
    float weight = 0.0f;  // 0: the pose's own place; 1: exactly at the goal
};

struct FigurePoseInput {
    FigureLayerState base;
    std::array<FigureLayerState, 3> overlays{};  // the other layers (carrying, talking); weight 0 = unused
    std::array<FigureGoal, 4> goals{};           // indexed by AvatarIKGoal: left foot, right foot, left hand, right hand
};

struct FigurePose {
    glm::mat4 upper{1.0f};  // moves the upper body's parts (torso, head) from their rest places
    glm::mat4 body{1.0f};   // the torso shape: `upper` with the squeeze above the hips
    glm::mat4 hands{1.0f};  // turns the hands as the upper body turns (their places are below)
    glm::vec3 leftHand{0.0f}, rightHand{0.0f};
    // The limbs: 0 left, 1 right. Arms run shoulder to hand, legs hip to knee to foot.
    std::array<glm::vec3, 2> shoulder{}, hip{}, knee{}, foot{};
    float limbThickness = 0.13f;  // legs; arms are thinner
};

// The pose for `input` on a figure of `build`. Names it does not know pose as standing; numbers that
// are not finite count as zero.
FigurePose PoseFigure(const FigureBuild& build, const FigurePoseInput& input);

}  // namespace engine
