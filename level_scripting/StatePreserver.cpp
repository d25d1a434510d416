/*
 * Lists the hidden object and its earlier visibility as two named fields.
 */
#include "level_scripting/StatePreserver.h"

namespace Serialized {

void StatePreserver::describe(engine::Fields& f) {
    f.field("item", &StatePreserver::item);
    f.field("preState", &StatePreserver::preState);
}

}  // namespace Serialized
