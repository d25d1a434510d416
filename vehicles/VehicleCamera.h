#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/Transform.h"

namespace engine {
class Fields;
}

namespace CameraRelated {

// The play scene's one follow camera: looks over `target` from `distance` behind, `height` above
// and `Angle` degrees down, pulls in when something on `lineOfSightMask` is in the way, and can step
// to the fixed viewpoints in `cameraSwitchView`. Other components steer it through these fields.
class VehicleCamera : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float smooth = 0.3f;    // smoothing time of the heading, seconds
    float distance = 5.0f;  // behind the target
    float height = 1.0f;    // look-over point above the target's origin
    float Angle = 20.0f;    // pitch, degrees
    std::vector<engine::Ref<engine::Transform>> cameraSwitchView;  // entry 0: the selfie view
    int lineOfSightMask = 0;  // layers that block the view (bit N = layer N)
    float headHeight = 1.5f;  // the point of the target that must stay in view, above its origin
    float wallMargin = 0.35f; // kept from a wall in the way: more than the near clip plane (0 if negative)

    void Start() override;
    void LateUpdate() override;

    // Next viewpoint; past the last one back to following.
    void CamSwitch();
    // Behind `target` at once, turned its way, also while switched off: for a set-up that has just
    // moved the player under a paused camera, so that the pause does not show the old view.
    void SnapToTarget();
    // How far the camera may go from `target` along `direction` before something blocks it, less the
    // wall margin.
    float AdjustLineOfSight(const glm::vec3& target, const glm::vec3& direction) const;

    // 0 = following; k > 0 = at viewpoint k - 1.
    int SwitchState() const { return Switch; }

    static void describe(engine::Fields& f);

private:
    engine::Sequence StartFraming();
    // Behind the target at `distance`, `height` and `Angle`, turned with its heading as `heading`.
    void Place(engine::Transform& followed, float heading);

    float yVelocity = 0.0f;
    int Switch = 0;
    bool targetMissingLogged_ = false;
    // What the heading last followed: a new target (or the first one) is met already turned its way.
    engine::Ref<engine::Transform> followed_;
};

}  // namespace CameraRelated
