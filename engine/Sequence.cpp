/*
 * Records in a coroutine's promise what it waits for and the earliest frame it may resume on, for
 * its runner to check. An awaited child sequence runs on the parent's owner, and the parent waits
 * on the child's shared status.
 */
#include "engine/Sequence.h"

#include <exception>

#include "engine/Engine.h"

namespace engine {

void Sequence::promise_type::unhandled_exception() {
    std::string message = "unknown exception";
    try {
        // Rethrowing gives access to the exception being handled, so its message can be read.
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (Behaviour* b = owner.TryGet())
        Engine::LogCallbackError(*b, "a sequence", message.c_str());
    else
        Log::Errorf("Exception in a sequence: {}", message);
    status->stopped = true;
}

bool Sequence::await_suspend(Handle parent) {
    Behaviour* owner = parent.promise().owner.TryGet();
    // Returning false resumes the parent at once; without an owner the child is never started.
    if (!owner) return false;
    // Taken before Release empties handle_; the shared status outlives the child's coroutine.
    SequenceHandle child = handle_.promise().status;
    owner->gameObject().scene().engine().StartChildSequence(*owner, Release());
    if (child->done) return false;  // finished without waiting: go straight on
    auto& p = parent.promise();
    p.wait = WaitKind::While;
    p.keepWaiting = [child] { return !child->done; };
    p.resumeFrame = Time::frameCount + 1;
    return true;
}

void WaitAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = kind;
    p.resumeFrame = Time::frameCount + 1;
    // At time 10.0 a wait of 0.5 sets until to 10.5.
    if (kind == WaitKind::Scaled) p.until = Time::time + seconds;
    if (kind == WaitKind::Unscaled) p.until = Time::unscaledTime + seconds;
}

void WaitWhileAwaiter::await_suspend(Sequence::Handle h) {
    auto& p = h.promise();
    p.wait = WaitKind::While;
    p.keepWaiting = std::move(predicate);
    p.resumeFrame = Time::frameCount + 1;
}

}  // namespace engine
