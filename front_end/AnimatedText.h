#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Text.h"

// Types `message` into `textComp` one letter at a time, with an optional tick.
// The typing runs once, when the component first starts; the game manager sets
// `message` and then enables the component.
class AnimatedText : public engine::Behaviour {
public:
    float letterPaused = 0.01f;  // seconds between letters
    std::string message;
    engine::Ref<engine::Text> textComp;
    engine::AudioClipPtr TickSound;  // optional

    void Start() override;

    static void describe(engine::Fields& f);

private:
    engine::Sequence TypeText();
};
