#include "front_end/AnimatedText.h"

#include "engine/GameObject.h"
#include "engine/audio/AudioClipField.h"
#include "engine/Log.h"
#include "engine/audio/AudioSource.h"

void AnimatedText::Start() {
    textComp->text.clear();
    StartSequence(TypeText());
}

engine::Sequence AnimatedText::TypeText() {
    // Copy: the game manager may set a new message while this one is typing.
    const std::string letters = message;
    for (std::size_t i = 0; i < letters.size();) {
        // One character at a time: a UTF-8 lead byte goes with its continuation bytes.
        std::size_t end = i + 1;
        while (end < letters.size() && (static_cast<unsigned char>(letters[end]) & 0xC0) == 0x80) ++end;
        textComp->text.append(letters, i, end - i);
        i = end;
        co_await engine::NextFrame();
        co_await engine::Wait(letterPaused);
        if (TickSound) {
            if (auto source = GetComponent<engine::AudioSource>())
                source->PlayOneShot(TickSound, 0.9f);
            else
                engine::Log::Errorf("AnimatedText on '{}' has a tick sound but no audio source", gameObject().name);
        }
    }
}

void AnimatedText::describe(engine::Fields& f) {
    f.field("letterPaused", &AnimatedText::letterPaused);
    f.field("message", &AnimatedText::message);
    f.field("textComp", &AnimatedText::textComp);
    f.field("TickSound", &AnimatedText::TickSound);
}
