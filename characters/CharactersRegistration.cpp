/*
 * Adds the character component types to the registry the caller passes in and publishes one
 * read-out of the items the controllers handled. The types go into the given registry, but the
 * getter goes into the global static fields, so it is shared by whoever reads them.
 */
#include "characters/CharactersRegistration.h"

#include "characters/Camget.h"
#include "characters/Ikscript.h"
#include "characters/JoystickEvent.h"
#include "characters/MovieMakerWithPlayerSwtiching.h"
#include "characters/PlayerSwitching.h"
#include "characters/UseIK.h"
#include "characters/PickItem.h"
#include "characters/PlayerController.h"
#include "characters/HookItem.h"
#include "characters/Shovel.h"
#include "characters/TrollyController.h"
#include "characters/AIController.h"
#include "characters/PlayerCollection.h"
#include "engine/StaticFields.h"

// The getter's lambda captures nothing and asks PlayerCollection again on each call, so readers
// see the list as it is then, not as it was at registration.
void RegisterCharactersTypes(engine::TypeRegistry& registry) {
    registry.Register<JoystickEvent>();
    registry.Register<UseIK>();
    registry.Register<Ikscript>();
    registry.Register<PlayerSwitching>();
    registry.Register<CameraRelated::MovieMakerWithPlayerSwtiching>();
    registry.Register<CameraRelated::Camget>();
    registry.Register<PickItem>();
    registry.Register<PlayerController>();
    registry.Register<Hearth::Trolly::HookItem>();
    registry.Register<Hearth::Trolly::TrollyController>();
    registry.Register<Shovel>();
    registry.Register<Hearth::AI::AIController>();
    // Every item the controllers took or put down, as object paths (none once its scene is gone).
    engine::StaticFields::Global().RegisterGetter("PlayerCollection.ItemCollected",
                                                  [] { return PlayerCollection::ItemCollected(); });
}
