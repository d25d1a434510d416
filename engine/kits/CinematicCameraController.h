#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/kits/TimelinePlayer.h"

namespace engine {

class Fields;

// While enabled, poses a camera from a playing timeline's camera keys after every
// frame's updates. When the timeline stops, or this controller is disabled, it
// lets go of the camera: whatever moved it before (the follow camera) takes over.
class CinematicCameraController : public Behaviour {
public:
    Ref<Transform> target;          // the camera to move; its own transform when empty
    Ref<TimelinePlayer> director;   // the timeline to follow; the latest one with camera keys when empty

    // True while it moved the camera this frame (and holds it until it lets go).
    bool controlling() const { return controlling_; }

    static void describe(Fields& f);

    void LateUpdate() override;
    void OnDisable() override { controlling_ = false; }

private:
    bool controlling_ = false;
};

}  // namespace engine
