/*
 * Enters the three movers and the two dialog classes in the registry it is given; a further class
 * needs its own Register line here.
 */
#include "npc/NpcRegistration.h"

#include "engine/TypeRegistry.h"
#include "npc/AIDialog.h"
#include "npc/AIDialogManager.h"
#include "npc/FriendController.h"
#include "npc/HumanAIMovement.h"
#include "npc/PatrolRoute.h"

void RegisterNpcTypes(engine::TypeRegistry& registry) {
    registry.Register<Hearth::AI::HumanAIMovement>();
    registry.Register<Hearth::AI::PatrolRoute>();
    registry.Register<Hearth::AI::FriendController>();
    registry.Register<AIDialogManager>();
    registry.Register<AIDialog>();
}
