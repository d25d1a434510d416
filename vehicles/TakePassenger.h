#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// A pick-up point: when the player's vehicle arrives, the screen fades in from black, the waiting
// person leaves the road and the ride's destination is shown. Works once.
class TakePassenger : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> particles;  // marks the pick-up point
    engine::Ref<engine::GameObject> helpingMale;  // the person waiting
    engine::Ref<engine::GameObject> endPosition;  // the ride's destination marker
    engine::Ref<engine::GameObject> startCanvas;
    engine::Ref<engine::Text> startText;
    engine::Ref<engine::GameObject> BlackPanel;
    engine::Ref<engine::Image> blackScreen;
    engine::Ref<engine::GameObject> male;  // optional: the person as shown after the pick-up

    // The layer of the player walking, as opposed to driving: she is told to come back with a vehicle.
    static constexpr int kOnFootLayer = 10;

    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);
};
