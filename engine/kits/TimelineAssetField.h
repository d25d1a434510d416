#pragma once
// Timeline assets as editor fields: a scene file names the timeline (content/timelines/<name>.json),
// null for none; the console prints the name or "none". A timeline that cannot be loaded is a load problem.
#include "engine/Fields.h"
#include "engine/kits/TimelineAsset.h"

namespace engine {

template <>
struct ValueTypeFor<TimelineAssetPtr> {
    static const ValueType& Get();
};

}  // namespace engine
