/*
 * Copies the camera pose of a timeline onto a camera transform in LateUpdate. When there is no
 * player or it gives no pose, the camera is left where it is and only the controlling flag drops.
 */
#include "engine/kits/CinematicCameraController.h"

#include "engine/Fields.h"

namespace engine {

void CinematicCameraController::describe(Fields& f) {
    f.field("target", &CinematicCameraController::target);
    f.field("director", &CinematicCameraController::director);
    f.readOnly("controlling", &CinematicCameraController::controlling);
}

void CinematicCameraController::LateUpdate() {
    // An assigned director is used even if it has no pose; there is no fallback to the latest
    // timeline then.
    Ref<TimelinePlayer> source = director ? director : TimelinePlayer::LatestWithCamera();
    TimelinePlayer* player = source.TryGet();
    const auto pose = player ? player->CameraPose() : std::nullopt;
    if (!pose) {
        controlling_ = false;
        return;
    }
    Transform& camera = target ? *target : transform();
    camera.SetPositionAndRotation(pose->position, pose->rotation);
    controlling_ = true;
}

}  // namespace engine
