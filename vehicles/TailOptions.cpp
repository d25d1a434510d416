/*
 * Opens and closes a vehicle's tailgate and switches the box collider of the level's stored item
 * to match. The trigger handlers offer a tagged visitor the open or close button; OpenTail and
 * CloseTail then set the animator's bool "open" together with isChecking. While isChecking holds,
 * Update reads that bool every frame and applies it to the item. The item is looked up anew from
 * the current level at each use, so no reference to it is kept between frames.
 */
#include "vehicles/TailOptions.h"

#include "engine/Log.h"
#include "engine/physics/BoxCollider.h"
#include "game_flow/LevelState.h"
#include "game_flow/LevelUtility.h"

using engine::GameObject;
using engine::Ref;

namespace {

// Has to name the same levels as StoredItem, which holds the child indices for them.
bool LevelHasStoredItem(int level) { return level == 1 || level == 4; }

// An item that exists but is inactive counts as absent, so StoredItem can move on to its second
// choice.
Ref<GameObject> ActiveChild(int level, int child) {
    Ref<GameObject> item = Utility::LevelUtility::levelSpecificChild(level, child);
    return item && item->activeInHierarchy() ? item : Ref<GameObject>{};
}

}  // namespace

Ref<GameObject> TailOptions::StoredItem() {
    const int level = Utility::LevelState::CurrentLevel;
    // The level group's children that can stand behind the tailgate, first choice first.
    if (level == 1) {
        // With child 4 inactive and child 7 active the result is child 7; with both inactive it is
        // empty.
        if (auto item = ActiveChild(1, 4)) return item;
        return ActiveChild(1, 7);
    }
    if (level == 4) {
        if (auto item = ActiveChild(4, 3)) return item;
        return ActiveChild(4, 6);
    }
    return {};
}

void TailOptions::SetItemReachable(bool reachable) {
    Ref<GameObject> item = StoredItem();
    if (!item) return;
    auto box = item->GetComponent<engine::BoxCollider>();
    // A level without an item is normal and returns quietly above, but an item without a box is a
    // set-up error and gets logged.
    if (!box) {
        engine::Log::Errorf("The item behind the tailgate, {}, has no BoxCollider", item->Path());
        return;
    }
    box->SetEnabled(reachable);
}

void TailOptions::OpenTail() {
    OpenTailButton->SetActive(false);
    animator->SetBool("open", true);
    isChecking = true;
    CloseTailButton->SetActive(true);
}

void TailOptions::CloseTail() {
    animator->SetBool("open", false);
    // This stops Update, so the pick-up button has to be hidden here and not by Update's closed
    // branch.
    isChecking = false;
    CloseTailButton->SetActive(false);
    PickUpButton->SetActive(false);
}

void TailOptions::Update() {
    if (!isChecking) return;
    if (animator->GetBool("open")) {
        SetItemReachable(true);
    } else if (LevelHasStoredItem(Utility::LevelState::CurrentLevel)) {
        // Reached when "open" was cleared by something other than CloseTail, which clears
        // isChecking along with it.
        SetItemReachable(false);
        PickUpButton->SetActive(false);
    }
}

void TailOptions::OnTriggerEnter(engine::Collider& other) {
    const GameObject& visitor = other.gameObject();
    // Once per matching entry, as a tag listed twice would.
    for (const std::string& tag : Tags) {
        if (!visitor.CompareTag(tag)) continue;
        // The animator decides which button fits, so a visitor coming back to an open tailgate is
        // offered the close button.
        if (animator->GetBool("open"))
            CloseTailButton->SetActive(true);
        else
            OpenTailButton->SetActive(true);
    }
}

void TailOptions::OnTriggerExit(engine::Collider& other) {
    const GameObject& visitor = other.gameObject();
    for (const std::string& tag : Tags) {
        if (!visitor.CompareTag(tag)) continue;
        OpenTailButton->SetActive(false);
        CloseTailButton->SetActive(false);
        SetItemReachable(false);
    }
}

void TailOptions::describe(engine::Fields& f) {
    f.field("animator", &TailOptions::animator);
    f.field("Tags", &TailOptions::Tags);
    f.field("OpenTailButton", &TailOptions::OpenTailButton);
    f.field("CloseTailButton", &TailOptions::CloseTailButton);
    f.field("PickUpButton", &TailOptions::PickUpButton);
    f.field("isChecking", &TailOptions::isChecking);
    f.op("OpenTail", &TailOptions::OpenTail);
    f.op("CloseTail", &TailOptions::CloseTail);
}

// ---- the level variant ----

void TailOptionsLevelSpecific::Update() {
    if (!isChecking) return;
    const int level = Utility::LevelState::CurrentLevel;
    if (animator->GetBool("open"))
        SetItemReachable(true);
    else if (LevelHasStoredItem(level))
        SetItemReachable(false);
}

void TailOptionsLevelSpecific::PullExit() {
    engine::Log::Info("Pulled Trigger");
    SetItemReachable(false);
}

void TailOptionsLevelSpecific::describe(engine::Fields& f) {
    // Registers the inherited fields and operations first, so the variant offers them too.
    TailOptions::describe(f);
    f.op("PullExit", &TailOptionsLevelSpecific::PullExit);
}
