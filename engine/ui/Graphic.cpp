/*
 * Registers the tint and press-catching flag; derived graphics call this first.
 */
#include "engine/ui/Graphic.h"

#include "engine/Fields.h"

namespace engine {

void Graphic::describe(Fields& f) {
    f.field("color", &Graphic::color);
    f.field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace engine
