/*
 * Removes the ice last touched when the holder's dig animation strikes. Start hooks the animator
 * so that a strike raises workWithShovel on the controller, OnTriggerEnter remembers the ice, and
 * Update acts once both are present. The controller's flag is the link between the animation event
 * and the frame update.
 */
#include "characters/Shovel.h"

#include <string>

#include "characters/PlayerController.h"
#include "engine/Log.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"

void Shovel::Start() {
    player = gameObject().GetComponentInParent<PlayerController>();
    if (!player) {
        engine::Log::Errorf("Shovel on {}: no PlayerController in its parents", gameObject().Path());
        return;
    }
    // The dig animation's strike raises the controller's flag.
    if (auto animator = player->GetComponent<engine::Animator>()) {
        // The handler captures its own reference and tests it at each event, so it does not read
        // this shovel's player field.
        engine::Ref<PlayerController> holder = player;
        animator->AddEventListener(*this, [holder](const std::string& eventName) {
            if (eventName == "ShovelStrike" && holder) holder->workWithShovel = true;
        });
    } else {
        engine::Log::Errorf("Shovel on {}: the holder has no Animator to strike with", gameObject().Path());
    }
}

void Shovel::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Ice")) return;
    ice = engine::Ref<engine::GameObject>(other.gameObject());
    // Each entry into ice allows one new particle burst.
    counted = false;
}

void Shovel::Update() {
    if (!player || !player->workWithShovel || !ice) return;
    if (!counted) {
        if (particles)
            particles->SetActive(true);
        else
            engine::Log::Errorf("Shovel on {}: no particles for the snow burst", gameObject().Path());
        counted = true;
    }
    // Lowered at once, so one strike is handled in one frame and not again in the next.
    player->workWithShovel = false;
    player->b_useShovel = false;
    if (player->m_UseShovelButton)
        player->m_UseShovelButton->SetActive(true);
    else
        engine::Log::Errorf("Shovel on {}: the holder has no m_UseShovelButton", gameObject().Path());
    ice->SetActive(false);
    // Runs on the shovel, since the ice has just been switched off.
    StartSequence(Burst());
}

engine::Sequence Shovel::Burst() {
    co_await engine::Wait(0.3);
    // Tested again because the reference may have emptied during the wait.
    if (particles) particles->SetActive(false);
}

void Shovel::describe(engine::Fields& f) {
    f.field("particles", &Shovel::particles);
    f.readOnly("player", &Shovel::player);
    f.readOnly("ice", &Shovel::ice);
    f.readOnly("counted", &Shovel::counted);
}
