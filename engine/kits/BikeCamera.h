#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Fields;
class Transform;

// The motorbike kit's chase camera, on the player camera. While enabled it follows
// `target` (or, when that is empty, the bike last ridden) from behind: `distance` back
// along the bike's flat heading and `height` up, easing in at `damping` per second, and
// looks at the point `lookHeight` above the bike. The first frame after being enabled it
// jumps straight into place.
class BikeCamera : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 4.0f;
    float height = 2.0f;
    float lookHeight = 1.0f;
    float damping = 6.0f;

    // The transform followed now: `target`, else the ridden bike's; none when neither.
    Ref<Transform> Followed() const;

    void OnEnable() override { snap_ = true; }
    void LateUpdate() override;
    static void describe(Fields& f);  // target, distance, height, lookHeight, damping

private:
    bool snap_ = true;
};

}  // namespace engine
