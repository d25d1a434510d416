#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"

// A vehicle's tailgate, opened and closed with HUD buttons by a visitor standing at it. While it is
// open, the item stored behind it is reachable for the pick-up job.
class TailOptions : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;  // the tailgate's, with the bool "open"
    std::vector<std::string> Tags;           // visitors that get the tailgate buttons
    engine::Ref<engine::GameObject> OpenTailButton;
    engine::Ref<engine::GameObject> CloseTailButton;
    engine::Ref<engine::GameObject> PickUpButton;
    bool isChecking = false;  // the tailgate is watched: true while open

    void OpenTail();
    void CloseTail();

    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // The item behind the tailgate in the current level; none in levels without one.
    static engine::Ref<engine::GameObject> StoredItem();

    static void describe(engine::Fields& f);

protected:
    // The stored item's box collider on or off; nothing when there is no stored item.
    static void SetItemReachable(bool reachable);
};

// A tailgate whose watch leaves the pick-up button alone, with a pull handle that locks the item away.
class TailOptionsLevelSpecific : public TailOptions {
public:
    void Update() override;
    void PullExit();

    static void describe(engine::Fields& f);
};
