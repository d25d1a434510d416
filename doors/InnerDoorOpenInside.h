#pragma once
#include <string>
#include <vector>

#include "doors/DoorParts.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

namespace engine {
class Collider;
class Fields;
}  // namespace engine

// The inside trigger of a swinging door: opens it with "inside" for a tagged visitor, switches the
// next room on and arms its double checks, and shuts the door 5 s later, switching the room left off.
// Visitors of `SimpleDoorTags` only open and shut it.
class InnerDoorOpenInside : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> previousRoomItems;
    engine::Ref<engine::GameObject> nextRoomItems;
    engine::Ref<engine::GameObject> DCheck;
    engine::Ref<engine::GameObject> outterDCheck;
    std::vector<std::string> Tags;
    std::vector<std::string> SimpleDoorTags;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    engine::Sequence shutDoor();
    engine::Sequence SimpeDoorShut();

    const DoorParts& parts() const { return parts_; }
    static void describe(engine::Fields& f);

private:
    DoorParts parts_;
};
