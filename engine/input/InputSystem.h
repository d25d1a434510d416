#pragma once
#include "engine/Engine.h"

namespace engine {

// Takes in the queued device events at the start of every frame, before anything reads them.
class InputSystem : public EngineSystem {
public:
    InputSystem();  // a new engine starts with no keys held and nothing queued
    void Input() override;
};

}  // namespace engine
