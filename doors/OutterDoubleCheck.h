#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

namespace engine {
class Collider;
class Fields;
}  // namespace engine

// Switches a room's content off 6 s after being asked, unless a tagged visitor comes back first.
class OutterDoubleCheck : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> RoomItems;
    std::vector<std::string> Tags;

    void SwitchOffRoom();
    engine::Sequence DisableAllItems();

    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);

private:
    engine::SequenceHandle pending_;
};
