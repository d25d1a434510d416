/*
 * Watches the doorOpened flag that the base class sets for a tagged visitor and fires the level's
 * generic trigger for it.
 */
#include "doors/DoorOpenExtension.h"

#include "engine/Fields.h"
#include "engine/Log.h"
#include "game_flow/LevelManager.h"

void DoorOpenExtension::describe(engine::Fields& f) { DoorOpenInside::describe(f); }

void DoorOpenExtension::Update() {
    if (!doorOpened) return;
    // Cleared first, so an opening is told, or its error logged, once and not every frame.
    doorOpened = false;
    if (Managers::LevelManager* manager = Managers::LevelManager::instance.TryGet())
        manager->lbehaviours.GenericTrigger();
    else
        engine::Log::Errorf("DoorOpenExtension on {}: no LevelManager to tell the story", gameObject().Path());
}
