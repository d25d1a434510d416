#pragma once
#include "doors/DoorParts.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

namespace engine {
class Collider;
class Fields;
}  // namespace engine

// Inside trigger for the played character only: opens with "inside", shuts 5 s later and switches
// the room content off.
class DoorOpenInsideSimple : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> RoomItems;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    engine::Sequence shutDoor();

    const DoorParts& parts() const { return parts_; }
    static void describe(engine::Fields& f);

private:
    DoorParts parts_;
};
