/*
 * Carries out the shared trigger steps: freezing a visitor, ending a level, running a story step
 * and switching the instruction panel. The functions keep no state of their own; the calling
 * trigger is passed in to name the source in log lines and, for a win, as the place where the
 * manager search starts. A win goes through the manager found on or above the trigger, while story
 * steps and the panel use the global manager instances. A missing manager is logged and that step
 * is skipped.
 */
#include "level_scripting/StoryTriggerSteps.h"

#include <string>
#include <typeinfo>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/physics/Rigidbody.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"

namespace Triggers::StoryTriggerSteps {

using engine::Log;
using engine::Ref;

void Freeze(engine::GameObject& visitor, FreezeScope scope, const engine::Behaviour& trigger) {
    // Only OwnOrAncestor searches upwards, so a collider on a child object can still freeze the
    // body that carries it.
    Ref<engine::Rigidbody> body = scope == FreezeScope::OwnOrAncestor ? visitor.GetComponentInParent<engine::Rigidbody>()
                                                                       : visitor.GetComponent<engine::Rigidbody>();
    if (body) {
        body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
        return;
    }
    // Reached only without a body. No case aborts the caller, so WinLevel still goes on to report
    // success after the OwnRequired error.
    switch (scope) {
        case FreezeScope::OwnRequired:
            Log::Errorf("{} on {}: the visitor {} has no rigid body of its own to freeze",
                        engine::DemangledTypeName(typeid(trigger)), trigger.gameObject().Path(), visitor.Path());
            break;
        // The girl and the cast walk on a capsule mover, which has no rigid body and moves only when it is
        // told to: for them there is nothing to freeze, and every story trigger they enter meets this case.
        case FreezeScope::OwnOrAncestor:
        case FreezeScope::OwnIfPresent: break;
    }
}

Ref<Managers::LevelManager> OwningLevelManager(const engine::Behaviour& trigger) {
    auto manager = trigger.gameObject().GetComponentInParent<Managers::LevelManager>();
    if (!manager)
        Log::Errorf("{} on {}: no level manager on this object or above it", engine::DemangledTypeName(typeid(trigger)),
                    trigger.gameObject().Path());
    // May be null after the log line, so callers must test the result.
    return manager;
}

void RunGenericStep(bool second, const engine::Behaviour& trigger) {
    Managers::LevelManager* manager = Managers::LevelManager::instance.TryGet();
    if (!manager) {
        Log::Errorf("{} on {}: there is no level manager for the story step", engine::DemangledTypeName(typeid(trigger)),
                    trigger.gameObject().Path());
        return;
    }
    if (second)
        manager->lbehaviours.Generic2Trigger();
    else
        manager->lbehaviours.GenericTrigger();
}

namespace {
Managers::GameManagerMaster* GameManager(const engine::Behaviour& trigger) {
    Managers::GameManagerMaster* manager = Managers::GameManagerMaster::instance.TryGet();
    if (!manager)
        Log::Errorf("{} on {}: there is no game manager for the instruction panel",
                    engine::DemangledTypeName(typeid(trigger)), trigger.gameObject().Path());
    return manager;
}
}  // namespace

void ShowHint(const std::string& text, const engine::Behaviour& trigger) {
    if (auto* manager = GameManager(trigger)) {
        manager->setInstructions(text);
        manager->ShowInstructnions();
    }
}

void HideInstructions(const engine::Behaviour& trigger) {
    if (auto* manager = GameManager(trigger)) manager->HideInstructions();
}

void WinLevel(engine::GameObject& visitor, bool byLayer, const std::string& tag, int playerLayer,
              const engine::Ref<engine::GameObject>& marker, const engine::Behaviour& trigger) {
    // Just one test applies: with byLayer true and playerLayer 8, a visitor on layer 3 leaves here
    // whatever its tag, and nothing has been changed yet.
    if (byLayer ? visitor.layer() != playerLayer : !visitor.CompareTag(tag)) return;
    // The marker is optional. It is hidden before the manager lookup, so it stays hidden even if
    // no manager is found.
    if (marker) marker->SetActive(false);
    Freeze(visitor, byLayer ? FreezeScope::OwnRequired : FreezeScope::OwnOrAncestor, trigger);
    if (auto manager = OwningLevelManager(trigger)) manager->Success();
}

}  // namespace Triggers::StoryTriggerSteps
