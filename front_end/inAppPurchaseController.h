#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace Managers::InApp {

// In the play scene: shows the prepared choice (character and vehicle) for the item that was on show in
// the shop (gameplay::count), with its HUD buttons, and points the follow camera at it.
class inAppPurchaseController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> FirstChoice;
    engine::Ref<engine::GameObject> SecondChoice;
    engine::Ref<engine::GameObject> ThirdChoice;
    engine::Ref<engine::GameObject> PlayerCam;  // carries the follow camera
    engine::Ref<engine::GameObject> buttonsForFC;
    engine::Ref<engine::GameObject> buttonsForSC;
    engine::Ref<engine::GameObject> buttonsForTC;

    void Awake() override;

    engine::Ref<engine::GameObject> getCurrentChoice() const { return CurrentChoice; }

    static void describe(engine::Fields& f);

private:
    void Choose(const engine::Ref<engine::GameObject>& choice, const engine::Ref<engine::GameObject>& buttons);
    void FollowWithCamera(const engine::Ref<engine::GameObject>& choice);

    engine::Ref<engine::GameObject> CurrentChoice;
};

}  // namespace Managers::InApp
