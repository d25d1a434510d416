#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Fields;

// Puts its scene object on the minimap: drawn while the component is enabled,
// its object active and `isActive` set, with the named sprite.
class MiniMapMarker : public Behaviour {
public:
    MiniMapMarker() { receivesUpdates_ = false; }

    bool isActive = true;  // the shown flag
    Sprite sprite;         // what is drawn for it; no sprite, nothing drawn

    // Shown on the map: enabled, on an active object, and flagged shown.
    bool Visible() const;

    static void describe(Fields& f);
};

}  // namespace engine
