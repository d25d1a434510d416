/*
 * Registers the door behaviours with the type registry, one call per class. DoorParts is not among
 * them, being a plain struct that the triggers hold as a member.
 */
#include "doors/DoorsRegistration.h"

#include "doors/DoorManager.h"
#include "doors/DoorOpenExtension.h"
#include "doors/DoorOpenInside.h"
#include "doors/DoorOpenInsideSimple.h"
#include "doors/DoorOpenOutside.h"
#include "doors/DoorOpenOutsideSimple.h"
#include "doors/DoubleCheck.h"
#include "doors/EnterLawn.h"
#include "doors/InnerDoorOpenInside.h"
#include "doors/InnerDoorOpenOutside.h"
#include "doors/OutterDoubleCheck.h"
#include "doors/InSide.h"
#include "doors/OutSide.h"
#include "engine/TypeRegistry.h"

// A new door behaviour needs its include above and its own line here. A base class does not cover
// a derived one: DoorOpenExtension is registered beside DoorOpenInside.
void RegisterDoorsTypes(engine::TypeRegistry& registry) {
    registry.Register<DoorSystem::DoorManager>();
    registry.Register<DoorSystem::InSide>();
    registry.Register<DoorSystem::OutSide>();
    registry.Register<DoorOpenExtension>();
    registry.Register<DoorOpenInside>();
    registry.Register<DoorOpenInsideSimple>();
    registry.Register<DoorOpenOutside>();
    registry.Register<DoorOpenOutsideSimple>();
    registry.Register<DoubleCheck>();
    registry.Register<EnterLawn>();
    registry.Register<InnerDoorOpenInside>();
    registry.Register<InnerDoorOpenOutside>();
    registry.Register<OutterDoubleCheck>();
}
