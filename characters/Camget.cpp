#include "characters/Camget.h"

#include "engine/Fields.h"

namespace CameraRelated {

void Camget::describe(engine::Fields& /*f*/) {}

}  // namespace CameraRelated
