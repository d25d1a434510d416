#pragma once
// Audio clips as editor fields: a scene file names the clip ("click"), null for none;
// the console prints the name or "none". A name whose clip cannot be loaded is a
// load problem (and the clip plays nothing).
#include "engine/Fields.h"
#include "engine/audio/AudioClip.h"

namespace engine {

template <>
struct ValueTypeFor<AudioClipPtr> {
    static const ValueType& Get();
};

}  // namespace engine
