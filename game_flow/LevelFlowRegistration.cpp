/*
 * Registers six component types with the registry it is given, one call per type. Three belong to
 * the Managers namespace, the rest are global, so a type added here must be named with its
 * namespace.
 */
#include "game_flow/LevelFlowRegistration.h"

#include "effects/RotateAroundObject.h"
#include "engine/TypeRegistry.h"
#include "game_flow/AudioManager.h"
#include "game_flow/CutSceneManager.h"
#include "game_flow/LevelManager.h"
#include "game_flow/SoundManager.h"
#include "game_flow/Tutorials.h"

void RegisterLevelFlowTypes(engine::TypeRegistry& registry) {
    registry.Register<Managers::LevelManager>();
    registry.Register<Managers::CutSceneManager>();
    registry.Register<Managers::SoundManager>();
    registry.Register<AudioManager>();
    registry.Register<Tutorials>();
    registry.Register<RotateAroundObject>();
}
