/*
 * Makes the level-flow components known to the registry, then exposes three shared instances by
 * name. Scenes that use these types need this to have run first.
 */
#include "game_flow/LevelFlowRegistration.h"

#include "effects/RotateAroundObject.h"
#include "engine/StaticFields.h"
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
    // The single instances, as object paths or none.
    auto& statics = engine::StaticFields::Global();
    // The address of each static reference is passed, not its present value, because Awake of the
    // component fills it later.
    statics.RegisterReadOnly("LevelManager.instance", &Managers::LevelManager::instance);
    statics.RegisterReadOnly("SoundManager.instance", &Managers::SoundManager::instance);
    statics.RegisterReadOnly("AudioManager.instance", &AudioManager::instance);
}
