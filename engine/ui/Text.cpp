/*
 * Describes a label: the shared graphic fields, then its content, font, size and alignment.
 */
#include "engine/ui/Text.h"

#include "engine/Fields.h"

namespace engine {

void Text::describe(Fields& f) {
    Graphic::describe(f);
    f.field("text", &Text::text);
    f.field("font", &Text::font);
    f.field("fontSize", &Text::fontSize);
    f.field("alignment", &Text::alignment);
}

}  // namespace engine
