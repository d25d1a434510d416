/*
 * Gathers the parts a door trigger works on and switches them for it. Find runs once per trigger;
 * the other methods pass over a part that was not found, so a door lacking one still works with
 * the rest.
 */
#include "doors/DoorParts.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

DoorParts DoorParts::Find(const engine::GameObject& trigger, bool insideTrigger) {
    DoorParts parts;
    parts.animator = trigger.GetComponentInParent<engine::Animator>();
    parts.solid = trigger.GetComponentInParent<engine::BoxCollider>();
    // A trigger without a parent gets no opposite, and SetOppositeActive then does nothing.
    if (engine::GameObject* parent = trigger.ParentObject()) {
        if (insideTrigger) {
            if (auto t = parent->transform().Find("Outside")) parts.opposite = &t->gameObject();
        } else if (parent->transform().childCount() > 0) {
            // Chosen by position, not by name, so reordering the door's children changes which
            // object is switched.
            engine::GameObject& first = parent->transform().GetChild(0).gameObject();
            // Switching itself off would stop its own shut sequence and leave the door open for good.
            if (&first == &trigger)
                engine::Log::Errorf("Door trigger {}: the door's first child must be the inside trigger, not this one",
                                    trigger.Path());
            else
                parts.opposite = &first;
        }
    }
    return parts;
}

void DoorParts::SetBool(std::string_view name, bool value) const {
    // The scene is trusted to give the door an animator; without one the door only switches its volumes.
    if (engine::Animator* a = animator.TryGet()) a->SetBool(name, value);
}

void DoorParts::SetOppositeActive(bool active) const {
    if (engine::GameObject* o = opposite.TryGet()) o->SetActive(active);
}

void DoorParts::SetSolidEnabled(bool enabled) const {
    if (engine::BoxCollider* c = solid.TryGet(); c && !c->isTrigger) c->SetEnabled(enabled);
}

void DoorParts::StepTowardsOpposite(engine::GameObject* visitor) const {
    engine::GameObject* o = opposite.TryGet();
    if (!visitor || !o) return;
    engine::Transform& t = visitor->transform();
    const glm::vec3 to = o->transform().position() - t.position();
    const float step = 2.0f * engine::Time::deltaTime;
    const float dist = glm::length(to);
    // With a frame time of 0.02 s the step is 0.04; from 1 unit away the visitor covers 0.04 of
    // the way. The first branch prevents overshooting and also a division by a distance of 0.
    t.SetPosition(dist <= step ? o->transform().position() : t.position() + to * (step / dist));
}
