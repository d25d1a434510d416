/*
 * Ties the names "Tag" and "hasState" to the struct's members for code working through
 * engine::Fields.
 */
#include "doors/TagWithState.h"

#include "engine/Fields.h"

namespace DoorSystem::Serialized {

void TagWithState::describe(engine::Fields& f) {
    f.field("Tag", &TagWithState::Tag);
    f.field("hasState", &TagWithState::hasState);
}

}  // namespace DoorSystem::Serialized
