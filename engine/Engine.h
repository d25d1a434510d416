#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Sequence.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace detail {
// The frame hooks of an engine system, one bit each.
enum SystemHook : std::uint8_t { kInputHook = 1, kFixedStepHook = 2, kAnimateHook = 4, kRenderHook = 8 };
inline constexpr std::uint8_t kAllSystemHooks = 0xff;
}  // namespace detail

// A service that joins the frame loop: physics, animation, audio, drawing...
// Each hook is called at its place in the frame order.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void Input() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void Animate(float /*dt*/) {}
    virtual void Render() {}
    virtual void SceneUnloaded(Scene& /*scene*/) {}

    // Seconds spent in Input, FixedStep, Animate and Render so far; the engine adds them up with
    // steady_clock (one clock read a hook) so that benchmarks can split a frame by system.
    double busySeconds = 0.0;

    // The frame hooks the engine calls (SystemHook bits): those its type overrides (see AddSystem).
    std::uint8_t hooks() const { return hooks_; }

private:
    friend class Engine;
    std::uint8_t hooks_ = detail::kAllSystemHooks;
};

namespace detail {
// The frame hooks T overrides. A hook counts as inherited only when lookup finds EngineSystem's own
// (empty) one; one out of reach here (a private override) counts as overridden.
template <class T>
constexpr std::uint8_t SystemHooksOf() {
    std::uint8_t bits = 0;
    if constexpr (requires { &T::Input; }) {
        if (!std::is_same_v<decltype(&T::Input), void (EngineSystem::*)()>) bits |= kInputHook;
    } else {
        bits |= kInputHook;
    }
    if constexpr (requires { &T::FixedStep; }) {
        if (!std::is_same_v<decltype(&T::FixedStep), void (EngineSystem::*)(float)>) bits |= kFixedStepHook;
    } else {
        bits |= kFixedStepHook;
    }
    if constexpr (requires { &T::Animate; }) {
        if (!std::is_same_v<decltype(&T::Animate), void (EngineSystem::*)(float)>) bits |= kAnimateHook;
    } else {
        bits |= kAnimateHook;
    }
    if constexpr (requires { &T::Render; }) {
        if (!std::is_same_v<decltype(&T::Render), void (EngineSystem::*)()>) bits |= kRenderHook;
    } else {
        bits |= kRenderHook;
    }
    return bits;
}
}  // namespace detail

// Seconds the frame loop spent on the behaviours' callbacks and on resuming sequences so far.
struct FrameTimings {
    double scripts = 0.0;    // Start, FixedUpdate, Update, LateUpdate
    double sequences = 0.0;
};

