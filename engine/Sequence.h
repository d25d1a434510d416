#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Ref.h"

namespace engine {

class Behaviour;

// What a running sequence shares with whoever started it.
struct SequenceStatus {
    bool done = false;
    bool stopped = false;  // ended by its owner's death, deactivation or a stop
};
using SequenceHandle = std::shared_ptr<SequenceStatus>;

enum class WaitKind { None, Frames, Scaled, Unscaled, While };

// A timed routine owned by a behaviour: a C++20 coroutine that waits between
// its steps. Create one by calling a function returning Sequence, and start it
// with Behaviour::StartSequence; it runs at once up to its first wait.
class Sequence {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        std::int64_t resumeFrame = 0;  // never resumes before this frame
        double until = 0.0;           // for scaled / unscaled waits
        std::function<bool()> keepWaiting;
        SequenceHandle status = std::make_shared<SequenceStatus>();
        Ref<Behaviour> owner;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }
    bool Valid() const { return static_cast<bool>(handle_); }

    // Awaiting a sequence inside another starts it on the same owner and waits for its end.
    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Awaitables. Waits in scaled seconds do not advance while the time scale is 0;
// a wait of zero or less resumes on the next frame.
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitWhileAwaiter {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) { return {WaitKind::Scaled, seconds}; }
inline WaitAwaiter WaitUnscaled(double seconds) { return {WaitKind::Unscaled, seconds}; }
inline WaitAwaiter NextFrame() { return {WaitKind::Frames, 0.0}; }
// Checked once a frame from the next frame on; resumes when the predicate is false.
inline WaitWhileAwaiter WaitWhile(std::function<bool()> predicate) { return {std::move(predicate)}; }
inline WaitWhileAwaiter WaitUntil(std::function<bool()> predicate) {
    return {[p = std::move(predicate)] { return !p(); }};
}

}  // namespace engine
