/*
 * Adds the five vehicle component types to the registry it is given; a further component type
 * needs its own Register line here.
 */
#include "vehicles/VehiclesRegistration.h"

#include "vehicles/TailOptions.h"
#include "vehicles/TakeLeaveVehicle.h"
#include "vehicles/TakePassenger.h"
#include "vehicles/VehicleCamera.h"

void RegisterVehiclesTypes(engine::TypeRegistry& registry) {
    registry.Register<CameraRelated::VehicleCamera>();
    registry.Register<TakeLeaveVehicle>();
    registry.Register<TakePassenger>();
    registry.Register<TailOptions>();
    registry.Register<TailOptionsLevelSpecific>();
}
