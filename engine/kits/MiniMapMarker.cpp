/*
 * Publishes the marker's fields and combines its own flag with the component's enabled state.
 */
#include "engine/kits/MiniMapMarker.h"

#include "engine/Fields.h"

namespace engine {

void MiniMapMarker::describe(Fields& f) {
    f.field("isActive", &MiniMapMarker::isActive);
    f.field("sprite", &MiniMapMarker::sprite);
}

bool MiniMapMarker::Visible() const { return isActive && isActiveAndEnabled(); }

}  // namespace engine
