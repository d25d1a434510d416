#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/animation/AnimatorController.h"

namespace engine {

class AnimationSystem;
class Fields;

// The IK goals of a humanoid rig (numbered as the usual engines number them).
enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

// What a layer is playing, as read by game code.
struct AnimatorStateInfo {
    std::string name;           // empty when the layer does not exist or nothing is loaded
    std::string layerName;
    std::string pose;
    float length = 0.0f;        // seconds
    float normalizedTime = 0.0f;  // 0..1 once through; a looping state goes on counting loops
    bool loop = false;
    bool hasRootMotion = false;

    // "Idle" or "Base.Idle".
    bool IsName(std::string_view stateName) const;
};

// A cross-fade in progress on a layer (cosmetic: the destination is already current).
struct AnimatorTransitionInfo {
    bool active = false;
    std::string from;        // the state fading out
    float fromNormalizedTime = 0.0f;
    float duration = 0.0f;   // seconds
    float progress = 1.0f;   // 0 at the start of the fade, 1 at its end
};

struct AnimatorIKGoalState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
};

struct AnimatorLookAtState {
    glm::vec3 position{0.0f};
    float weight = 0.0f;
    float bodyWeight = 0.0f;
    float headWeight = 1.0f;
    float eyesWeight = 0.0f;
    float clampWeight = 0.5f;
};

// Runs an animator-controller asset for one object: parameters, layers of states with
// transitions, layer weights, root motion and the IK pass.
//
// Timing: Play, SetTrigger and parameter changes made during a frame are acted on at
// this frame's animation step (after Update and the sequences). So the state read right
// after such a request in the same Update is still the state being left, and the new
// state is current from the next frame's Update on. Game code times waits on that.
//
// Each step, per layer: a pending Play switches state (that step does not advance it);
// otherwise the state's normalised time advances by scaled dt x speed / length (a
// non-looping state holds at 1). Then any-state transitions, then the current state's,
// are tested in order and the first that holds is taken (one per layer per step); its
// triggers are consumed. A trigger nobody consumes stays set. The destination becomes
// current at once; the transition's duration is a cross-fade for the renderer only.
//
// Root motion: with applyRootMotion on, the base layer's current state moves the
// object's transform by its local velocity (and turns it about world up) for the time
// the state actually played; a finished non-looping state adds nothing. The transform
// is moved directly (not through a character mover or rigid body).
//
// IK: after every animator has stepped, layers marked for an IK pass call
// OnAnimatorIK(layer) on the object's enabled behaviours whose type overrides it (in
// component order; one added through the untyped AddComponent counts). The goals and the look-at
// are cleared at the start of each pass, so behaviours set them in every pass; the
// values stay readable until the next pass (the renderer poses hands from them).
//
// Clips: each step, a layer of some weight whose current state has a clip moves the clip's
// target from the pose it had when the state was entered towards the clip's goal, evenly over
// the state's length (see AnimatorController.h); a state re-entered starts again from wherever
// the target is then. A target that already stands at its goal is not written, so colliders on
// still doors stay settled. A missing target is reported once and the clip does nothing.
//
// Bad input never breaks the game: an unknown state or parameter, a parameter of the
// wrong kind or a layer out of range writes an error naming the object and is ignored.
// Without a loaded controller the animator is empty: it reports no state and ignores
// requests quietly (the missing or broken asset was reported when it was loaded).
class Animator : public Behaviour {
public:
    Animator();
    ~Animator() override;
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // Scene fields: controller (asset name), applyRootMotion, speed; isHuman and layerCount
    // read only. Parameters and "state" are reached through the console's field extension
    // (AnimationRegistration.h).
    static void describe(Fields& fields);

    // The controller asset by name (content/animators/<name>.json). Resets every parameter
    // to its default and every layer to its default state and weight.
    void SetController(const std::string& assetName);
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::string& controllerName() const { return controllerName_; }
    const AnimatorController* controller() const { return controller_.get(); }
    // The controller has a layer marked for the IK pass.
    bool hasIKPass() const { return ikPass_; }

