/*
 * Reacts only to the tag "Player", switching p1 on before its own object off.
 */
#include "effects/particleScript.h"

void particleScript::describe(engine::Fields& f) { f.field("p1", &particleScript::p1); }

void particleScript::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    p1->SetActive(true);
    gameObject().SetActive(false);
}
