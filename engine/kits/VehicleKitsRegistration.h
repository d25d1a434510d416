#pragma once

namespace engine {

class TypeRegistry;

// The vehicle kits' component types: CarController, BikeController, BikeRiderAnimation,
// BikeCamera, TrafficPath and TrafficAgent.
void RegisterVehicleKitTypes(TypeRegistry& registry);

}  // namespace engine
