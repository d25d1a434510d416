#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace engine {
class Fields;
}

namespace Managers {

// Plays the numbered story cues and tells the level behaviours when each one has finished.
class SoundManager : public engine::Behaviour {
public:
    static inline engine::Ref<SoundManager> instance;

    std::vector<engine::AudioClipPtr> clips;     // addressed by cue number
    engine::Ref<engine::AudioSource> m_AudioSource;  // its own, taken at start

    void PlaySound(int sound);
    // One cue; cues may overlap, each reports its own end.
    engine::Sequence PlayingSound(int sound);

    void Awake() override;
    void Start() override;

    static void describe(engine::Fields& f);
};

}  // namespace Managers
