#pragma once
#include <string>

namespace engine {
class Fields;
}

namespace DoorSystem::Serialized {

// One kind of visitor a door serves: with state for the played character (room content,
// joystick, locomotion), without for NPCs (navigation agent, pace).
struct TagWithState {
    std::string Tag;
    bool hasState = false;

    static void describe(engine::Fields& f);
};

}  // namespace DoorSystem::Serialized
