#include "engine/EngineSetup.h"

#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/TypeRegistry.h"
#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioRegistration.h"
#include "engine/audio/AudioSystem.h"
#include "engine/kits/AdsService.h"
#include "engine/kits/TimelineAsset.h"
#include "engine/kits/VehicleKitsRegistration.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSystem.h"
#include "engine/navigation/NavigationRegistration.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlatformRegistration.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/UiRegistration.h"

namespace engine {

// The Of calls are made for their effect on the engine, so their results are dropped. Put a new
// system at its place in the frame, not simply at the end.
void InstallEngineSystems(Engine& engine) {
    AddUiSystems(engine);
    PhysicsWorld::Of(engine);
    NavMeshSystem::Of(engine);
    AnimationSystem::Of(engine);
    AudioSystem::Of(engine);
    SystemServices::Of(engine);
    AdsService::Of(engine);
}

void RegisterAllEngineTypes(TypeRegistry& registry) {
    RegisterEngineTypes(registry);
    RegisterPhysicsTypes(registry);
    RegisterNavigationTypes(registry);
    RegisterAnimationTypes(registry);
    RegisterAudioTypes(registry);
    RegisterUiTypes(registry);
    RegisterPlatformKitTypes(registry);
    RegisterRenderTypes(registry);
    RegisterVehicleKitTypes(registry);
}

void RegisterAllEngineConsoleCommands(Console& console) {
    // An object with a navigation agent is moved onto the mesh by the agent itself.
    RegisterPhysicsConsoleCommands(console, &NavMeshAgent::TeleportHook);
    RegisterNavigationConsoleCommands(console);
    RegisterAnimationConsoleCommands(console);
    RegisterUiConsoleCommands(console);
    RegisterServicesConsoleCommands(console);
    RegisterRenderConsoleCommands(console);
}

void UseContentFolder(const std::string& contentDir, std::vector<std::string> soundFolders) {
    AnimatorController::SetContentRoot(contentDir);
    TimelineAsset::SetContentRoot(contentDir);
    if (soundFolders.empty()) {
        soundFolders.push_back(contentDir + "/sounds");
#ifdef SCHOOLDAY_SOUNDS_DIR
        // The generated clips are build output, not content: a content folder without its own still sounds.
        if (soundFolders.front() != SCHOOLDAY_SOUNDS_DIR) soundFolders.emplace_back(SCHOOLDAY_SOUNDS_DIR);
#endif
    }
    AudioClip::SetSearchPaths(std::move(soundFolders));
}

}  // namespace engine
