/*
 * Takes a visitor through a door, from the trigger hit to the shut door. ServeVisitor picks an
 * entry per matching tag; the entry opens the door, switches both trigger volumes off, may turn
 * the visitor and suspend its steering, and then starts ShutDoor. That sequence plays the walk,
 * starts MoveTowards for the final pull, hands control back, shuts the door and arms the volumes
 * again. The steps share targetPosition, m_Player, isMoving and navSuspended_, which the entries
 * fill before the sequences read them. Start looks up the door parts that all of this works on.
 */
#include "doors/DoorManager.h"

#include <glm/glm.hpp>
#include <vector>

#include "characters/JoystickEvent.h"
#include "characters/PlayerSwitching.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/navigation/NavMeshAgent.h"
#include "npc/HumanAIMovement.h"

namespace DoorSystem {

void DoorManager::ServeVisitor(engine::GameObject& visitor, bool fromInside) {
    // A copy: a passage may change the list, and a tag listed twice starts two passages.
    const std::vector<Serialized::TagWithState> tags = Tags;
    for (const auto& entry : tags) {
        if (!visitor.CompareTag(entry.Tag)) continue;
        // An entry with hasState also switches the room content and takes the joystick; one
        // without it deals with the visitor's navigation agent instead.
        if (fromInside)
            entry.hasState ? PullInSideTriggerEnter(visitor) : PullInSideTriggerNonStateEnter(visitor);
        else
            entry.hasState ? PullOutSideTriggerEnter(visitor) : PullOutSideTriggerNonStateEnter(visitor);
    }
}

namespace {

// Decides in ShutDoor whether the visitor is walked through. A visitor with any other tag only
// gets the plain wait.
bool IsCharacter(const engine::GameObject& visitor) {
    return visitor.CompareTag("AI") || visitor.CompareTag("Player");
}

// The first PlayerSwitching on an active object of the door's scene.
engine::Ref<PlayerSwitching> FindPlayerSwitching(const engine::Scene& scene) {
    for (engine::GameObject* root : scene.roots())
        if (auto found = root->GetComponentInChildren<PlayerSwitching>()) return found;
    return {};
}

// A null animator, or one without a "Run" parameter, counts as not running. The parameter is
// checked first so that GetBool is asked only for one that exists.
bool RunSet(engine::Animator* anim) {
    return anim && anim->ParameterType("Run") && anim->GetBool("Run");
}

}  // namespace

void DoorManager::describe(engine::Fields& f) {
    f.field("RoomItems", &DoorManager::RoomItems);
    f.field("previousRoomItems", &DoorManager::previousRoomItems);
    f.field("Tags", &DoorManager::Tags);
    f.field("playPlayerAnimation", &DoorManager::playPlayerAnimation);
    f.field("inSide", &DoorManager::inSide);
    f.field("outSide", &DoorManager::outSide);
    f.field("moveIn", &DoorManager::moveIn);
    f.field("moveOut", &DoorManager::moveOut);
    f.field("playerSwitch", &DoorManager::playerSwitch);
    f.field("targetPosition", &DoorManager::targetPosition);
    f.field("m_Player", &DoorManager::m_Player);
    f.field("shutDoorWait", &DoorManager::shutDoorWait);
    f.field("movePlayerWait", &DoorManager::movePlayerWait);
    f.field("isMoving", &DoorManager::isMoving);
    f.field("destination", &DoorManager::destination);
    // Read-only, because the door sets these two itself: anim_ in Start, navSuspended_ in
    // NonStateEnter and ShutDoor.
    f.readOnly("animator", &DoorManager::anim_);
    f.readOnly("navigationSuspended", &DoorManager::navSuspended_);
}

void DoorManager::Start() {
    const std::string& name = gameObject().name;
    // Each look-up on its own: a missing part is reported and the rest of the door still works.
    anim_ = GetComponent<engine::Animator>();
    if (!anim_) engine::Log::Error("Animator Not found at " + name);

    // A failed search leaves inSide and outSide with the value they had, while moveIn and moveOut
    // below are overwritten with an empty reference.
    if (auto t = transform().Find("GoInSide"))
        inSide = &t->gameObject();
    else
        engine::Log::Error("GoInSide Trigger is nqot found in childrens of " + name);

    if (auto t = transform().Find("GoOutSide"))
        outSide = &t->gameObject();
    else
        engine::Log::Error("GoOutSide Trigger is not found in childrens of " + name);

    playerSwitch = FindPlayerSwitching(gameObject().scene());
    if (!playerSwitch) engine::Log::Error("PlayerSwitching Object is not found in Scene.");

    moveIn = transform().Find("MoveIn");
    if (!moveIn) engine::Log::Error("MoveIn Object is not found in childrens of " + name);

    moveOut = transform().Find("MoveOut");
    if (!moveOut) engine::Log::Error("MoveOut Object is not found in childrens of " + name);
}

void DoorManager::PullOutSideTriggerEnter(engine::GameObject& visitor) { StateEnter(visitor, Side::Outside); }
void DoorManager::PullInSideTriggerEnter(engine::GameObject& visitor) { StateEnter(visitor, Side::Inside); }
void DoorManager::PullOutSideTriggerNonStateEnter(engine::GameObject& visitor) {
    NonStateEnter(visitor, Side::Outside);
}
void DoorManager::PullInSideTriggerNonStateEnter(engine::GameObject& visitor) { NonStateEnter(visitor, Side::Inside); }

engine::Sequence DoorManager::shutDoorOutSide(engine::Ref<engine::GameObject> visitor) {
    return ShutDoor(std::move(visitor), Side::Outside, false);
}
engine::Sequence DoorManager::shutDoorInSide(engine::Ref<engine::GameObject> visitor) {
    return ShutDoor(std::move(visitor), Side::Inside, false);
}

// The parameter depends on the side the visitor came from: Outside drives "inside", Inside drives
// "openDoor". Opening and shutting must pass the same side, or the bool that was raised stays set.
void DoorManager::SetDoorBool(Side side, bool value) {
    // A missing animator was reported at start.
    if (engine::Animator* a = anim_.TryGet()) a->SetBool(side == Side::Outside ? "inside" : "openDoor", value);
}

void DoorManager::SetTriggersActive(bool active) {
    if (engine::GameObject* o = inSide.TryGet()) o->SetActive(active);
    if (engine::GameObject* o = outSide.TryGet()) o->SetActive(active);
}

void DoorManager::OpenDoor(Side side) {
    SetDoorBool(side, true);
    SetTriggersActive(false);  // nobody else is served until the door has shut
    // Each opening puts the wait back to half a second, whatever the field held before; ShutDoor
    // reads it later.
    shutDoorWait = 0.5f;
}

// Coming from outside switches RoomItems on and previousRoomItems off; coming from inside does the
// reverse. Either reference may be empty and is then skipped.
void DoorManager::SwitchRoomContent(Side side) {
    const bool intoRoom = side == Side::Outside;
    if (engine::GameObject* o = RoomItems.TryGet()) o->SetActive(intoRoom);
    if (engine::GameObject* o = previousRoomItems.TryGet()) o->SetActive(!intoRoom);
}

// Target, facing, root motion and the pull flag, shared by both kinds of passage.
void DoorManager::WalkVisitor(engine::GameObject& visitor, Side side) {
    const engine::Ref<engine::Transform>& point = side == Side::Outside ? moveIn : moveOut;
    // Without a point the previous targetPosition stays in force. The value is copied, so the pull
    // aims at where the point was on entry.
    if (engine::Transform* p = point.TryGet()) targetPosition = p->position();
    engine::Transform& t = visitor.transform();
    const glm::vec3 level(targetPosition.x, t.position().y, targetPosition.z);
    // A visitor at (0, 0, 0) with its target at (3, 1, 4) looks at (3, 0, 4) and does not tilt.
    // The squared length must exceed 1e-8, a distance of 0.0001, because a visitor already on the
    // spot gives no direction to face.
    if (glm::dot(level - t.position(), level - t.position()) > 1e-8f) t.LookAt(level);  // upright: the target at its own height
    if (auto a = visitor.GetComponent<engine::Animator>()) a->SetApplyRootMotion(true);
    // Must be set before ShutDoor starts MoveTowards, whose loop ends as soon as it finds the flag
    // false.
    isMoving = true;
}

void DoorManager::StateEnter(engine::GameObject& visitor, Side side) {
    OpenDoor(side);
    SwitchRoomContent(side);
    m_Player = &visitor;
    if (playPlayerAnimation) {
        auto anim = visitor.GetComponent<engine::Animator>();
        // Run() is called only while "Run" is set, so a visitor that already walks keeps its pace.
        if (auto walker = visitor.GetComponent<JoystickEvent>(); walker && RunSet(anim.TryGet()))
            walker->Run();  // back to walking
        // The joystick and the character to stop come from PlayerSwitching, not from the visitor,
        // so the current player is halted whoever triggered the door.
        if (PlayerSwitching* ps = playerSwitch.TryGet()) {
            if (engine::Joystick* stick = ps->joystick.TryGet()) stick->SetEnabled(false);
            if (auto current = ps->getCurrentPlayer())
                if (auto walker = current->GetComponent<JoystickEvent>()) walker->Stop();
        }
        WalkVisitor(visitor, side);
    }
    StartSequence(ShutDoor(engine::Ref<engine::GameObject>(visitor), side, playPlayerAnimation));
}

void DoorManager::NonStateEnter(engine::GameObject& visitor, Side side) {
    OpenDoor(side);
    bool prepared = false;
    // From outside only an NPC is prepared here. Another visitor keeps its agent and facing, and
    // ShutDoor is told so through prepared.
    if (side == Side::Inside || visitor.CompareTag("AI")) {
        m_Player = &visitor;
        if (auto agent = visitor.GetComponent<engine::NavMeshAgent>()) {
            // Saved before the agent is switched off, which keeps it from steering against the
            // walk. ShutDoor sends the agent back to this point.
            destination = agent->destination();
            agent->SetEnabled(false);
            navSuspended_ = true;
        }
        if (playPlayerAnimation) {
            auto anim = visitor.GetComponent<engine::Animator>();
            if (auto mover = visitor.GetComponent<Hearth::AI::HumanAIMovement>(); mover && RunSet(anim.TryGet()))
                mover->Run();  // back to walking pace
            WalkVisitor(visitor, side);
            prepared = true;
        }
    }
    StartSequence(ShutDoor(engine::Ref<engine::GameObject>(visitor), side, prepared));
}

// Accepts null: if the visitor vanished during the walk, the joystick still has to come back.
void DoorManager::GiveBackControl(engine::GameObject* visitor) {
    if (PlayerSwitching* ps = playerSwitch.TryGet())
        if (engine::Joystick* stick = ps->joystick.TryGet()) stick->SetEnabled(true);
    if (visitor)
        if (auto a = visitor->GetComponent<engine::Animator>()) a->SetApplyRootMotion(false);
}

// The visitor is taken by value because the coroutine outlives its caller; the reference lives in
// its frame and is tested again after the waits, when the object may be gone.
engine::Sequence DoorManager::ShutDoor(engine::Ref<engine::GameObject> visitor, Side side, bool prepared) {
    // 1. Walk the visitor through, or only wait.
    float walkwait = 0.0f;
    const bool character = visitor && IsCharacter(*visitor);
    bool walked = false;
    if (character && playPlayerAnimation) {
        if (auto a = visitor->GetComponent<engine::Animator>()) {
            a->Play("WalkThroughDoor", 0);
            walkwait = a->GetCurrentAnimatorStateInfo(0).length;
        }
        // With movePlayerWait at 2 and a state 1.1 s long, this waits 1.1 s and the pull below
        // gets 2 s. A visitor without an animator leaves walkwait at 0, so both waits are zero.
        co_await engine::Wait(walkwait * movePlayerWait * 0.5f);
        // 2. The straight pull onto the target.
        StartSequence(MoveTowards());
        co_await engine::Wait(walkwait * movePlayerWait / 1.1f);
        walked = true;
    } else if (character) {
        // Without the animation the walk is a single frame, followed by the shutDoorWait below.
        co_await engine::NextFrame();
        walked = true;
    } else {
        co_await engine::Wait(shutDoorWait);
        // Nobody walks this visitor through, so what its entry took is handed back here:
        // else the joystick stayed off and the root motion on for good.
        if (prepared) {
            GiveBackControl(visitor.TryGet());
            isMoving = false;
        }
    }

    // 3. End of the walk.
    if (walked) {
        if (playPlayerAnimation) {
            // The pull may not have arrived when its time is up, so a visitor from inside is put
            // exactly on the target. One from outside stays where the pull left it.
            if (side == Side::Inside)
                if (engine::GameObject* v = visitor.TryGet()) v->transform().SetPosition(targetPosition);
            GiveBackControl(visitor.TryGet());  // the joystick also after an NPC's passage
        }
        // Ends the MoveTowards loop at its next check. It comes before the wait, so the visitor is
        // free to move while the door is still open.
        isMoving = false;
        co_await engine::Wait(shutDoorWait);
    }

    // 4. Shut and arm again; an NPC heads for its old destination.
    SetDoorBool(side, false);
    SetTriggersActive(true);
    // The reference is tested again because the visitor may have been destroyed during the waits.
    if (visitor && IsCharacter(*visitor) && navSuspended_) {
        if (engine::GameObject* p = m_Player.TryGet()) {
            if (auto agent = p->GetComponent<engine::NavMeshAgent>()) {
                agent->SetEnabled(true);
                agent->SetDestination(destination);
                // Cleared only after the agent has its destination back; without m_Player or an
                // agent the flag stays set.
                navSuspended_ = false;
            }
        }
    }
}

// Pulls m_Player at 2 units per second until isMoving falls. After arrival it keeps holding the
// character on the target.
engine::Sequence DoorManager::MoveTowards() {
    while (isMoving) {
        if (engine::GameObject* p = m_Player.TryGet()) {
            engine::Transform& t = p->transform();
            const glm::vec3 to = targetPosition - t.position();
            const float step = 2.0f * engine::Time::deltaTime;
            const float dist = glm::length(to);
            // A 0.02 s frame gives a step of 0.04, so from 1 unit away the character moves 0.04
            // along the line. Within one step it lands on the target, which prevents overshooting
            // and also a division by a zero distance.
            t.SetPosition(dist <= step ? targetPosition : t.position() + to * (step / dist));
        }
        co_await engine::NextFrame();
    }
}

}  // namespace DoorSystem
