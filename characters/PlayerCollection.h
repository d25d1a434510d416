#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Every item a job controller picked up, placed or dropped, in order, repeats included.
// Process-wide: it outlives scene loads (its references then read as none).
class PlayerCollection {
public:
    static std::vector<engine::Ref<engine::GameObject>>& ItemCollected();
};
