#pragma once
#include <cstdint>

namespace engine {

// Frame time as the game reads it. The engine's frame loop writes these at the
// start of every frame; game code reads them and sets timeScale.
class Time {
public:
    static inline float deltaTime = 0.0f;          // scaled seconds of this frame
    static inline float unscaledDeltaTime = 0.0f;  // real seconds of this frame
    static inline double time = 0.0;               // scaled seconds since start
    static inline double unscaledTime = 0.0;       // real seconds since start
    static inline float timeScale = 1.0f;          // 0 pauses play and every scaled wait
    static inline float fixedDeltaTime = 0.02f;    // physics step
    static inline std::int64_t frameCount = 0;
    static inline std::uint64_t resets = 0;  // tells frame numbers of one engine from a later one's

    // Back to the values of a fresh process (tests, new engine).
    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        time = unscaledTime = 0.0;
        timeScale = 1.0f;
        fixedDeltaTime = 0.02f;
        frameCount = 0;
        ++resets;
    }
};

}  // namespace engine
