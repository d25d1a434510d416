/*
 * Builds the list of blips for the minimap from the markers in all loaded scenes. Each marker's
 * offset from the player is turned into the player's frame and divided by the range, and nothing
 * is kept between calls.
 */
#include "engine/kits/MiniMapController.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace engine {

void MiniMapController::describe(Fields& f) {
    f.field("playerTransform", &MiniMapController::playerTransform);
    f.field("range", &MiniMapController::range);
    f.field("rotateWithPlayer", &MiniMapController::rotateWithPlayer);
}

std::vector<MiniMapBlip> MiniMapController::Blips() const {
    std::vector<MiniMapBlip> out;
    glm::vec3 centre(0.0f);
    float yaw = 0.0f;  // radians about +Y
    if (const Transform* player = playerTransform.TryGet()) {
        centre = player->position();
        if (rotateWithPlayer) {
            const glm::vec3 f = player->forward();
            yaw = std::atan2(f.x, f.z);
        }
    }
    // Keeps a zero or negative range from dividing by zero or mirroring the map.
    const float r = range > 0.01f ? range : 0.01f;
    const float c = std::cos(yaw), s = std::sin(yaw);
    for (Scene* scene : Engine::Get().scenes().loadedScenes()) {
        scene->ForEachObject([&](GameObject& object) {
            if (!object.activeInHierarchy()) return;
            for (const Ref<MiniMapMarker>& marker : object.GetComponents<MiniMapMarker>()) {
                if (!marker->Visible() || marker->sprite.empty()) continue;
                const glm::vec3 d = object.transform().position() - centre;
                // Into the player's frame: right is +x, forward is +y.
                glm::vec2 p(d.x * c - d.z * s, d.x * s + d.z * c);
                p /= r;
                MiniMapBlip blip{marker, marker->sprite, p, false};
                const float len = glm::length(p);
                // The edge is a circle: (0, 2) is drawn at (0, 1), keeping its direction.
                if (len > 1.0f) {
                    blip.position = p / len;
                    blip.clamped = true;
                }
                out.push_back(std::move(blip));
            }
        });
    }
    return out;
}

}  // namespace engine
