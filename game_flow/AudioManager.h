#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class Fields;
}

// A scene object that lives on across scene loads, once: the first one survives, any later copy
// removes its whole object at start.
class AudioManager : public engine::Behaviour {
public:
    static inline engine::Ref<AudioManager> instance;

    void Start() override;

    static void describe(engine::Fields& f);
};
