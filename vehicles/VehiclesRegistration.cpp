#include "vehicles/VehiclesRegistration.h"

#include "vehicles/TakeLeaveVehicle.h"
#include "vehicles/VehicleCamera.h"

void RegisterVehiclesTypes(engine::TypeRegistry& registry) {
    registry.Register<CameraRelated::VehicleCamera>();
    registry.Register<TakeLeaveVehicle>();
}
