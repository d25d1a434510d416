#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace engine {
class Collider;
}

namespace Hearth::Trolly {

// On the shopping trolley: offers itself to a pusher with empty hands who walks into its
// trigger, and keeps copies of the items dropped into it.
class TrollyController : public engine::Behaviour {
public:
    std::vector<std::string> playerTags;
    engine::Ref<engine::Transform> LeftHand;
    engine::Ref<engine::Transform> RightHand;
    engine::Ref<engine::Transform> m_PlayerPosition;
    engine::Ref<engine::Transform> m_Items;
    engine::Ref<engine::GameObject> m_Particles;
    std::vector<engine::Ref<engine::Transform>> CartItems;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    // Puts a copy of the item into the trolley where the item lies; the item itself goes away.
    void PlaceItem(engine::Ref<engine::Transform> item);

    static void describe(engine::Fields& f);

private:
    bool IsPusher(const engine::GameObject& visitor) const;
};

}  // namespace Hearth::Trolly
