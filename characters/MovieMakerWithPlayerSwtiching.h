#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {
class Fields;
}

namespace CameraRelated {

class VehicleCamera;

// Hands the played character's viewpoints (its children marked with Camget) to the follow
// camera, and carries the two camera buttons: the orbit view and the viewpoint switch.
class MovieMakerWithPlayerSwtiching : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> cam;  // the camera object

    void SetUpNewPlayer();
    void RotateCamera();
    void CameraSwitch();

    engine::Ref<engine::GameObject> player() const { return Player; }

    static void describe(engine::Fields& f);

private:
    // The follow camera on `cam`, taken now if SetUpNewPlayer has not run yet; none is logged.
    VehicleCamera* Camera(const char* operation);

    engine::Ref<VehicleCamera> vcamera;
    engine::Ref<engine::GameObject> Player;
};

}  // namespace CameraRelated
