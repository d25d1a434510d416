/*
 * Each update works out the device time afresh from the start, the jump total and the engine's
 * unscaled time, so no error builds up between frames.
 */
#include "app/ReplayClock.h"

#include <chrono>

#include "engine/Time.h"
#include "front_end/DailyRewardManage.h"

namespace app {

ReplayClock::ReplayClock(std::int64_t startSeconds) : start_(startSeconds) { BeforeFrame(); }

ReplayClock::~ReplayClock() { DeviceClock::UseSystem(); }

std::int64_t ReplayClock::WallSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void ReplayClock::BeforeFrame() const {
    using namespace std::chrono;
    // Keeps the fraction that Seconds() cuts off: after 2.75 s of play this adds 2.75 s, Seconds()
    // only 2.
    const auto played = duration_cast<system_clock::duration>(duration<double>(engine::Time::unscaledTime));
    DeviceClock::Set(system_clock::time_point(seconds(start_ + jumped_)) + played);
}

std::int64_t ReplayClock::Seconds() const {
    return start_ + jumped_ + static_cast<std::int64_t>(engine::Time::unscaledTime);
}

void ReplayClock::Jump(std::int64_t seconds) {
    jumped_ += seconds;
    BeforeFrame();
}

}  // namespace app
