#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// An animator-controller asset: the state machine that Animator components run.
// It is immutable once parsed and shared by every animator that names it.
//
// File format (content/animators/<name>.json); unknown fields are errors so that
// a typo never silently becomes a default:
//   {
//     "humanoid": true,                       // optional, default false
//     "parameters": [ {"name": "Run", "type": "bool", "default": false}, ... ],
//         // type: "float" | "int" | "bool" | "trigger"; default optional (0 / false)
//     "layers": [ {
//         "name": "Base", "weight": 1, "ikPass": true,   // weight and ikPass optional
//         "defaultState": "Idle",                        // optional: the first state
//         "states": [ {
//             "name": "Idle", "length": 2.0, "loop": true, "pose": "idle",
//             "rootMotion": {"velocity": [0, 0, 1], "angularVelocity": 0},  // optional
//             "events": [ {"time": 0.5, "name": "Strike"} ],                // optional
//             "clip": {"target": "Hinge", "rotation": [0, -90, 0], "position": [0, 0, 0]},  // optional
//             "transitions": [ <transition>, ... ] } ],                     // optional
//         "anyState": [ <transition>, ... ] } ]                             // optional
//   }
//   <transition>: {"to": "Walk", "conditions": [ {"param": "Vertical", "op": "greater", "value": 0.1} ],
//                  "exitTime": 0.9, "duration": 0.2, "offset": 0, "canTransitionToSelf": false}
//     op: "true" | "false" (bool), "trigger" (trigger), "greater" | "less" | "equals" |
//         "notEquals" (float or int; value required). A transition needs a condition, an
//         exit time, or both. exitTime is normalised state time; duration is the cross-fade
//         in seconds; offset the normalised time the destination starts at.
//   Root-motion velocity is in the object's local frame (units/s, +Z forward); angular
//   velocity is degrees/s about the world up axis. Event time is normalised state time.
//   A clip moves one transform, "target" (a path below the animator's object, as Transform::Find
//   takes it; absent: the object itself), to a local rotation (Euler degrees) and/or local
//   position over the state's length: from the pose it had when the state was entered, evenly in
//   normalised time (a turn the shorter way round), holding the goal from then on. So a door leaf
//   on a hinge swings open in its open state and back in its closing one, from wherever a cut-short
//   swing left it.
//
// Pose names are what the renderer shows for a state. The ones in use: idle, walking,
// running, grabbing, knocking, picking, digging, seated, lying, dialling, flexing,
// mounting, riding, falling, gettingUp, carrying, carryingHigh, talking, none (an empty
// layer state); doors: closed, openInward, closingInward, openOutward, closingOutward;
// tailgates: closed, open, closing. Normalised time tells the renderer how far a
// non-looping pose has got.

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
const char* AnimatorParameterTypeName(AnimatorParameterType type);  // "float", "int", "bool", "trigger"

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { True, False, Trigger, Greater, Less, Equals, NotEquals };

struct AnimatorCondition {
    int parameter = 0;  // index into parameters()
    AnimatorConditionMode mode = AnimatorConditionMode::True;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int destination = 0;  // state index in the same layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;    // normalised
    float duration = 0.0f;    // seconds of cross-fade
    float offset = 0.0f;      // normalised start time in the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimationEventSpec {
    float time = 0.0f;  // normalised
    std::string name;
};

struct AnimatorClipSpec {
    bool present = false;
    std::string target;  // path below the animator's object; empty: the object itself
    bool hasRotation = false;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // local
    bool hasPosition = false;
    glm::vec3 position{0.0f};  // local
};

struct AnimatorStateDef {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = false;
    glm::vec3 rootVelocity{0.0f};      // local units/s
    float rootAngularVelocity = 0.0f;  // degrees/s about world up
    std::string pose;
    std::vector<AnimatorTransition> transitions;
    std::vector<AnimationEventSpec> events;
    AnimatorClipSpec clip;
    bool hasRootMotion() const { return rootVelocity != glm::vec3(0.0f) || rootAngularVelocity != 0.0f; }
};

struct AnimatorLayerDef {
    std::string name;
    float defaultWeight = 1.0f;
    bool ikPass = false;
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransition> anyStateTransitions;
};

class AnimatorController {
public:
    struct ParseResult {
        std::shared_ptr<const AnimatorController> controller;  // none when there were errors
        std::vector<std::string> errors;                       // each names the source and the field
    };

    // Parses JSON text; `source` names the file in every error message.
    static ParseResult Parse(std::string_view text, const std::string& source);
    static ParseResult ParseFile(const std::string& path);

    // The asset content/animators/<name>.json, parsed once and shared. Problems are
    // written to the error log (once per asset) and give none.
    static std::shared_ptr<const AnimatorController> Load(const std::string& name);
    static void ClearCache();
    // Folder that holds "animators/"; the source tree's content folder unless changed.
    static void SetContentRoot(const std::string& folder);
    static const std::string& ContentRoot();
    static std::string PathOf(const std::string& name);
    // Every problem of every <contentDir>/animators/*.json, for the content check.
    static std::vector<std::string> CheckAll(const std::string& contentDir);

    const std::string& name() const { return name_; }
    const std::string& source() const { return source_; }
    bool humanoid() const { return humanoid_; }
    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorLayerDef>& layers() const { return layers_; }

    int FindParameter(std::string_view name) const;          // -1 when missing
    int FindLayer(std::string_view name) const;              // -1 when missing
    int FindState(int layer, std::string_view name) const;   // -1 when missing; accepts "Layer.State"

private:
    friend class AnimatorControllerParser;
    std::string name_;
    std::string source_;
    bool humanoid_ = false;
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorLayerDef> layers_;
};

}  // namespace engine
