/*
 * Carries out the pick-up when an object tagged PlayerCar enters: it shows the black panel, starts
 * the fade, swaps the people and reveals the destination. The point then deactivates itself in the
 * same call, which is why the fade runs on the image. A visitor on the walking layer just gets a
 * hint to bring a vehicle.
 */
#include "vehicles/TakePassenger.h"

#include <algorithm>

#include "engine/Sequence.h"
#include "engine/Time.h"
#include "engine/physics/BoxCollider.h"

using engine::GameObject;
using engine::Ref;

namespace {

constexpr double kFadeSeconds = 2.0;

// Hosted by the black screen itself: the pick-up point switches itself off at once, which would stop
// a fade it owned.
engine::Sequence FadeFromBlack(Ref<engine::Image> screen, Ref<GameObject> panel) {
    // The fade scales the starting alpha: from 0.8, after 0.5 of the 2 seconds, t is 0.25 and the
    // alpha 0.6.
    const float from = screen->color.a;
    double elapsed = 0.0;
    while (elapsed < kFadeSeconds) {
        co_await engine::NextFrame();
        // The image may be destroyed between frames, so it is tested after each wait.
        if (!screen) co_return;
        elapsed += engine::Time::deltaTime;
        // Capped at 1, so a long last frame ends at alpha 0 and not below.
        const float t = static_cast<float>(std::min(1.0, elapsed / kFadeSeconds));
        screen->SetAlpha(from * (1.0f - t));
    }
    if (panel) panel->SetActive(false);
}

}  // namespace

void TakePassenger::OnTriggerEnter(engine::Collider& other) {
    GameObject& visitor = other.gameObject();
    if (visitor.CompareTag("PlayerCar")) {
        BlackPanel->SetActive(true);
        blackScreen->StartSequence(FadeFromBlack(blackScreen, BlackPanel));

        helpingMale->SetActive(false);
        if (male) male->SetActive(true);
        particles->SetActive(false);

        GetComponent<engine::BoxCollider>()->SetEnabled(false);
        endPosition->SetActive(true);
        gameObject().SetActive(false);
    } else if (visitor.layer() == kOnFootLayer) {
        startText->text = "Come with a bike or Car";
        startCanvas->SetActive(true);
    }
}

void TakePassenger::describe(engine::Fields& f) {
    f.field("particles", &TakePassenger::particles);
    f.field("helpingMale", &TakePassenger::helpingMale);
    f.field("endPosition", &TakePassenger::endPosition);
    f.field("startCanvas", &TakePassenger::startCanvas);
    f.field("startText", &TakePassenger::startText);
    f.field("BlackPanel", &TakePassenger::BlackPanel);
    f.field("blackScreen", &TakePassenger::blackScreen);
    f.field("male", &TakePassenger::male);
}
