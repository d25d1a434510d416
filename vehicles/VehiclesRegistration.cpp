#include "vehicles/VehiclesRegistration.h"

#include "vehicles/VehicleCamera.h"

void RegisterVehiclesTypes(engine::TypeRegistry& registry) { registry.Register<CameraRelated::VehicleCamera>(); }
