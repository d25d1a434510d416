#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Animator;
class BikeController;
class Fields;

// The motorbike kit's rider pose, on the rider (next to her Animator). While enabled and
// `ikActive`, each IK pass puts her hands and feet on the grip targets of the bike she sits
// on (the nearest BikeController above her), at `ikWeight`. A target the bike lacks is left
// to the animation. Her animator's controller needs a layer with its IK pass on.
class BikeRiderAnimation : public Behaviour {
public:
    bool ikActive = false;
    float ikWeight = 1.0f;  // 0..1

    // The bike above her in the hierarchy, none when she is not seated on one.
    Ref<BikeController> CurrentBike() const;

    void OnAnimatorIK(int layer) override;
    static void describe(Fields& f);  // ikActive, ikWeight
};

}  // namespace engine
