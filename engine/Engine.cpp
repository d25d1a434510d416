#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {
Engine* g_current = nullptr;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs one hook of every system that has it, each timed into its own busySeconds. One clock read a
// hook: each hook's end is the next one's start (the loop between them costs next to nothing). By
// index: a system may be added from inside a hook (the first sound a button plays). Returns the end time.
template <class F>
Clock::time_point ForEachSystem(const std::vector<std::unique_ptr<EngineSystem>>& systems, Clock::time_point start,
                                detail::SystemHook which, F&& hook) {
    for (size_t i = 0; i < systems.size(); ++i) {
        EngineSystem& s = *systems[i];
        if (!(s.hooks() & which)) continue;
        hook(s);
        const Clock::time_point end = Clock::now();
        s.busySeconds += Seconds(end - start);
        start = end;
    }
    return start;
}
}  // namespace

Engine::Engine() {
    previous_ = g_current;
    g_current = this;
    Time::Reset();
    scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
    scenes_.reset();  // scenes unload while the systems still exist
    for (Running& r : sequences_)
        if (r.handle) r.handle.destroy();
    sequences_.clear();
    systemLookups_.clear();
    systems_.clear();
    g_current = previous_;
}

Engine& Engine::Get() {
    if (!g_current) throw std::logic_error("No engine is running");
    return *g_current;
}
Engine* Engine::Current() { return g_current; }

void Engine::LogCallbackError(const Component& target, const char* what, const char* message) {
    ++caughtExceptions;
    Log::Errorf("{} in {} of {} on '{}': {}", "Exception", what, target.TypeName(), target.gameObject().Path(), message);
}

// ---- frame loop ----

void Engine::Frame(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (!std::isfinite(Time::timeScale) || Time::timeScale < 0.0f) {
        Log::Errorf("Time scale {} is not allowed; using 0", Time::timeScale);
        Time::timeScale = 0.0f;
    }
    inFrame_ = true;
    ++Time::frameCount;
    Time::unscaledDeltaTime = dt;
    Time::unscaledTime += dt;
    const float scaled = dt * Time::timeScale;
    Time::deltaTime = scaled;
    Time::time += scaled;

    // Each phase starts when the one before it ended: one clock read between two phases.
    Clock::time_point now = ForEachSystem(systems_, Clock::now(), detail::kInputHook, [](EngineSystem& s) { s.Input(); });

    fixedAccumulator_ += scaled;
    int steps = 0;
    const double fixed = std::max(1e-4f, Time::fixedDeltaTime);
    while (fixedAccumulator_ + 1e-9 >= fixed && steps < maxFixedStepsPerFrame) {
        Time::deltaTime = static_cast<float>(fixed);
        RunPhase(kFixedPhase);
        Clock::time_point end = Clock::now();
        timings_.scripts += Seconds(end - now);
        now = ForEachSystem(systems_, end, detail::kFixedStepHook,
                            [fixed](EngineSystem& s) { s.FixedStep(static_cast<float>(fixed)); });
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == maxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, fixed);
    Time::deltaTime = scaled;

    RunStarts();
    RunPhase(kUpdatePhase);
    Clock::time_point end = Clock::now();
    timings_.scripts += Seconds(end - now);
    ResumeSequences();
    now = Clock::now();
    timings_.sequences += Seconds(now - end);
    now = ForEachSystem(systems_, now, detail::kAnimateHook, [scaled](EngineSystem& s) { s.Animate(scaled); });
    RunPhase(kLatePhase);
    end = Clock::now();
    timings_.scripts += Seconds(end - now);
    ForEachSystem(systems_, end, detail::kRenderHook, [](EngineSystem& s) { s.Render(); });
    FinishDestroys();
    scenes_->EndOfFrame();
    inFrame_ = false;
    if (onFrameEnd) onFrameEnd();
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count; ++i) Frame(frameStep);
}

void Engine::RunSeconds(double gameSeconds) {
    // Under time scale 0 game time does not move; cap the frames so this always returns.
    const double start = Time::time;
    // Counted in double first: a huge request must not wrap round to a few frames.
    const double frames = std::ceil(gameSeconds / frameStep) * 4.0 + 4.0;
    const long long cap = frames < 9.0e15 ? static_cast<long long>(frames) : 9'000'000'000'000'000LL;
    for (long long i = 0; i < cap && Time::time - start + 1e-9 < gameSeconds; ++i) Frame(frameStep);
}

// ---- behaviours ----

void Engine::RegisterUpdate(Behaviour& b) {
    for (int p = 0; p < detail::kUpdatePhases; ++p) {
        if (!(b.updateCallbacks_ & (1u << p)) || b.updateSlots_[p] >= 0) continue;
        b.updateSlots_[p] = static_cast<int>(phases_[p].size());
        phases_[p].push_back(&b);
    }
}

void Engine::UnregisterUpdate(Behaviour& b) {
    for (int p = 0; p < detail::kUpdatePhases; ++p) {
        if (b.updateSlots_[p] < 0) continue;
        phases_[p][static_cast<size_t>(b.updateSlots_[p])] = nullptr;
        b.updateSlots_[p] = -1;
        phaseDirty_[p] = true;
    }
}