// Owns the scenes and runs the frame loop. Frame order:
//   input → fixed steps (FixedUpdate, physics and triggers) → Start of new behaviours →
//   Update → sequences resumed → animation (IK pass included) → LateUpdate → render →
//   end of frame (destroys, then scene switches).
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; throws when there is none so that nothing touches a null.
    static Engine& Get();
    static Engine* Current();

    SceneManager& scenes() { return *scenes_; }
    Scene& activeScene() { return scenes_->activeScene(); }

    // One frame of `dt` real seconds (scaled by Time::timeScale for game time).
    void Frame(float dt);
    void RunFrames(int count);                // fixed step frames
    void RunSeconds(double gameSeconds);      // fixed step frames covering that much game time
    float frameStep = 1.0f / 60.0f;           // fixed step of headless runs
    bool InFrame() const { return inFrame_; }
    int maxFixedStepsPerFrame = 8;
    // Runs after every frame, whoever drives the frames (window, console, autoplay, monkey, replay): the
    // recorder's state hashes and its fenced device clock hang here. Empty: nothing.
    std::function<void()> onFrameEnd;

    // A frame hook that the system's type does not override is not called (nor timed). The type is
    // known here only when the system is exactly a T; one of a type derived from T gets every hook.
    template <class T>
    T& AddSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        ref.hooks_ = typeid(ref) == typeid(T) ? detail::SystemHooksOf<T>() : detail::kAllSystemHooks;
        systems_.push_back(std::move(system));
        systemLookups_.clear();
        return ref;
    }
    // Asked very often (every navigation query finds its system): the answer per type is kept
    // until the next AddSystem. Keyed by the type's type_info object (a second one for the same
    // type only costs a second entry with the same answer).
    template <class T>
    T* GetSystem() const {
        const std::type_info* type = &typeid(T);
        for (const SystemLookup& l : systemLookups_)
            if (l.type == type) return static_cast<T*>(l.system);
        T* found = nullptr;
        for (const auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        systemLookups_.push_back({type, found});
        return found;
    }

    // Calls fn for the behaviour; any exception is logged with the component's
    // type and the object's path and the frame goes on.
    template <class F>
    static void Invoke(const Component& target, const char* what, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            LogCallbackError(target, what, e.what());
        } catch (...) {
            LogCallbackError(target, what, "unknown exception");
        }
    }
    static void LogCallbackError(const Component& target, const char* what, const char* message);
    // Exceptions the wrapper has caught since the process started: each is a fault, and the monkey
    // (app/Monkey.h) stops on the first.
    static inline std::uint64_t caughtExceptions = 0;

    // Behaviour bookkeeping.
    void RegisterUpdate(Behaviour& b);
    void UnregisterUpdate(Behaviour& b);
    void QueueStart(Behaviour& b);
    void QueueDestroy(GameObject& o);
    void QueueDestroy(Component& c);
    void DestroyNow(GameObject& o);
    void DestroyNow(Component& c);
    SequenceHandle StartSequence(Behaviour& owner, Sequence sequence);
    void StartChildSequence(Behaviour& owner, Sequence::Handle child);
    std::size_t runningSequences() const { return sequences_.size(); }
    // The behaviours called in each of FixedUpdate, Update and LateUpdate, in call order (a
    // behaviour is listed only for the callbacks its type overrides; empty slots are skipped).
    const std::vector<Behaviour*>& updateList() const { return phases_[kUpdatePhase]; }
    const std::vector<Behaviour*>& fixedUpdateList() const { return phases_[kFixedPhase]; }
    const std::vector<Behaviour*>& lateUpdateList() const { return phases_[kLatePhase]; }
    const FrameTimings& timings() const { return timings_; }
    const std::vector<std::unique_ptr<EngineSystem>>& systems() const { return systems_; }
    void NotifySceneUnloaded(Scene& scene);

private:
    struct Running {
        Sequence::Handle handle;
        Behaviour* owner;
        std::shared_ptr<LifeToken> ownerLife;
        std::uint32_t epoch;
    };
    // Indices into phases_, in the order of the behaviours' callback bits.
    enum Phase { kFixedPhase = 0, kUpdatePhase = 1, kLatePhase = 2 };
    void RunStarts();
    void RunPhase(Phase phase);
    void ResumeSequences();
    void FinishDestroys();
    void Compact(Phase phase);
    void Resume(Running& r);
    void DestroySequencesOf(Behaviour& owner);

    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    // One list per phase, each in registration order: the order of calls is the same as walking
    // every behaviour and skipping those whose type leaves the callback empty.
    std::vector<Behaviour*> phases_[detail::kUpdatePhases];
    bool phaseDirty_[detail::kUpdatePhases] = {false, false, false};
    std::vector<Ref<Behaviour>> starts_;
    std::vector<Running> sequences_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    double fixedAccumulator_ = 0.0;
    Engine* previous_ = nullptr;
    bool inFrame_ = false;
    Sequence::Handle resuming_;  // the sequence running right now, which may not be freed under itself
    FrameTimings timings_;
    struct SystemLookup {
        const std::type_info* type;
        void* system;  // a T* for that type, or null when there is none
    };
    mutable std::vector<SystemLookup> systemLookups_;
};

}  // namespace engine
