#include "characters/CharactersRegistration.h"

#include "characters/Ikscript.h"
#include "characters/JoystickEvent.h"
#include "characters/UseIK.h"

void RegisterCharactersTypes(engine::TypeRegistry& registry) {
    registry.Register<JoystickEvent>();
    registry.Register<UseIK>();
    registry.Register<Ikscript>();
}