void Engine::QueueStart(Behaviour& b) { starts_.emplace_back(&b); }

void Engine::RunStarts() {
    // Start may enable more behaviours or destroy others; new ones start in the next frame's pass.
    std::vector<Ref<Behaviour>> batch;
    batch.swap(starts_);
    for (auto& ref : batch) {
        Behaviour* b = ref.TryGet();
        if (!b || b->started() || !b->isActiveAndEnabled() || b->pendingDestroy || b->gameObject().pendingDestroy)
            continue;
        b->MarkStarted();
        Invoke(*b, "Start", [&] { b->Start(); });
    }
}

void Engine::RunPhase(Phase phase) {
    static constexpr const char* kNames[] = {"FixedUpdate", "Update", "LateUpdate"};
    std::vector<Behaviour*>& list = phases_[phase];
    // By index, and only those listed when the pass began: callbacks may add and remove behaviours.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (!b || !b->started() || b->pendingDestroy || b->gameObject().pendingDestroy) continue;
        Invoke(*b, kNames[phase], [b, phase] {
            switch (phase) {
                case kFixedPhase: b->FixedUpdate(); break;
                case kUpdatePhase: b->Update(); break;
                case kLatePhase: b->LateUpdate(); break;
            }
        });
    }
    if (phaseDirty_[phase]) Compact(phase);
}

void Engine::Compact(Phase phase) {
    std::vector<Behaviour*>& list = phases_[phase];
    size_t out = 0;
    for (Behaviour* b : list) {
        if (!b) continue;
        b->updateSlots_[phase] = static_cast<int>(out);
        list[out++] = b;
    }
    list.resize(out);
    phaseDirty_[phase] = false;
}

// ---- destruction ----

void Engine::QueueDestroy(GameObject& o) {
    if (o.pendingDestroy) return;
    o.pendingDestroy = true;
    destroyObjects_.emplace_back(o);
}

void Engine::QueueDestroy(Component& c) {
    if (&c == &c.gameObject().transform()) {
        Log::Errorf("Can't remove the Transform of '{}'; destroy the object instead", c.gameObject().Path());
        return;
    }
    if (c.pendingDestroy) return;
    c.pendingDestroy = true;
    destroyComponents_.emplace_back(&c);
}

void Engine::DestroyNow(Component& c) {
    GameObject& go = c.gameObject();
    if (&c == &go.transform()) {
        Log::Errorf("Can't remove the Transform of '{}'; destroy the object instead", go.Path());
        return;
    }
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        if (b->destroyed_) return;
        b->destroyed_ = true;
        UnregisterUpdate(*b);
        if (b->enableNotified_) {
            b->enableNotified_ = false;
            Invoke(*b, "OnDisable", [b] { b->OnDisable(); });
        }
        if (b->awoken_) Invoke(*b, "OnDestroy", [b] { b->OnDestroy(); });
        b->StopAllSequences();
        DestroySequencesOf(*b);
    }
    go.RemoveComponentNow(c);
}

void Engine::DestroyNow(GameObject& root) {
    // Children first in the callbacks' eyes too: collect the branch, then notify, then free.
    std::vector<Ref<GameObject>> branch;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        branch.emplace_back(o);
        o->pendingDestroy = true;
        for (Transform* t : o->transform().children()) stack.push_back(&t->gameObject());
    }
    for (auto& ref : branch) {
        GameObject* o = ref.TryGet();
        if (!o) continue;
        std::vector<Ref<Component>> comps;
        for (const auto& c : o->components()) comps.emplace_back(c.get());
        for (auto& cr : comps) {
            auto* b = dynamic_cast<Behaviour*>(cr.TryGet());
            if (!b || b->destroyed_) continue;
            b->destroyed_ = true;
            UnregisterUpdate(*b);
                if (b->enableNotified_) {
                b->enableNotified_ = false;
                Invoke(*b, "OnDisable", [b] { b->OnDisable(); });
            }
        }
    }
    for (auto& ref : branch) {
        GameObject* o = ref.TryGet();
        if (!o) continue;
        std::vector<Ref<Component>> comps;
        for (const auto& c : o->components()) comps.emplace_back(c.get());
        for (auto& cr : comps) {
            auto* b = dynamic_cast<Behaviour*>(cr.TryGet());
            if (b && b->awoken_) Invoke(*b, "OnDestroy", [b] { b->OnDestroy(); });
            if (b) {
                b->StopAllSequences();
                DestroySequencesOf(*b);
            }
        }
    }
    // Free leaves before their parents; detach the branch from whatever it hangs under.
    if (GameObject* r = branch.front().TryGet()) {
        r->transform().DetachFromParentNoNotify();
    }
    for (auto it = branch.rbegin(); it != branch.rend(); ++it) {
        GameObject* o = it->TryGet();
        if (!o) continue;
        const bool wasChild = o->transform().parent() != nullptr;
        o->transform().DetachFromParentNoNotify();
        o->scene().FreeObject(*o, wasChild);
    }
}

