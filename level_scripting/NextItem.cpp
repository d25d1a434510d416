/*
 * Lists the entry's level number and states as two named fields.
 */
#include "level_scripting/NextItem.h"

namespace Serialized {

void NextItem::describe(engine::Fields& f) {
    f.field("level", &NextItem::level);
    f.field("things", &NextItem::things);
}

}  // namespace Serialized