    // ---- parameters ----
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    int GetInteger(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    bool GetBool(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // The kind of a parameter, or none when the controller has no such parameter (quiet).
    std::optional<AnimatorParameterType> ParameterType(std::string_view name) const;

    // ---- states ----
    // layer -1: the first layer that has the state. normalizedTime: where it starts.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    std::string currentStateName() const;  // base layer; empty when nothing is loaded
    bool IsInTransition(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;

    // ---- layers ----
    int layerCount() const;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;  // -1 when missing
    float GetLayerWeight(int layer) const;
    // The base layer always weighs 1; setting it is ignored. Others are clamped to 0..1.
    void SetLayerWeight(int layer, float weight);

    // ---- playback ----
    bool applyRootMotion() const { return applyRootMotion_; }
    void SetApplyRootMotion(bool on) { applyRootMotion_ = on; }
    bool isHuman() const;
    float speed() const { return speed_; }
    void SetSpeed(float speed);  // 0 freezes; negative or not finite is refused

    // ---- IK (meant for OnAnimatorIK; calls elsewhere are kept until the next pass) ----
    void SetIKPosition(AvatarIKGoal goal, const glm::vec3& position);
    void SetIKRotation(AvatarIKGoal goal, const glm::quat& rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    glm::vec3 GetIKPosition(AvatarIKGoal goal) const;
    glm::quat GetIKRotation(AvatarIKGoal goal) const;
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    void SetLookAtPosition(const glm::vec3& position);
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                         float clampWeight = 0.5f);
    const AnimatorIKGoalState& ikGoal(AvatarIKGoal goal) const;
    const AnimatorLookAtState& lookAt() const { return lookAt_; }
    bool inIKPass() const { return inIKPass_; }

    // ---- animation events ----
    // Called with the event's name when a state's event time is crossed during a step,
    // through the engine's wrapper for `owner`; dropped once the owner is gone.
    void AddEventListener(Behaviour& owner, std::function<void(const std::string& eventName)> listener);

    // ---- engine ----
    void Step(float dt);  // one animation step of dt scaled seconds
    // Runs the IK pass: OnAnimatorIK(layer) on the object's other behaviours for each IK layer.
    void RunIKPass();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    int systemSlot = -1;  // index in the animation system's list

private:
    friend class AnimationSystem;
    struct ParamValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;  // bools and triggers
    };
    struct LayerRuntime {
        int state = -1;
        float normalizedTime = 0.0f;
        float weight = 0.0f;
        int pendingPlay = -1;
        float pendingTime = 0.0f;
        int fadeFrom = -1;  // state fading out, -1 when no cross-fade runs
        float fadeFromTime = 0.0f;
        float fadeDuration = 0.0f;
        float fadeElapsed = 0.0f;
        int clipState = -1;     // the state whose clip started from clipFrom*; -1: capture again
        bool clipDone = true;   // the goal is reached (or nothing to move)
        glm::quat clipFromRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 clipFromPosition{0.0f};
        Ref<Transform> clipTarget;
    };
    struct Listener {
        Ref<Behaviour> owner;
        std::function<void(const std::string&)> fn;
    };

    // Parameter lookup for an access of `wanted` kind; logs and gives -1 on a bad name or kind.
    int Param(std::string_view name, AnimatorParameterType wanted, const char* what) const;
    bool ValidLayer(int layer, const char* what) const;
    bool ValidGoal(AvatarIKGoal goal, const char* what) const;
    std::string Who() const;
    struct Played {
        int state = -1;        // the state that played during the step
        float seconds = 0.0f;  // how long it played
    };
    Played StepLayer(int index, float dt);
    void WarnEmpty(const char* what) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    void Take(LayerRuntime& layer, const AnimatorTransition& t);
    void FireEvents(const AnimatorStateDef& state, float from, float to);
    void ApplyClip(LayerRuntime& layer, const AnimatorStateDef& state);
    void ResetIK();
    // Brings ikReceivers_ up to date with the object's components (a pointer compare a frame
    // while they stay the same; the casts run again only when the list changed).
    void RefreshIKReceivers();
    Behaviour* IKReceiver(std::size_t index) const;  // null once freed

    // What every step reads comes first, in two cache lines of their own (a thousand animators do
    // not stay in cache from one frame to the next, and a line shared with the base's fields would
    // make it three). The first line also holds all that the IK pass of an animator nobody on its
    // object answers reads: the controller, the receiver list and the flags. The rest of the IK
    // pass's fields follow.
    alignas(64) std::shared_ptr<const AnimatorController> controller_;
    std::uint64_t ikSeenVersion_ = ~std::uint64_t{0};  // GameObject::structureVersion() at ikSeen_
    std::vector<Ref<Behaviour>> ikReceivers_;  // the object's behaviours whose type answers OnAnimatorIK
    bool ikPass_ = false;
    bool ikSet_ = false;  // a goal or the look-at was set since the last reset
    bool inIKPass_ = false;
    bool applyRootMotion_ = false;
    mutable bool warnedEmpty_ = false;
    bool warnedClip_ = false;
    float speed_ = 1.0f;
    std::vector<LayerRuntime> layers_;
    std::vector<ParamValue> params_;
    std::vector<std::string> firedEvents_;  // scratch for one step
    std::vector<Listener> listeners_;

    std::vector<std::size_t> ikCalled_;        // scratch: receivers enabled when a layer's pass began
    bool* destroyedFlag_ = nullptr;            // set by the destructor while an IK pass runs (see RunIKPass)
    std::array<AnimatorIKGoalState, 4> goals_{};
    AnimatorLookAtState lookAt_{};
    std::vector<Ref<Component>> ikSeen_;  // the object's components when ikReceivers_ was made

    AnimationSystem* system_ = nullptr;  // the system listing it while enabled (see AnimationSystem.h)
    std::string controllerName_;
};

}  // namespace engine
