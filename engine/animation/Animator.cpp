/*
 * Runs a controller's layered state machine for one game object: it holds the live parameter
 * values and a runtime record per layer, moves clips and root motion, gathers animation events and
 * calls the receivers that set IK goals. Play and SetTrigger store requests; Step acts on them,
 * taking the layers in order through StepLayer, then moves the root and calls the listeners.
 * RunIKPass clears the goals and lets the receivers fill them again. SetController rebuilds
 * params_ and layers_ parallel to the controller's own lists, so an index into one also serves the
 * other.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/animation/AnimationSystem.h"

namespace engine {

// Accepts the bare state name or the layer-qualified one. With layer "Base" and state "Run",
// "Base.Run" has 4 + 1 + 3 = 8 characters; the length is compared first, so the index of the dot
// is in range when it is read.
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
    // A default info, as returned for a bad layer or a layer without states, matches no name, not
    // even an empty one.
    if (name.empty()) return false;
    if (stateName == name) return true;
    // "Layer.State"
    return stateName.size() == layerName.size() + 1 + name.size() && stateName.substr(0, layerName.size()) == layerName &&
           stateName[layerName.size()] == '.' && stateName.substr(layerName.size() + 1) == name;
}

Animator::Animator() { receivesUpdates_ = false; }

// An animator freed without being disabled first (taken off its object at once) leaves no pointer
// behind in the system.
Animator::~Animator() {
    // Points at a local variable of a running RunIKPass, which reads it after each callback to
    // learn that this object is gone.
    if (destroyedFlag_) *destroyedFlag_ = true;
    if (system_) system_->Unregister(*this);
}

// Writable fields go through their setters, so a value written by field gets the same checks as
// one set from code. The cast picks the asset-name overload of SetController.
void Animator::describe(Fields& f) {
    f.field("controller", &Animator::controllerName,
            static_cast<void (Animator::*)(const std::string&)>(&Animator::SetController));
    f.field("applyRootMotion", &Animator::applyRootMotion, &Animator::SetApplyRootMotion);
    f.field("speed", &Animator::speed, &Animator::SetSpeed);
    f.readOnly("isHuman", &Animator::isHuman);
    f.readOnly("layerCount", &Animator::layerCount);
}

std::string Animator::Who() const { return fmt::format("Animator on '{}'", gameObject().Path()); }

// Speaks at most once per assigned controller, so a script that queries an empty animator each
// frame does not flood the log. SetController clears warnedEmpty_ and so arms it again.
void Animator::WarnEmpty(const char* what) const {
    if (warnedEmpty_) return;
    warnedEmpty_ = true;
    if (controllerName_.empty())
        Log::Warningf("{} has no controller; {} and every later request are ignored", Who(), what);
    // A named controller that failed to load was reported with its file and field already.
}

// ---- controller ----

void Animator::SetController(const std::string& assetName) {
    // The argument must not be a reference to controllerName_ itself: the pointer overload called
    // below rewrites that string before the last line reads the argument. Awake passes a copy for
    // this reason.
    controllerName_ = assetName;
    if (assetName.empty()) {
        SetController(std::shared_ptr<const AnimatorController>());
        return;
    }
    auto loaded = AnimatorController::Load(assetName);
    if (!loaded)
        Log::Errorf("{}: controller '{}' could not be loaded ({}); the animator stays empty", Who(), assetName,
                    AnimatorController::PathOf(assetName));
    SetController(std::move(loaded));
    // The pointer overload has just replaced the name, with an empty one if the load failed.
    // Putting the requested name back keeps it readable after a failure and lets WarnEmpty tell a
    // failed load from no controller at all.
    controllerName_ = assetName;
}

// Drops all runtime state: parameter values, current states, fades, pending Plays and IK goals
// start afresh, even when the same controller is set again. A null pointer leaves the animator
// with no layers and no parameters.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    controllerName_ = controller_ ? controller_->name() : std::string();
    warnedEmpty_ = false;
    params_.clear();
    layers_.clear();
    ResetIK();
    ikPass_ = false;
    if (controller_)
        for (const AnimatorLayerDef& l : controller_->layers()) ikPass_ = ikPass_ || l.ikPass;
    // Told after ikPass_ is recomputed and before the early return, so the system also hears of a
    // controller being removed.
    if (system_) system_->ControllerChanged(*this);
    if (!controller_) return;
    // One block each, made one after the other: the step reads both every frame.
    params_.reserve(controller_->parameters().size());
    layers_.reserve(controller_->layers().size());
    for (const AnimatorParameter& p : controller_->parameters()) {
        ParamValue v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        // A trigger starts unset whatever its defaultBool says; that default counts for Bool
        // parameters alone.
        v.b = p.type == AnimatorParameterType::Bool && p.defaultBool;
        params_.push_back(v);
    }
    for (size_t i = 0; i < controller_->layers().size(); ++i) {
        const AnimatorLayerDef& def = controller_->layers()[i];
        LayerRuntime l;
        // -1 marks a layer without states. StepLayer and the state queries test for it before they
        // index the state list.
        l.state = def.states.empty() ? -1 : def.defaultState;
        // The base layer starts at full weight whatever its definition says, matching
        // SetLayerWeight, which refuses to change it.
        l.weight = i == 0 ? 1.0f : def.defaultWeight;
        layers_.push_back(l);
    }
}

// ---- parameters ----

int Animator::Param(std::string_view name, AnimatorParameterType wanted, const char* what) const {
    // Turns a name into an index valid for both params_ and the controller's parameter list, or -1
    // after logging why not. The type must match exactly: GetFloat on an Int parameter is refused,
    // not converted. `what` names the public call in the message.
    if (!controller_) {
        WarnEmpty(what);
        return -1;
    }
    const int index = controller_->FindParameter(name);
    if (index < 0) {
        Log::Errorf("{}: {} of parameter '{}', which controller '{}' does not have; ignored", Who(), what, name,
                    controller_->name());
        return -1;
    }
    const AnimatorParameterType type = controller_->parameters()[static_cast<size_t>(index)].type;
    if (type != wanted) {
        Log::Errorf("{}: {} of parameter '{}', which is a {} and not a {}; ignored", Who(), what, name,
                    AnimatorParameterTypeName(type), AnimatorParameterTypeName(wanted));
        return -1;
    }
    return index;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Float, "GetFloat");
    return i < 0 ? 0.0f : params_[static_cast<size_t>(i)].f;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = Param(name, AnimatorParameterType::Float, "SetFloat");
    if (i < 0) return;
    // A NaN stored here would make Greater, Less and Equals conditions fail and NotEquals hold, so
    // the old value is kept.
    if (!std::isfinite(value)) {
        Log::Errorf("{}: SetFloat of '{}' to {}, which is not a number; ignored", Who(), name, value);
        return;
    }
    params_[static_cast<size_t>(i)].f = value;
}

int Animator::GetInteger(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Int, "GetInteger");
    return i < 0 ? 0 : params_[static_cast<size_t>(i)].i;
}

void Animator::SetInteger(std::string_view name, int value) {
    const int i = Param(name, AnimatorParameterType::Int, "SetInteger");
    if (i >= 0) params_[static_cast<size_t>(i)].i = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = Param(name, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) params_[static_cast<size_t>(i)].b = value;
}

// The flag stays set over as many steps as it takes until a transition with a Trigger condition on
// it is taken, or ResetTrigger clears it. Setting it twice before then still counts once.
void Animator::SetTrigger(std::string_view name) {
    const int i = Param(name, AnimatorParameterType::Trigger, "SetTrigger");
    if (i >= 0) params_[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = Param(name, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i >= 0) params_[static_cast<size_t>(i)].b = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Trigger, "IsTriggerSet");
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}

// A silent probe: unlike the getters it logs nothing for an unknown name or a missing controller,
// so callers can use it to find out which getter fits.
std::optional<AnimatorParameterType> Animator::ParameterType(std::string_view name) const {
    if (!controller_) return std::nullopt;
    const int i = controller_->FindParameter(name);
    if (i < 0) return std::nullopt;
    return controller_->parameters()[static_cast<size_t>(i)].type;
}

// ---- states ----

bool Animator::ValidLayer(int layer, const char* what) const {
    if (!controller_) {
        WarnEmpty(what);
        return false;
    }
    // layers_ has one entry per controller layer, so passing this test makes the index good for
    // both lists.
    if (layer >= 0 && layer < static_cast<int>(layers_.size())) return true;
    Log::Errorf("{}: {} on layer {}, but controller '{}' has {} layer(s); ignored", Who(), what, layer,
                controller_->name(), layers_.size());
    return false;
}

// Checks the request and stores it; the switch happens in the next StepLayer, and until then the
// queries still report the old state. A second Play on the same layer before that step replaces
// the first.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!controller_) {
        WarnEmpty("Play");
        return;
    }
    int foundLayer = -1, foundState = -1;
    // Layer -1 searches the layers from the base upwards and takes the first that has the state,
    // so a name used in two layers resolves to the lower index.
    if (layer == -1) {
        for (int l = 0; l < layerCount() && foundState < 0; ++l)
            if ((foundState = controller_->FindState(l, stateName)) >= 0) foundLayer = l;
    } else if (ValidLayer(layer, "Play")) {
        foundLayer = layer;
        foundState = controller_->FindState(layer, stateName);
    } else {
        return;
    }
    if (foundState < 0) {
        // Used for the message alone: the state that goes on playing, taken from the base layer
        // when the search covered all of them.
        const int keptLayer = layer == -1 ? 0 : layer;
        const AnimatorStateInfo kept = GetCurrentAnimatorStateInfo(keptLayer);
        if (layer == -1)
            Log::Errorf("{}: Play of state '{}', which no layer of controller '{}' has; it stays in '{}'", Who(),
                        stateName, controller_->name(), kept.name);
        else
            Log::Errorf("{}: Play of state '{}', which layer {} ('{}') of controller '{}' does not have; it stays in '{}'",
                        Who(), stateName, layer, GetLayerName(layer), controller_->name(), kept.name);
        return;
    }
    if (!std::isfinite(normalizedTime)) {
        Log::Errorf("{}: Play of '{}' at normalised time {}; starting it at 0", Who(), stateName, normalizedTime);
        normalizedTime = 0.0f;
    }
    const AnimatorStateDef& def = controller_->layers()[static_cast<size_t>(foundLayer)].states[static_cast<size_t>(foundState)];
    // A looping state keeps whole loops in its time: 2.5 means halfway through the third. A
    // non-looping one ends at 1, so 1.7 becomes 1.
    normalizedTime = std::max(0.0f, normalizedTime);
    if (!def.loop) normalizedTime = std::min(1.0f, normalizedTime);
    LayerRuntime& l = layers_[static_cast<size_t>(foundLayer)];
    l.pendingPlay = foundState;  // acted on at this frame's animation step
    l.pendingTime = normalizedTime;
}

// During a fade this describes the destination, since Take switches l.state at once; the state
// being left is found through GetAnimatorTransitionInfo.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!ValidLayer(layer, "GetCurrentAnimatorStateInfo")) return info;
    const LayerRuntime& l = layers_[static_cast<size_t>(layer)];
    const AnimatorLayerDef& def = controller_->layers()[static_cast<size_t>(layer)];
    if (l.state < 0) return info;
    const AnimatorStateDef& s = def.states[static_cast<size_t>(l.state)];
    info.name = s.name;
    info.layerName = def.name;
    info.pose = s.pose;
    info.length = s.length;
    info.normalizedTime = l.normalizedTime;
    info.loop = s.loop;
    info.hasRootMotion = s.hasRootMotion();
    return info;
}

// Stays quiet where GetCurrentAnimatorStateInfo would log, so it can be asked of an animator that
// has no controller.
std::string Animator::currentStateName() const {
    if (!controller_ || layers_.empty() || layers_[0].state < 0) return {};
    return controller_->layers()[0].states[static_cast<size_t>(layers_[0].state)].name;
}

bool Animator::IsInTransition(int layer) const {
    return ValidLayer(layer, "IsInTransition") && layers_[static_cast<size_t>(layer)].fadeFrom >= 0;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    AnimatorTransitionInfo info;
    if (!ValidLayer(layer, "GetAnimatorTransitionInfo")) return info;
    const LayerRuntime& l = layers_[static_cast<size_t>(layer)];
    if (l.fadeFrom < 0) return info;
    info.active = true;
    info.from = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(l.fadeFrom)].name;
    info.fromNormalizedTime = l.fadeFromTime;
    info.duration = l.fadeDuration;
    // 0.1 s into a 0.4 s fade gives 0.25. The duration test keeps the division from running on
    // zero.
    info.progress = l.fadeDuration > 0.0f ? std::clamp(l.fadeElapsed / l.fadeDuration, 0.0f, 1.0f) : 1.0f;
    return info;
}

// ---- layers ----

int Animator::layerCount() const { return static_cast<int>(layers_.size()); }

std::string Animator::GetLayerName(int layer) const {
    if (!ValidLayer(layer, "GetLayerName")) return {};
    return controller_->layers()[static_cast<size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view name) const { return controller_ ? controller_->FindLayer(name) : -1; }

float Animator::GetLayerWeight(int layer) const {
    if (!ValidLayer(layer, "GetLayerWeight")) return 0.0f;
    return layers_[static_cast<size_t>(layer)].weight;
}

// A weight of 0 also stops the layer's clip from being applied, but its state machine, events and
// transitions go on.
void Animator::SetLayerWeight(int layer, float weight) {
    if (!ValidLayer(layer, "SetLayerWeight")) return;
    if (!std::isfinite(weight)) {
        Log::Errorf("{}: SetLayerWeight of layer {} to {}; ignored", Who(), layer, weight);
        return;
    }
    if (layer == 0) return;  // the base layer always plays in full
    layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

bool Animator::isHuman() const { return controller_ && controller_->humanoid(); }

// Scales the dt given to Step. At 0 time stands still, yet Step still acts on Play requests and on
// transitions that need no exit time. Negative speeds are refused, so normalised time does not run
// backwards.
void Animator::SetSpeed(float speed) {
    if (!std::isfinite(speed) || speed < 0.0f) {
        Log::Errorf("{}: speed {} refused; it stays {}", Who(), speed, speed_);
        return;
    }
    speed_ = speed;
}

// ---- IK ----

bool Animator::ValidGoal(AvatarIKGoal goal, const char* what) const {
    const int g = static_cast<int>(goal);
    if (g >= 0 && g < static_cast<int>(goals_.size())) return true;
    Log::Errorf("{}: {} for IK goal {}, which does not exist; ignored", Who(), what, g);
    return false;
}

namespace {
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The squared length must be clearly above zero as well, because SetIKRotation normalises the
// quaternion and a zero one has no direction to keep.
bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           glm::dot(q, q) > 1e-12f;
}
}  // namespace

void Animator::SetIKPosition(AvatarIKGoal goal, const glm::vec3& position) {
    if (!ValidGoal(goal, "SetIKPosition")) return;
    if (!Finite(position)) {
        Log::Errorf("{}: SetIKPosition with a position that is not finite; ignored", Who());
        return;
    }
    goals_[static_cast<size_t>(goal)].position = position;
    // Each setter that writes a goal or the look-at must raise this flag; ResetIK skips its work
    // without it, and the value would then outlive the next pass.
    ikSet_ = true;
}

void Animator::SetIKRotation(AvatarIKGoal goal, const glm::quat& rotation) {
    if (!ValidGoal(goal, "SetIKRotation")) return;
    if (!Finite(rotation)) {
        Log::Errorf("{}: SetIKRotation with a rotation that is not finite; ignored", Who());
        return;
    }
    goals_[static_cast<size_t>(goal)].rotation = glm::normalize(rotation);
    ikSet_ = true;
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    if (!ValidGoal(goal, "SetIKPositionWeight")) return;
    if (!std::isfinite(weight)) {
        Log::Errorf("{}: SetIKPositionWeight of {}; ignored", Who(), weight);
        return;
    }
    goals_[static_cast<size_t>(goal)].positionWeight = std::clamp(weight, 0.0f, 1.0f);
    ikSet_ = true;
}

void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    if (!ValidGoal(goal, "SetIKRotationWeight")) return;
    if (!std::isfinite(weight)) {
        Log::Errorf("{}: SetIKRotationWeight of {}; ignored", Who(), weight);
        return;
    }
    goals_[static_cast<size_t>(goal)].rotationWeight = std::clamp(weight, 0.0f, 1.0f);
    ikSet_ = true;
}

// An unknown goal yields a shared default that lives as long as the program, so the returned
// reference is valid in either case. Nothing is logged, unlike in the setters.
const AnimatorIKGoalState& Animator::ikGoal(AvatarIKGoal goal) const {
    static const AnimatorIKGoalState none{};
    const int g = static_cast<int>(goal);
    if (g < 0 || g >= static_cast<int>(goals_.size())) return none;
    return goals_[static_cast<size_t>(g)];
}

glm::vec3 Animator::GetIKPosition(AvatarIKGoal goal) const { return ikGoal(goal).position; }
glm::quat Animator::GetIKRotation(AvatarIKGoal goal) const { return ikGoal(goal).rotation; }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return ikGoal(goal).positionWeight; }
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return ikGoal(goal).rotationWeight; }

void Animator::SetLookAtPosition(const glm::vec3& position) {
    if (!Finite(position)) {
        Log::Errorf("{}: SetLookAtPosition with a position that is not finite; ignored", Who());
        return;
    }
    lookAt_.position = position;
    ikSet_ = true;
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
    // The five weights are checked before the first one is stored, so one bad value leaves the
    // whole earlier setting in place.
    for (float w : {weight, bodyWeight, headWeight, eyesWeight, clampWeight})
        if (!std::isfinite(w)) {
            Log::Errorf("{}: SetLookAtWeight with a weight that is not finite; ignored", Who());
            return;
        }
    lookAt_.weight = std::clamp(weight, 0.0f, 1.0f);
    lookAt_.bodyWeight = std::clamp(bodyWeight, 0.0f, 1.0f);
    lookAt_.headWeight = std::clamp(headWeight, 0.0f, 1.0f);
    lookAt_.eyesWeight = std::clamp(eyesWeight, 0.0f, 1.0f);
    lookAt_.clampWeight = std::clamp(clampWeight, 0.0f, 1.0f);
    ikSet_ = true;
}

// Nothing set since the last reset means everything already holds its default: the write (a few
// hundred bytes an animator a frame) is skipped.
void Animator::ResetIK() {
    if (!ikSet_) return;
    goals_.fill(AnimatorIKGoalState{});
    lookAt_ = AnimatorLookAtState{};
    ikSet_ = false;
}

// ---- events ----

void Animator::AddEventListener(Behaviour& owner, std::function<void(const std::string&)> listener) {
    if (!listener) return;
    // Listeners whose owner has gone are swept out here, when a new one arrives; until then Step
    // merely skips them. There is no check for duplicates: a function added twice is called twice.
    std::erase_if(listeners_, [](const Listener& l) { return !l.owner; });
    listeners_.push_back({Ref<Behaviour>(owner), std::move(listener)});
}

// Queues the events passed between two normalised times, for Step to deliver later. The range
// includes its start and excludes its end, so an event exactly on the border of two steps fires in
// the later one alone. A step that moved no time fires nothing.
void Animator::FireEvents(const AnimatorStateDef& state, float from, float to) {
    if (state.events.empty() || !(to > from)) return;
    for (const AnimationEventSpec& e : state.events) {
        if (state.loop) {
            // Once for every loop whose event time falls in [from, to).
            for (float k = std::floor(from); k <= std::floor(to); k += 1.0f) {
                // From 0.9 to 1.2 with an event at 0.1: loop 0 gives 0.1, outside the range, and
                // loop 1 gives 1.1, inside it, so it fires once. A long step over several loops
                // fires it once for each.
                const float t = k + e.time;
                if (t >= from && t < to) firedEvents_.push_back(e.name);
            }
        } else if ((e.time >= from && e.time < to) || (e.time >= 1.0f && from < 1.0f && to >= 1.0f)) {
            firedEvents_.push_back(e.name);
        }
    }
}

// ---- stepping ----

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const ParamValue& v = params_[static_cast<size_t>(c.parameter)];
        const bool isInt = controller_->parameters()[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Int;
        const float value = isInt ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::True:
            case AnimatorConditionMode::Trigger: holds = v.b; break;
            case AnimatorConditionMode::False: holds = !v.b; break;
            case AnimatorConditionMode::Greater: holds = value > c.threshold; break;
            case AnimatorConditionMode::Less: holds = value < c.threshold; break;
            case AnimatorConditionMode::Equals: holds = value == c.threshold; break;
            case AnimatorConditionMode::NotEquals: holds = value != c.threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

// Clears just the triggers this transition asked for. Parameters are shared by all layers and
// these step in index order, so a trigger used up by layer 0 is no longer set when layer 1 looks
// at it in the same step.
void Animator::Take(LayerRuntime& l, const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorConditionMode::Trigger) params_[static_cast<size_t>(c.parameter)].b = false;
    if (t.duration > 0.0f) {
        // One fade is kept per layer. A transition taken in the middle of a fade makes the current
        // destination the new source and drops the older one.
        l.fadeFrom = l.state;
        l.fadeFromTime = l.normalizedTime;
        l.fadeDuration = t.duration;
        l.fadeElapsed = 0.0f;
    } else {
        l.fadeFrom = -1;
    }
    l.state = t.destination;
    l.normalizedTime = t.offset;
    // Forces ApplyClip to take its starting pose anew, also when a state transitions to itself and
    // l.state does not change.
    l.clipState = -1;
}

// Moves the clip's target from the pose it had when the clip began to the clip's goal, by the
// state's normalised time. The time is capped at 1, so even in a looping state the move runs once
// per entry.
void Animator::ApplyClip(LayerRuntime& l, const AnimatorStateDef& s) {
    const AnimatorClipSpec& clip = s.clip;
    if (l.clipState != l.state) {
        l.clipState = l.state;
        // Set before the lookup, so a missing target leaves the clip finished and later steps do
        // not search for it again.
        l.clipDone = true;
        l.clipTarget = clip.target.empty() ? Ref<Transform>(&transform()) : transform().Find(clip.target);
        Transform* target = l.clipTarget.TryGet();
        if (!target) {
            if (!warnedClip_)
                Log::Errorf("{}: state '{}' moves '{}', which the object does not have; its clip does nothing", Who(),
                            s.name, clip.target);
            warnedClip_ = true;
            return;
        }
        l.clipFromRotation = target->localRotation();
        l.clipFromPosition = target->localPosition();
        // The absolute value is needed because q and -q are the same rotation, with a dot product
        // of -1.
        const bool turns = clip.hasRotation && std::abs(glm::dot(l.clipFromRotation, clip.rotation)) < 1.0f - 1e-7f;
        const bool moves = clip.hasPosition && l.clipFromPosition != clip.position;
        // A target already at its goal is not written at all.
        l.clipDone = !turns && !moves;
    }
    if (l.clipDone) return;
    Transform* target = l.clipTarget.TryGet();
    if (!target) {
        // The target was destroyed while the clip was moving it.
        l.clipDone = true;
        return;
    }
    const float t = std::clamp(l.normalizedTime, 0.0f, 1.0f);
    if (clip.hasRotation) target->SetLocalRotation(glm::slerp(l.clipFromRotation, clip.rotation, t));
    if (clip.hasPosition) target->SetLocalPosition(glm::mix(l.clipFromPosition, clip.position, t));
    // Once the goal is written the clip lets go, so other code can move the target while the state
    // is still current.
    l.clipDone = t >= 1.0f;
}

// Advances one layer and takes at most one transition. The result names the state that played and
// for how many seconds, noted before a transition changes l.state, so that Step applies the root
// motion of the state that really ran.
Animator::Played Animator::StepLayer(int index, float dt) {
    LayerRuntime& l = layers_[static_cast<size_t>(index)];
    const AnimatorLayerDef& def = controller_->layers()[static_cast<size_t>(index)];
    Played played;
    if (l.state < 0) return played;

    bool entered = false;
    float before = l.normalizedTime;
    if (l.pendingPlay >= 0) {
        // A Play requested this frame: the state starts here, and this step does not advance it.
        l.state = l.pendingPlay;
        l.normalizedTime = before = l.pendingTime;
        l.pendingPlay = -1;
        // Play cuts straight to its state: a fade in progress ends here. played is left untouched
        // in this branch, so the step brings no root motion from this layer.
        l.fadeFrom = -1;
        l.clipState = -1;
        entered = true;
    } else {
        const AnimatorStateDef& s = def.states[static_cast<size_t>(l.state)];
        played.state = l.state;
        if (s.loop) {
            l.normalizedTime += dt / s.length;
            played.seconds = dt;
        } else if (l.normalizedTime < 1.0f) {
            // Only the part up to the end counts as played. At time 0.9 of a 2 s state, a dt of
            // 0.5 would reach 1.15; it stops at 1 and reports 0.1 * 2 = 0.2 s.
            const float after = std::min(1.0f, l.normalizedTime + dt / s.length);
            played.seconds = (after - l.normalizedTime) * s.length;
            l.normalizedTime = after;
        }
        FireEvents(s, before, l.normalizedTime);
        // Runs before the transitions are tried, so a fade begun by Take in this step first
        // advances in the next one. The state being faded out keeps its time running but fires no
        // events.
        if (l.fadeFrom >= 0) {
            const AnimatorStateDef& from = def.states[static_cast<size_t>(l.fadeFrom)];
            l.fadeElapsed += dt;
            l.fadeFromTime = from.loop ? l.fadeFromTime + dt / from.length : std::min(1.0f, l.fadeFromTime + dt / from.length);
            if (l.fadeElapsed >= l.fadeDuration) l.fadeFrom = -1;
        }
    }

    const AnimatorStateDef& s = def.states[static_cast<size_t>(l.state)];
    // Before the transitions: a state left at its end this step leaves its target at the goal.
    if (s.clip.present && l.weight > 0.0f) ApplyClip(l, s);
    const float now = l.normalizedTime;
    // For a loop with exit time 0.75, going from 0.7 to 0.8 lifts the floor from -1 to 0, so the
    // exit counts; going on to 0.9 leaves it at 0 and the chance is gone until the next loop. A
    // non-looping state keeps its exit open once reached.
    auto exitReached = [&](const AnimatorTransition& t) {
        if (!t.hasExitTime) return true;
        if (!s.loop) return now >= t.exitTime;
        // Looping: the exit point of some loop was passed during this step.
        return !entered && std::floor(now - t.exitTime) > std::floor(before - t.exitTime);
    };
    // Any-state transitions come before the state's own, and within each list the first that holds
    // wins, so the order in the controller is the priority. They are also tried in the step a Play
    // starts, so the played state can be left at once.
    for (const AnimatorTransition& t : def.anyStateTransitions) {
        if (t.destination == l.state && !t.canTransitionToSelf) continue;
        if (exitReached(t) && ConditionsHold(t)) {
            Take(l, t);
            return played;
        }
    }
    for (const AnimatorTransition& t : s.transitions) {
        if (exitReached(t) && ConditionsHold(t)) {
            Take(l, t);
            return played;
        }
    }
    return played;
}

// Steps the layers first, then moves the root, then calls the event listeners, so these see the
// finished state of this step.
void Animator::Step(float dt) {
    if (!controller_) return;
    // A bad dt becomes zero instead of ending the step, so Play requests and triggers are still
    // handled.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    dt *= speed_;
    firedEvents_.clear();
    Played base;
    for (int i = 0; i < layerCount(); ++i) {
        const Played p = StepLayer(i, dt);
        if (i == 0) base = p;
    }

    if (applyRootMotion_ && base.state >= 0 && base.seconds > 0.0f) {
        const AnimatorStateDef& s = controller_->layers()[0].states[static_cast<size_t>(base.state)];
        if (s.hasRootMotion()) {
            Transform& t = transform();
            // The velocity is in the object's own axes and is turned by its rotation before this
            // step's turn is added. The turn is in degrees per second about the vertical axis: 90
            // over 0.5 s gives 45 degrees.
            t.SetPosition(t.position() + t.rotation() * (s.rootVelocity * base.seconds));
            if (s.rootAngularVelocity != 0.0f)
                t.SetRotation(glm::angleAxis(glm::radians(s.rootAngularVelocity * base.seconds), glm::vec3(0, 1, 0)) *
                              t.rotation());
        }
    }

    if (firedEvents_.empty() || listeners_.empty()) return;
    // Listeners may change this animator, or even destroy it: work on copies and stop if it dies.
    const Ref<Animator> self(this);
    const std::vector<std::string> events = firedEvents_;
    const std::vector<Listener> listeners = listeners_;
    for (const std::string& name : events)
        for (const Listener& l : listeners) {
            // An earlier listener in this same loop may have destroyed this owner, so it is looked
            // up again for each call.
            Behaviour* owner = l.owner.TryGet();
            if (!owner) continue;
            Engine::Invoke(*owner, "an animation event", [&] { l.fn(name); });
            // Both lists in use are local copies, but the members must not be touched after this
            // object has died.
            if (!self) return;
        }
}

void Animator::RefreshIKReceivers() {
    // No object anywhere gained or lost a component since the list was made: it still holds.
    if (ikSeenVersion_ == GameObject::structureVersion()) return;
    ikSeenVersion_ = GameObject::structureVersion();
    const auto& components = gameObject().components();
    // The version counts changes on all objects, so a new number often means nothing here.
    // Comparing this object's components in order avoids rebuilding the list for a change
    // elsewhere.
    bool same = components.size() == ikSeen_.size();
    for (std::size_t i = 0; same && i < components.size(); ++i) same = ikSeen_[i].TryGet() == components[i].get();
    if (same) return;
    ikSeen_.clear();
    ikReceivers_.clear();
    for (const auto& c : components) {
        ikSeen_.emplace_back(c.get());
        // Only types that override OnAnimatorIK: the rest would be read and called for nothing.
        auto* b = dynamic_cast<Behaviour*>(c.get());
        // The animator is a Behaviour on the same object and leaves itself out.
        if (b && b != this && (b->updateCallbacks() & detail::kAnimatorIKCallback)) ikReceivers_.emplace_back(b);
    }
}

// Nothing anywhere freed since the receiver list was made (the structure version still the one it
// was made at) means every entry is alive: its pointer is used as it is, without a visit to its
// life token. A callback that frees something changes the version, and the checked path takes over.
Behaviour* Animator::IKReceiver(std::size_t index) const {
    const Ref<Behaviour>& r = ikReceivers_[index];
    return ikSeenVersion_ == GameObject::structureVersion() ? r.Raw() : r.TryGet();
}

// Goals last for one pass: they return to their defaults here, so a receiver has to set them again
// in each OnAnimatorIK, and values set before the pass are lost. It is called once for each layer
// marked for IK, with that layer's index.
void Animator::RunIKPass() {
    if (!controller_ || !ikPass_) return;
    ResetIK();
    // Nobody on the object answers the pass: no callback runs, so no later layer can gain a receiver.
    RefreshIKReceivers();
    if (ikReceivers_.empty()) return;
    // The destructor sets this if a callback destroys the animator; a pass run from inside a
    // callback hands the news on to the pass it interrupted.
    bool destroyed = false;
    // destroyedFlag_ points at a local variable for the length of the pass, so the outer value
    // must be put back before a normal return.
    bool* const outer = destroyedFlag_;
    destroyedFlag_ = &destroyed;
    inIKPass_ = true;
    // The layer count is read again on each round, because a callback may set another controller
    // with fewer layers.
    for (int layer = 0; layer < layerCount(); ++layer) {
        if (!controller_->layers()[static_cast<size_t>(layer)].ikPass) continue;
        // Those there and enabled as the layer's pass begins hear it; one added or enabled by a
        // callback waits for the next layer.
        RefreshIKReceivers();
        ikCalled_.clear();
        for (std::size_t i = 0; i < ikReceivers_.size(); ++i) {
            const Behaviour* b = IKReceiver(i);
            // Indexes are stored, not pointers, so that each receiver goes through IKReceiver
            // again just before its turn, when an earlier callback may have freed it.
            if (b && b->isActiveAndEnabled() && !b->pendingDestroy) ikCalled_.push_back(i);
        }
        for (std::size_t k = 0; k < ikCalled_.size(); ++k) {
            Behaviour* b = IKReceiver(ikCalled_[k]);
            // A receiver disabled by an earlier callback of this layer is passed over.
            if (!b || !b->isActiveAndEnabled()) continue;
            Engine::Invoke(*b, "OnAnimatorIK", [&] { b->OnAnimatorIK(layer); });
            if (destroyed) {  // destroyed from inside the pass: touch nothing of it
                if (outer) *outer = true;
                return;
            }
            // Leaves the inner loop, and the same test below leaves the outer one, so the pass
            // still reaches the lines that restore its state.
            if (!controller_) break;
        }
        if (!controller_) break;  // the controller was taken away inside the pass
    }
    inIKPass_ = false;
    destroyedFlag_ = outer;
}

// ---- lifecycle ----

void Animator::Awake() {
    // A controller named by the scene but not loaded yet.
    if (!controller_ && !controllerName_.empty()) SetController(std::string(controllerName_));
}

// Stepping depends on being registered: a Play or trigger requested while the animator is disabled
// stays stored and is acted on in the first step after it is enabled.
void Animator::OnEnable() { AnimationSystem::Of(gameObject().scene().engine()).Register(*this); }

void Animator::OnDisable() {
    if (system_) system_->Unregister(*this);
}

}  // namespace engine
