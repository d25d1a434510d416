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

// The outside trigger of a swinging door: opens it with "openDoor" for a tagged visitor, switches
// the next room on and arms the double checks, and shuts the door after 2 s and 3 s more.
// Visitors of `SimpleDoorTags` only open and shut it.
class InnerDoorOpenOutside : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> previousRoomItems;
    engine::Ref<engine::GameObject> nextRoomItems;
    engine::Ref<engine::GameObject> outterDCheck;
    engine::Ref<engine::GameObject> innerDCheck;
    engine::Ref<engine::GameObject> doubleCheck;
    std::vector<std::string> Tags;
    std::vector<std::string> SimpleDoorTags;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    engine::Sequence shutDoor(engine::Ref<engine::GameObject> visitor);
    engine::Sequence SimpeDoorShut();

    const DoorParts& parts() const { return parts_; }
    static void describe(engine::Fields& f);

private:
    void SetOwnVolumeEnabled(bool enabled);

    DoorParts parts_;
};
