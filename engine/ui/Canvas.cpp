/*
 * Registers the sorting order as the canvas's described field.
 */
#include "engine/ui/Canvas.h"

#include "engine/Fields.h"

namespace engine {

void Canvas::describe(Fields& f) { f.field("sortingOrder", &Canvas::sortingOrder); }

}  // namespace engine
