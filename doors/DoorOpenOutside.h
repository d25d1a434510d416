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

// Outside trigger: opens the door with "openDoor" for a tagged visitor, switches the room on, arms
// the room's "DoubleCheck" and shuts the door after 2 s and 3 s more.
class DoorOpenOutside : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> RoomItems;
    std::vector<std::string> Tags;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    engine::Sequence shutDoor(engine::Ref<engine::GameObject> visitor);

    const DoorParts& parts() const { return parts_; }
    static void describe(engine::Fields& f);

private:
    void SetOwnVolumeEnabled(bool enabled);

    DoorParts parts_;
};
