/*
 * Turns the player's entering and leaving of a talk volume into an armed conversation and a hidden
 * talk button. Start looks up the person's Animator, which OnTriggerEnter later uses to name the
 * second speaker. Both callbacks ignore colliders that IsPlayer rejects, and they set and clear
 * the game manager's isPopulation as a pair.
 */
#include "npc/AIDialog.h"

#include <exception>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "npc/AIDialogManager.h"

using engine::GameObject;
using engine::Log;
using engine::Ref;

void AIDialog::Start() {
    // GetComponentInParent looks at this object first, then up to the NPC it belongs to.
    animator = gameObject().GetComponentInParent<engine::Animator>();
    if (!animator)
        Log::Errorf("AIDialog on {}: neither it nor an ancestor has an Animator", gameObject().Path());
}

// Compares tags, not objects, so another object with the current player's tag passes too. If the
// player lookup throws, the answer is false and both callbacks do nothing.
bool AIDialog::IsPlayer(const engine::Collider& other) const {
    try {
        Ref<GameObject> player = Utility::CharacterUtil::player();
        return other.gameObject().CompareTag(player->tag());
    } catch (const std::exception& e) {
        Log::Errorf("AIDialog on {}: the current player is unknown: {}", gameObject().Path(), e.what());
        return false;
    }
}

void AIDialog::OnTriggerEnter(engine::Collider& other) {
    if (!IsPlayer(other)) return;
    Managers::GameManagerMaster::instance->isPopulation = true;
    Ref<GameObject> firstPerson = &other.gameObject();
    // The speaker is the object that holds the Animator, not this volume, because the dialog
    // manager looks for an Animator directly on each object it is given.
    Ref<GameObject> secondPerson = &animator->gameObject();
    auto manager = Managers::LevelManager::instance->gameObject().GetComponent<AIDialogManager>();
    if (!manager) {
        Log::Errorf("AIDialog on {}: the level manager's object has no AIDialogManager", gameObject().Path());
        return;
    }
    // Either way the manager draws the set; the flag only decides whose list it draws from.
    if (useTheseDialogs)
        manager->UsePersonSpecificDialogs(firstPerson, secondPerson, dialogCollection);
    else
        manager->SetUpForDialog(firstPerson, secondPerson);
}

void AIDialog::OnTriggerExit(engine::Collider& other) {
    if (!IsPlayer(other)) return;
    Managers::GameManagerMaster::instance->isPopulation = false;
    // Only the button goes. The armed conversation stays in the manager until the next arming
    // replaces it.
    Utility::CharacterUtil::getTalkButton()->SetActive(false);
}

void AIDialog::describe(engine::Fields& f) {
    f.field("animator", &AIDialog::animator);
    f.field("dialogCollection", &AIDialog::dialogCollection);
    f.field("useTheseDialogs", &AIDialog::useTheseDialogs);
}
