/*
 * Adds the effect components included above to the registry it is given, one call per type. A new
 * effect needs both its header and its own line here to be registered by this function.
 */
#include "effects/EffectsRegistration.h"

#include "effects/PathParticlePointer.h"
#include "effects/Pointer.h"
#include "effects/RotateObjectC.h"
#include "effects/RotateScript.h"
#include "effects/SelfDeactived.h"
#include "effects/particle2.h"
#include "effects/particleScript.h"
#include "effects/rotation0.h"

void RegisterEffectsTypes(engine::TypeRegistry& registry) {
    registry.Register<Pointer>();
    registry.Register<PathParticlePointer>();
    registry.Register<SelfDeactived>();
    registry.Register<rotation0>();
    registry.Register<RotateObjectC>();
    registry.Register<RotateScript>();
    registry.Register<particleScript>();
    registry.Register<particle2>();
}
