#pragma once
#include <glm/glm.hpp>

#include <vector>

#include "doors/TagWithState.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"

class PlayerSwitching;

namespace engine {
class Fields;
}

namespace DoorSystem {

// An animated door that walks a visitor through: opens on the side the visitor came from,
// turns it towards the point on the far side, lets "WalkThroughDoor" carry it with root
// motion, pulls it onto the point, then shuts and arms its two trigger volumes again.
// The played character also switches the room content and loses the joystick meanwhile;
// an NPC's navigation agent is suspended and sent on to its old destination afterwards.
class DoorManager : public engine::Behaviour {
public:
    // Driven by its volumes and its sequences: no per-frame calls to make.
    DoorManager() { receivesUpdates_ = false; }

    engine::Ref<engine::GameObject> RoomItems;          // may be empty
    engine::Ref<engine::GameObject> previousRoomItems;  // may be empty
    std::vector<Serialized::TagWithState> Tags;
    bool playPlayerAnimation = true;

    // Found at start.
    engine::Ref<engine::GameObject> inSide;
    engine::Ref<engine::GameObject> outSide;
    engine::Ref<engine::Transform> moveIn;
    engine::Ref<engine::Transform> moveOut;
    engine::Ref<PlayerSwitching> playerSwitch;

    glm::vec3 targetPosition{0.0f};
    engine::Ref<engine::GameObject> m_Player;
    float shutDoorWait = 0.5f;
    float movePlayerWait = 2.0f;
    bool isMoving = false;
    glm::vec3 destination{0.0f};

    void Start() override;

    // Entries, called by OutSide / InSide for a matching Tags entry.
    // A visitor in one of the two trigger volumes: every matching `Tags` entry is served, in list order.
    void ServeVisitor(engine::GameObject& visitor, bool fromInside);
    void PullOutSideTriggerEnter(engine::GameObject& visitor);
    void PullOutSideTriggerNonStateEnter(engine::GameObject& visitor);
    void PullInSideTriggerEnter(engine::GameObject& visitor);
    void PullInSideTriggerNonStateEnter(engine::GameObject& visitor);

    engine::Sequence shutDoorOutSide(engine::Ref<engine::GameObject> visitor);
    engine::Sequence shutDoorInSide(engine::Ref<engine::GameObject> visitor);
    engine::Sequence MoveTowards();

    engine::Ref<engine::Animator> animator() const { return anim_; }
    bool navigationSuspended() const { return navSuspended_; }

    static void describe(engine::Fields& f);

private:
    enum class Side { Outside, Inside };

    void OpenDoor(Side side);
    void SwitchRoomContent(Side side);
    void WalkVisitor(engine::GameObject& visitor, Side side);
    void GiveBackControl(engine::GameObject* visitor);
    void StateEnter(engine::GameObject& visitor, Side side);
    void NonStateEnter(engine::GameObject& visitor, Side side);
    void SetDoorBool(Side side, bool value);
    void SetTriggersActive(bool active);
    // `prepared`: the entry turned the visitor and switched its root motion on (and, for a
    // state entry, took the joystick).
    engine::Sequence ShutDoor(engine::Ref<engine::GameObject> visitor, Side side, bool prepared);

    engine::Ref<engine::Animator> anim_;
    bool navSuspended_ = false;
};

}  // namespace DoorSystem
