/*
 * Turns a character's entry into a trigger zone into a job on that character's controller.
 * OnTriggerEnter matches the visitor's tags, records it in character, and uses the AI flag to
 * choose ServeNpc or ServePlayer. A player's job is only stored and the pickup button shown, so it
 * waits for PlayerController::PickUpItem, while an NPC's job is executed straight away. Both paths
 * read the same job fields and pass nextState along with this zone as the previous state.
 * OnTriggerExit hides the button and forgets the character.
 */
#include "characters/PickItem.h"

#include "characters/AIController.h"
#include "characters/PlayerController.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"

using engine::GameObject;
using engine::Ref;

// The pointer refers to the live child transform, so callers use it at once and do not store it. A
// null result means the error is already logged and the job must not be handed over.
engine::Transform* PickItem::Anchor() {
    if (transform().childCount() == 0) {
        engine::Log::Errorf("PickItem on {}: the zone has no anchor (child 0)", gameObject().Path());
        return nullptr;
    }
    return &transform().GetChild(0);
}

// Hiding without a button is silent, so OnTriggerExit can call this for any zone.
void PickItem::ShowButton(bool show) {
    if (!pickup) {
        // NPC zones need no button; a player's job without one cannot be started.
        if (show) engine::Log::Errorf("PickItem on {}: pickup is not set", gameObject().Path());
        return;
    }
    pickup->gameObject().SetActive(show);
}

void PickItem::OnTriggerEnter(engine::Collider& other) {
    GameObject& visitor = other.gameObject();
    // No early exit: a tag listed twice serves the visitor twice.
    for (const std::string& tag : Tags) {
        if (!visitor.CompareTag(tag)) continue;
        // Recorded before serving, so UpdateNextState can find the visitor later even if serving
        // returns early.
        character = Ref<GameObject>(visitor);
        if (AI)
            ServeNpc(visitor);
        else
            ServePlayer(visitor);
    }
}

// A visitor with the right tag but no PlayerController is ignored without a log. Set-up calls only
// store values in the controller, so their order matters only where two of them write the same
// field.
void PickItem::ServePlayer(GameObject& visitor) {
    auto controller = visitor.GetComponent<PlayerController>();
    if (!controller) return;
    PlayerController& pc = *controller;
    Ref<GameObject> self(gameObject());
    // Passes this zone as the previous state, which the controller later takes off the minimap.
    // Without a nextState the controller keeps the chain it already had.
    auto chain = [&] {
        if (nextState) pc.NextState(nextState, self);
    };

    switch (jobtype) {
        case JOBTYPE::PICKUP_ITEM:
        case JOBTYPE::IK_PICKUP_ITEM: {
            engine::Transform* anchor = nullptr;
            // Anchor is called only when requirePosition is set. With it off, anchor stays null
            // and the job goes out without a position; with it on and no child 0, the zone returns
            // before the controller has been changed.
            if (requirePosition && !(anchor = Anchor())) return;
            if (jobtype == JOBTYPE::PICKUP_ITEM) {
                // The IK branch has no NeedCarry call because the controller's IK pick-up does not
                // read the carry settings.
                pc.NeedCarry(m_CarryAnimation, m_PlayOtherAnim, m_CarryAnimations);
                pc.ItemToPickUp(item, m_Animation, m_Particles);
            } else {
                pc.IK_ItemToPickUp(item, pair, m_Particles);
            }
            chain();
            if (anchor) pc.setPosition(anchor->position());
            ShowButton(true);
            return;
        }
        case JOBTYPE::PLACE_ITEM:
        case JOBTYPE::IK_PLACE_ITEM:
        case JOBTYPE::DROP_ITEM:
        case JOBTYPE::THROW_PARTICLES:
        case JOBTYPE::PLAY_ANIMATION: {
            // These five jobs need a place to happen, so the anchor is required here whatever
            // requirePosition says.
            engine::Transform* anchor = Anchor();
            if (!anchor) return;
            const glm::vec3 pos = anchor->position();
            const glm::quat rot = anchor->rotation();
            if (jobtype == JOBTYPE::PLACE_ITEM) {
                pc.NeedCarry(m_CarryAnimation, m_PlayOtherAnim, m_CarryAnimations);
                pc.PlaceItem(item, pos, m_Animation, rot, m_Particles);
            } else if (jobtype == JOBTYPE::IK_PLACE_ITEM) {
                pc.IK_PlaceItem(item, pos, rot, m_Particles);
            } else if (jobtype == JOBTYPE::DROP_ITEM) {
                pc.NeedCarry(m_CarryAnimation, m_PlayOtherAnim, m_CarryAnimations);
                pc.DropItem(item, pos, m_Animation, rot, m_Particles);
            } else if (jobtype == JOBTYPE::THROW_PARTICLES) {
                // The zone itself is passed in the item's place; this job does not use the item
                // field.
                pc.ThrowParticles(self, pos, m_Animation, m_Particles);
            } else {
                pc.PlayAnimation(pos, rot);
                // The button goes up before the chain is stored for a played animation.
                ShowButton(true);
                chain();
                return;
            }
            chain();
            ShowButton(true);
            return;
        }
        case JOBTYPE::SWITCH_ITEM_STATE:
            pc.ItemStateChange(item, m_Animation, m_Particles);
            chain();
            ShowButton(true);
            return;
    }
    // Reached only when jobtype holds a value outside the enumerators, for example 9, because
    // every case above returns.
    engine::Log::Errorf("PickItem on {}: unknown job type {}", gameObject().Path(), static_cast<int>(jobtype));
}

