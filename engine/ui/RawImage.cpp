/*
 * Adds the texture name to the shared graphic fields; the run-time texture stays undescribed.
 */
#include "engine/ui/RawImage.h"

#include "engine/Fields.h"

namespace engine {

void RawImage::describe(Fields& f) {
    Graphic::describe(f);
    f.field("textureName", &RawImage::textureName);
}

}  // namespace engine
