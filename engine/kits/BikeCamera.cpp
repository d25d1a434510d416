/*
 * Keeps a camera behind a followed transform. Each LateUpdate asks Followed for the subject, works
 * out a place behind its flat heading, jumps or eases there, then turns to look at it.
 */
#include "engine/kits/BikeCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/Fields.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/kits/BikeController.h"

namespace engine {

void BikeCamera::describe(Fields& f) {
    f.field("target", &BikeCamera::target);
    f.field("distance", &BikeCamera::distance);
    f.field("height", &BikeCamera::height);
    f.field("lookHeight", &BikeCamera::lookHeight);
    f.field("damping", &BikeCamera::damping);
}

Ref<Transform> BikeCamera::Followed() const {
    if (target) return target;
    if (BikeController* bike = BikeController::ridden.TryGet()) return Ref<Transform>(&bike->transform());
    return {};
}

void BikeCamera::LateUpdate() {
    Transform* followed = Followed().TryGet();
    // Leaves snap_ set, so the jump happens on the first frame that has something to follow.
    if (!followed) return;
    glm::vec3 back = followed->forward();
    back.y = 0.0f;
    // A subject pointing straight up or down has no flat heading, so +Z stands in and avoids
    // normalising a zero vector.
    back = glm::length(back) > 1e-6f ? glm::normalize(back) : glm::vec3(0, 0, 1);
    const glm::vec3 wanted = followed->position() - back * distance + glm::vec3(0, height, 0);
    Transform& self = transform();
    if (snap_) {
        self.SetPosition(wanted);
        snap_ = false;
    } else {
        // Frame-rate independent easing towards the wanted place.
        const float t = 1.0f - std::exp(-std::max(0.0f, damping) * Time::deltaTime);
        // With damping 6 and a 1/60 s frame, t is 1 - exp(-0.1), about 0.095 of the gap.
        self.SetPosition(self.position() + (wanted - self.position()) * t);
    }
    const glm::vec3 look = followed->position() + glm::vec3(0, lookHeight, 0);
    if (glm::length(look - self.position()) > 1e-4f) self.LookAt(look);
}

}  // namespace engine
