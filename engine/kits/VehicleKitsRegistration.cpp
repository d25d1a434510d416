/*
 * Passes each vehicle kit component type to the registry given by the caller, one Register call
 * per type. A further component in these kits needs its own call and include here.
 */
#include "engine/kits/VehicleKitsRegistration.h"

#include "engine/TypeRegistry.h"
#include "engine/kits/BikeCamera.h"
#include "engine/kits/BikeController.h"
#include "engine/kits/BikeRiderAnimation.h"
#include "engine/kits/CarController.h"
#include "engine/kits/TrafficAgent.h"
#include "engine/kits/TrafficPath.h"

namespace engine {

void RegisterVehicleKitTypes(TypeRegistry& registry) {
    registry.Register<CarController>();
    registry.Register<BikeController>();
    registry.Register<BikeRiderAnimation>();
    registry.Register<BikeCamera>();
    registry.Register<TrafficPath>();
    registry.Register<TrafficAgent>();
}

}  // namespace engine
