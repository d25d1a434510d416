#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class Fields;

// A lane for traffic cars or a walkway for pedestrians: its waypoints are the child
// transforms of its object, in child order. A looped path goes from the last point back
// to the first; an open one is walked back and forth.
class TrafficPath : public Behaviour {
public:
    TrafficPath() { receivesUpdates_ = false; }

    bool loop = true;

    int pointCount() const;
    // World position of waypoint `index`; checked (throws std::out_of_range naming the path).
    glm::vec3 Point(int index) const;

    static void describe(Fields& f);  // loop
};

}  // namespace engine
