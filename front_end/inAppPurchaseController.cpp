/*
 * Turns the shop's static item index into one active player object when the play scene wakes.
 * Awake reads gameplay::count, then runs two steps: Choose switches the objects and buttons, and
 * FollowWithCamera records the choice and aims the camera. The index crosses scenes because it is
 * a static member, so no shop object has to survive the load.
 */
#include "front_end/inAppPurchaseController.h"

#include "engine/Log.h"
#include "engine/Transform.h"
#include "front_end/gameplay.h"
#include "vehicles/VehicleCamera.h"

namespace Managers::InApp {

void inAppPurchaseController::Choose(const engine::Ref<engine::GameObject>& choice,
                                     const engine::Ref<engine::GameObject>& buttons) {
    // Works by exclusion: with count 1, FirstChoice and ThirdChoice go inactive, then SecondChoice
    // is activated. The other button groups are not touched here, so their state comes from the
    // scene.
    for (const auto* other : {&FirstChoice, &SecondChoice, &ThirdChoice})
        if (!(*other == choice)) (*other)->SetActive(false);
    choice->SetActive(true);
    buttons->SetActive(true);
}

void inAppPurchaseController::FollowWithCamera(const engine::Ref<engine::GameObject>& choice) {
    // Recorded before the camera check, so getCurrentChoice() still answers when the camera
    // component is missing.
    CurrentChoice = choice;
    auto camera = PlayerCam->GetComponent<CameraRelated::VehicleCamera>();
    if (!camera) {
        engine::Log::Errorf("inAppPurchaseController on '{}': the player camera '{}' has no VehicleCamera",
                            gameObject().name, PlayerCam->name);
        return;
    }
    // Hands over the address of the object's own transform, not a copied position, so later
    // movement shows through it.
    camera->target = &choice->transform();
}

void inAppPurchaseController::Awake() {
    switch (gameplay::count) {
        case 1:
            Choose(SecondChoice, buttonsForSC);
            FollowWithCamera(SecondChoice);
            break;
        case 2:
            Choose(ThirdChoice, buttonsForTC);
            FollowWithCamera(ThirdChoice);
            break;
        case 0:
            Choose(FirstChoice, buttonsForFC);
            FollowWithCamera(FirstChoice);
            break;
        default:
            // An index the shop never gives: the first choice, camera left as the scene set it.
            engine::Log::Warningf("gameplay.count is {}; the play scene uses the first choice", gameplay::count);
            // Choose does not assign CurrentChoice, so on this path it stays unset.
            Choose(FirstChoice, buttonsForFC);
            break;
    }
}

void inAppPurchaseController::describe(engine::Fields& f) {
    f.field("FirstChoice", &inAppPurchaseController::FirstChoice);
    f.field("SecondChoice", &inAppPurchaseController::SecondChoice);
    f.field("ThirdChoice", &inAppPurchaseController::ThirdChoice);
    f.field("PlayerCam", &inAppPurchaseController::PlayerCam);
    f.field("buttonsForFC", &inAppPurchaseController::buttonsForFC);
    f.field("buttonsForSC", &inAppPurchaseController::buttonsForSC);
    f.field("buttonsForTC", &inAppPurchaseController::buttonsForTC);
    f.readOnly("CurrentChoice", &inAppPurchaseController::CurrentChoice);
}

}  // namespace Managers::InApp
