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

// Inside trigger: opens the door with "inside" for a tagged visitor and shuts it 5 s later, switching
// the room content off; `doorOpened` tells the story that the door was opened.
class DoorOpenInside : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> RoomItems;  // optional
    std::vector<std::string> Tags;
    bool doorOpened = false;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    engine::Sequence shutDoor();

    const DoorParts& parts() const { return parts_; }
    static void describe(engine::Fields& f);

protected:
    DoorParts parts_;
};
