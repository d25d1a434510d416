/*
 * Both queries read the object's child transforms on every call, so a moved or added waypoint
 * counts at once.
 */
#include "engine/kits/TrafficPath.h"

#include "engine/Fields.h"
#include "engine/Transform.h"

namespace engine {

void TrafficPath::describe(Fields& f) { f.field("loop", &TrafficPath::loop); }

int TrafficPath::pointCount() const { return transform().childCount(); }

glm::vec3 TrafficPath::Point(int index) const { return transform().GetChild(index).position(); }

}  // namespace engine
