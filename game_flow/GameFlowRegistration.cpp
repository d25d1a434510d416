/*
 * Registers the game manager as a component type and publishes the addresses of two static
 * variables under dotted names, so both can be reached without an object.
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
}
