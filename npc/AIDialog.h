#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"
#include "npc/DialogCollection.h"

namespace engine {
class Collider;
class Fields;
}

// A passer-by's talk volume, a child of the person with a trigger volume of its own. The player
// stepping in arms a roadside conversation and routes the talk button to it; stepping out hides
// the button (a conversation already playing goes on).
class AIDialog : public engine::Behaviour {
public:
    // Only trigger callbacks: no per-frame calls to make.
    AIDialog() { receivesUpdates_ = false; }

    engine::Ref<engine::Animator> animator;  // the person's, found at start
    std::vector<DialogCollection> dialogCollection;
    bool useTheseDialogs = false;  // talk from this person's own sets instead of the manager's

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void describe(engine::Fields& f);

private:
    bool IsPlayer(const engine::Collider& other) const;
};
