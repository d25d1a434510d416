#pragma once
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace Managers::InApp {

// In the play scene: gives the renderer of its object the material (colour) of the shop's choice.
class InAppSinglePlayerController : public engine::Behaviour {
public:
    engine::Color firstChoice;
    engine::Color SecondChoice;
    engine::Color ThirdChoice;

    void Start() override;

    static void describe(engine::Fields& f);
};

}  // namespace Managers::InApp
