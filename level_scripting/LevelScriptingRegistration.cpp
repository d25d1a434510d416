/*
 * Hands both story trigger classes to the registry it is given, one Register call per class.
 */
#include "level_scripting/LevelScriptingRegistration.h"

#include "engine/TypeRegistry.h"
#include "level_scripting/TransistionIntoState.h"
#include "level_scripting/TriggerLevelEnd.h"

void RegisterLevelScriptingTypes(engine::TypeRegistry& registry) {
    registry.Register<Triggers::TransistionIntoState>();
    registry.Register<Triggers::TriggerLevelEnd>();
}
