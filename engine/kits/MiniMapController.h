#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/kits/MiniMapMarker.h"

namespace engine {

class Fields;

// One marker as the minimap draws it.
struct MiniMapBlip {
    Ref<MiniMapMarker> marker;
    std::string sprite;
    glm::vec2 position{0.0f};  // on the map, -1..1 on both axes; +y is ahead of the player
    bool clamped = false;      // out of range: drawn at the map's edge
};

// The minimap canvas: centred on the player transform and turned with it, it shows
// the visible markers of the loaded scenes within `range` metres.
class MiniMapController : public Behaviour {
public:
    MiniMapController() { receivesUpdates_ = false; }

    Ref<Transform> playerTransform;
    float range = 60.0f;          // metres from the centre to the map's edge
    bool rotateWithPlayer = true; // the player's forward is up on the map

    // The markers to draw this frame (visible, with a sprite), in scene order. Without a player the map is
    // centred on the world origin, facing +Z.
    std::vector<MiniMapBlip> Blips() const;

    static void describe(Fields& f);
};

}  // namespace engine
