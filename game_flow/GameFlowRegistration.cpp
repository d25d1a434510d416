/*
 * Registers the game manager's type and publishes the level state by name in the global static
 * table, some entries writable and others only readable.
 */
#include "game_flow/GameFlowRegistration.h"

#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"

void RegisterGameFlowTypes(engine::TypeRegistry& registry) {
    registry.Register<Managers::GameManagerMaster>();
    auto& statics = engine::StaticFields::Global();
    statics.Register("LevelState.CurrentLevel", &Utility::LevelState::CurrentLevel);
    statics.Register("LevelObjectsController.Names", &Utility::LevelObjectsController::Names);
    // Private to the level state: read only, through its own getters.
    statics.RegisterGetter("LevelState.level", &Utility::LevelState::levelCleared);
    statics.RegisterGetter("LevelState.failCounter", &Utility::LevelState::getfailCounter);
    // Read only because the manager itself sets the instance in Awake and clears it in OnDestroy.
    statics.RegisterReadOnly("GameManagerMaster.instance", &Managers::GameManagerMaster::instance);
}
