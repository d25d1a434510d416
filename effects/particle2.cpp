/*
 * Reacts only to the tag "Player", switching its own object off before p on.
 */
#include "effects/particle2.h"

void particle2::describe(engine::Fields& f) { f.field("p", &particle2::p); }

void particle2::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    gameObject().SetActive(false);
    p->SetActive(true);
}
