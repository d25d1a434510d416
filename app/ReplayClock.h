#pragma once
#include <cstdint>

namespace app {

// The device clock (DeviceClock, read by the rewards) during a monkey, recorded or replayed run: the
// start time, plus the game's unscaled time, plus the jumps the run made. It never reads the wall clock
// after the start, so a replay sees the very same dates. The real clock comes back when this ends.
class ReplayClock {
public:
    explicit ReplayClock(std::int64_t startSeconds);
    ~ReplayClock();
    ReplayClock(const ReplayClock&) = delete;
    ReplayClock& operator=(const ReplayClock&) = delete;

    // The wall clock now, in whole seconds since 1970: where a recording starts.
    static std::int64_t WallSeconds();

    // Sets the device clock for the frame about to run.
    void BeforeFrame() const;
    // Moves the device clock on (or back) by this many seconds, from now on.
    void Jump(std::int64_t seconds);
    std::int64_t jumped() const { return jumped_; }
    // The device clock for the coming frame, in whole seconds since 1970.
    std::int64_t Seconds() const;

private:
    std::int64_t start_;
    std::int64_t jumped_ = 0;
};

}  // namespace app