// An NPC's job starts at once: set-up, chain, target position, then Execute. NPCs have no IK
// jobs, so the IK kinds only record the character.
void PickItem::ServeNpc(GameObject& visitor) {
    auto controller = visitor.GetComponent<Hearth::AI::AIController>();
    if (!controller) return;
    Hearth::AI::AIController& ai = *controller;
    Ref<GameObject> self(gameObject());

    // Stays null for a pick-up without requirePosition and for an item state switch; the position
    // step after the switch relies on that.
    engine::Transform* anchor = nullptr;
    switch (jobtype) {
        case JOBTYPE::IK_PICKUP_ITEM:
        case JOBTYPE::IK_PLACE_ITEM:
            return;
        case JOBTYPE::PICKUP_ITEM:
            // Returning here also skips Execute, so an NPC is not started on a half-prepared job.
            if (requirePosition && !(anchor = Anchor())) return;
            ai.NeedCarry(m_CarryAnimation, m_PlayOtherAnim, m_CarryAnimations);
            ai.ItemToPickUp(item, m_Animation, m_Particles);
            break;
        case JOBTYPE::PLACE_ITEM:
        case JOBTYPE::DROP_ITEM:
        case JOBTYPE::THROW_PARTICLES:
        case JOBTYPE::PLAY_ANIMATION: {
            if (!(anchor = Anchor())) return;
            const glm::vec3 pos = anchor->position();
            const glm::quat rot = anchor->rotation();
            if (jobtype == JOBTYPE::PLACE_ITEM) {
                ai.NeedCarry(m_CarryAnimation, m_PlayOtherAnim, m_CarryAnimations);
                ai.PlaceItem(item, pos, m_Animation, rot, m_Particles);
            } else if (jobtype == JOBTYPE::DROP_ITEM) {
                ai.NeedCarry(m_CarryAnimation, m_PlayOtherAnim, m_CarryAnimations);
                ai.DropItem(item, pos, m_Animation, rot, m_Particles);
            } else if (jobtype == JOBTYPE::THROW_PARTICLES) {
                ai.ThrowParticles(self, pos, m_Animation, m_Particles);
            } else {
                ai.PlayAnimation(pos, rot);
            }
            break;
        }
        case JOBTYPE::SWITCH_ITEM_STATE:
            ai.ItemStateChange(item, m_Animation, m_Particles);
            break;
        default:
            engine::Log::Errorf("PickItem on {}: unknown job type {}", gameObject().Path(), static_cast<int>(jobtype));
            return;
    }
    if (nextState) ai.NextState(nextState, self);
    // Place, drop, throw and animation jobs already received the anchor's position as an argument,
    // so only a pick-up needs it sent separately.
    if (jobtype == JOBTYPE::PICKUP_ITEM && anchor) ai.setPosition(anchor->position());
    // Must stay last: the job, its chain and its position have to be stored before it starts.
    ai.Execute();
}

void PickItem::OnTriggerExit(engine::Collider& other) {
    GameObject& visitor = other.gameObject();
    for (const std::string& tag : Tags) {
        if (!visitor.CompareTag(tag)) continue;
        ShowButton(false);
        // From here until the next entry, UpdateNextState finds no character and logs an error if
        // a nextState is set.
        character.Reset();
    }
}

// Lets a changed nextState reach a player who entered earlier and still holds the old one. A zone
// without a nextState returns before the character check, so it logs nothing. A character without
// a PlayerController, such as an NPC, is left unchanged.
void PickItem::UpdateNextState() {
    if (!nextState) return;
    if (!character) {
        engine::Log::Error("Character is null");
        return;
    }
    if (auto pc = character->GetComponent<PlayerController>()) pc->NextState(nextState, Ref<GameObject>(gameObject()));
}

void PickItem::describe(engine::Fields& f) {
    f.field("item", &PickItem::item);
    f.field("m_Particles", &PickItem::m_Particles);
    f.field("isNextState", &PickItem::isNextState);
    f.field("nextState", &PickItem::nextState);
    f.field("pickup", &PickItem::pickup);
    f.field("Tags", &PickItem::Tags);
    f.field("m_Animation", &PickItem::m_Animation);
    f.field("jobtype", &PickItem::jobtype);
    f.field("m_CarryAnimation", &PickItem::m_CarryAnimation);
    f.field("m_CarryAnimations", &PickItem::m_CarryAnimations);
    f.field("m_PlayOtherAnim", &PickItem::m_PlayOtherAnim);
    f.field("requirePosition", &PickItem::requirePosition);
    f.field("AI", &PickItem::AI);
    f.field("pair", &PickItem::pair);
    // Read-only because the trigger callbacks own this value.
    f.readOnly("character", &PickItem::character);
    f.op("UpdateNextState", &PickItem::UpdateNextState);
}
