#pragma once

namespace engine {

// The ear of the game. Its volume is the master volume that every sound is
// scaled by; 0 silences everything (the pause pop-up does this).
class AudioListener {
public:
    static inline float volume = 1.0f;  // 0..1; read by the audio system every frame
};

}  // namespace engine
