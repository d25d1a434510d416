/*
 * Hands one registry to the registration function of each game area in turn, so a single call to
 * RegisterGameTypes makes all of their component types known. An area's types are reached only
 * through its own function, so a new area needs both its include and its call here.
 */
#include "game_flow/GameRegistration.h"

#include "characters/CharactersRegistration.h"
#include "doors/DoorsRegistration.h"
#include "effects/EffectsRegistration.h"
#include "front_end/MenuRegistration.h"
#include "front_end/ShopRegistration.h"
#include "game_flow/GameFlowRegistration.h"
#include "game_flow/LevelFlowRegistration.h"
#include "level_scripting/LevelScriptingRegistration.h"
#include "npc/NpcRegistration.h"
#include "vehicles/VehiclesRegistration.h"
#include "selfies/SelfiesRegistration.h"

void RegisterGameTypes(engine::TypeRegistry& registry) {
    RegisterGameFlowTypes(registry);
    RegisterLevelFlowTypes(registry);
    RegisterCharactersTypes(registry);
    RegisterEffectsTypes(registry);
    RegisterNpcTypes(registry);
    RegisterMenuTypes(registry);
    RegisterShopTypes(registry);
    RegisterVehiclesTypes(registry);
    RegisterDoorsTypes(registry);
    RegisterSelfiesTypes(registry);
    RegisterLevelScriptingTypes(registry);
}
