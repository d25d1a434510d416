#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// The privacy consent screen, shown until the player has accepted it once. Accepting (from the short
// notice or under the full policy) stores the consent and moves on to the logo screen.
class PrivacyPolicy : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> LoadingCanvas;  // the logo screen, shown once consent is given
    engine::Ref<engine::GameObject> policyPanel1;   // the short notice with its buttons
    engine::Ref<engine::GameObject> PolicyPanel2;   // the full policy with its accept button

    void Awake() override;

    void AcceptPolicy();
    void ShowPolicy();
    void Ok();
    void Exit();

    static void describe(engine::Fields& f);
};
