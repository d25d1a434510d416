#pragma once
#include <vector>

#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Serialized {

// The next states one level hands out to an interaction zone, one per NPC placement.
struct NextItem {
    int level = 0;                               // the level number the entry is for
    std::vector<engine::Ref<engine::Transform>> things;  // indexed by the placements handled so far

    static void describe(engine::Fields& f);
};

}  // namespace Serialized
