#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"

namespace engine {
class Collider;
}

// An interaction zone: a trigger volume that hands one job to the job controller of a
// character with one of its tags. Child 0 is the anchor: where a placed or dropped item
// ends up and where a played animation happens.
class PickItem : public engine::Behaviour {
public:
    enum class JOBTYPE {
        PICKUP_ITEM = 0,
        PLACE_ITEM = 1,
        IK_PICKUP_ITEM = 2,
        IK_PLACE_ITEM = 3,
        DROP_ITEM = 4,
        THROW_PARTICLES = 5,
        SWITCH_ITEM_STATE = 6,
        PLAY_ANIMATION = 7,
    };

    engine::Ref<engine::GameObject> item;
    engine::Ref<engine::GameObject> m_Particles;
    bool isNextState = true;
    engine::Ref<engine::GameObject> nextState;
    engine::Ref<engine::Button> pickup;
    std::vector<std::string> Tags;
    int m_Animation = 1;
    JOBTYPE jobtype = JOBTYPE::PICKUP_ITEM;
    bool m_CarryAnimation = false;
    int m_CarryAnimations = 1;
    bool m_PlayOtherAnim = true;
    bool requirePosition = false;
    bool AI = false;
    int pair = 0;

    // Hands the current nextState to the character inside (the level scripts retarget chains with it).
    void UpdateNextState();

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    engine::Ref<engine::GameObject> servedCharacter() const { return character; }

    static void describe(engine::Fields& f);

private:
    void ServePlayer(engine::GameObject& visitor);
    void ServeNpc(engine::GameObject& visitor);
    void ShowButton(bool show);
    // The anchor (child 0); none, with an error naming the zone, when it is missing.
    engine::Transform* Anchor();

    engine::Ref<engine::GameObject> character;
};

template <>
struct engine::EnumNames<PickItem::JOBTYPE> {
    static constexpr std::pair<PickItem::JOBTYPE, const char*> values[] = {
        {PickItem::JOBTYPE::PICKUP_ITEM, "PICKUP_ITEM"},
        {PickItem::JOBTYPE::PLACE_ITEM, "PLACE_ITEM"},
        {PickItem::JOBTYPE::IK_PICKUP_ITEM, "IK_PICKUP_ITEM"},
        {PickItem::JOBTYPE::IK_PLACE_ITEM, "IK_PLACE_ITEM"},
        {PickItem::JOBTYPE::DROP_ITEM, "DROP_ITEM"},
        {PickItem::JOBTYPE::THROW_PARTICLES, "THROW_PARTICLES"},
        {PickItem::JOBTYPE::SWITCH_ITEM_STATE, "SWITCH_ITEM_STATE"},
        {PickItem::JOBTYPE::PLAY_ANIMATION, "PLAY_ANIMATION"},
    };
};
