#pragma once
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace Serialized {

// One object hidden while a cut-scene plays; shown again at its end when it was visible before.
struct StatePreserver {
    engine::Ref<engine::GameObject> item;
    bool preState = false;  // visible before the cut-scene, so shown again after it

    static void describe(engine::Fields& f);
};

}  // namespace Serialized