void Engine::FinishDestroys() {
    // OnDestroy may destroy more; a few rounds settle it, and anything left waits a frame.
    for (int round = 0; round < 8 && (!destroyObjects_.empty() || !destroyComponents_.empty()); ++round) {
        std::vector<Ref<Component>> comps;
        comps.swap(destroyComponents_);
        for (auto& c : comps)
            if (auto* p = c.TryGet()) DestroyNow(*p);
        std::vector<Ref<GameObject>> objs;
        objs.swap(destroyObjects_);
        for (auto& o : objs)
            if (auto* p = o.TryGet()) DestroyNow(*p);
    }
}

void Engine::NotifySceneUnloaded(Scene& scene) {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneUnloaded(scene);
}

// ---- sequences ----

// A sequence's locals may point into its owner, so its frame is freed while the owner still exists.
void Engine::DestroySequencesOf(Behaviour& owner) {
    if (!owner.hadSequences_) return;
    for (Running& r : sequences_) {
        if (!r.handle || r.owner != &owner) continue;
        r.handle.promise().status->done = r.handle.promise().status->stopped = true;
        if (r.handle == resuming_) continue;  // it is running now: freed when it next suspends
        r.handle.destroy();
        r.handle = nullptr;
    }
}

SequenceHandle Engine::StartSequence(Behaviour& owner, Sequence sequence) {
    Sequence::Handle h = sequence.Release();
    if (!h) return std::make_shared<SequenceStatus>(SequenceStatus{true, true});
    SequenceHandle status = h.promise().status;
    if (!owner.gameObject().activeInHierarchy() || !owner.gameObject().scene().live() || owner.pendingDestroy ||
        owner.gameObject().pendingDestroy) {
        Log::Errorf("Sequence couldn't be started because the game object '{}' is inactive or destroyed",
                    owner.gameObject().Path());
        h.destroy();
        status->done = status->stopped = true;
        return status;
    }
    StartChildSequence(owner, h);
    return status;
}

void Engine::StartChildSequence(Behaviour& owner, Sequence::Handle h) {
    h.promise().owner = Ref<Behaviour>(owner);
    owner.hadSequences_ = true;
    sequences_.push_back({h, &owner, owner.Life(), owner.SequenceEpoch()});
    const size_t index = sequences_.size() - 1;
    Running r = sequences_[index];
    Resume(r);
    if (!r.handle) sequences_[index].handle = nullptr;
}

void Engine::Resume(Running& r) {
    auto& p = r.handle.promise();
    p.wait = WaitKind::None;
    p.keepWaiting = nullptr;
    Sequence::Handle outer = resuming_;
    resuming_ = r.handle;
    r.handle.resume();  // exceptions end up in unhandled_exception
    resuming_ = outer;
    if (r.handle.done() || !r.ownerLife->object) {
        p.status->done = true;
        r.handle.destroy();
        r.handle = nullptr;
    }
}

void Engine::ResumeSequences() {
    const size_t n = sequences_.size();
    bool removed = false;
    for (size_t i = 0; i < n; ++i) {
        {
            // Most sequences are still waiting: look at them in place, without copying the entry and its
            // shared owner token (no game code runs here until a frame is destroyed or resumed).
            Running& entry = sequences_[i];
            if (!entry.handle) {
                removed = true;
                continue;
            }
            auto& p = entry.handle.promise();
            const bool ownerGone = !entry.ownerLife->object || entry.owner->SequenceEpoch() != entry.epoch;
            if (ownerGone || p.status->stopped) {
                p.status->done = p.status->stopped = true;
                entry.handle.destroy();  // a local's destructor may start a sequence: index again below
                sequences_[i].handle = nullptr;
                removed = true;
                continue;
            }
            if (Time::frameCount < p.resumeFrame) continue;
            bool ready = true;
            switch (p.wait) {
                case WaitKind::None:
                case WaitKind::Frames:
                case WaitKind::While: break;  // the condition is asked below, on a copy
                case WaitKind::Scaled: ready = Time::time + 1e-7 >= p.until; break;
                case WaitKind::Unscaled: ready = Time::unscaledTime + 1e-7 >= p.until; break;
            }
            if (!ready) continue;
        }
        // From here on game code runs: it may start sequences (moving the list) or end the owner.
        Running r = sequences_[i];
        auto& p = r.handle.promise();
        if (p.wait == WaitKind::While) {
            bool ready = false;
            try {
                ready = !p.keepWaiting || !p.keepWaiting();
            } catch (const std::exception& e) {
                LogCallbackError(*r.owner, "a sequence's wait condition", e.what());
                p.status->done = p.status->stopped = true;
                r.handle.destroy();
                sequences_[i].handle = nullptr;
                removed = true;
                continue;
            }
            if (!ready) continue;
        }
        Resume(r);
        if (!r.handle) {
            // `sequences_` may have grown (and moved) during the resume: index again.
            sequences_[i].handle = nullptr;
            removed = true;
        }
    }
    if (removed)
        sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](const Running& r) { return !r.handle; }),
                         sequences_.end());
}

}  // namespace engine
