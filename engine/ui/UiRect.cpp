/*
 * Turns anchors, pivot, offset and size into a rectangle within the parent's, and offers two
 * presets that overwrite all five layout fields.
 */
#include "engine/ui/UiRect.h"

#include <utility>

#include "engine/Fields.h"

namespace engine {

void UiRect::describe(Fields& f) {
    f.field("anchorMin", &UiRect::anchorMin);
    f.field("anchorMax", &UiRect::anchorMax);
    f.field("pivot", &UiRect::pivot);
    f.field("anchoredPosition", &UiRect::anchoredPosition);
    f.field("sizeDelta", &UiRect::sizeDelta);
}

void UiRect::SetStretch() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    pivot = glm::vec2(0.5f);
    anchoredPosition = glm::vec2(0.0f);
    sizeDelta = glm::vec2(0.0f);
}

void UiRect::SetCentered(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    anchorMin = anchorMax = anchor;
    pivot = glm::vec2(0.5f);
    anchoredPosition = position;
    sizeDelta = size;
}

// With the default fields, a parent spanning 0 to 1920 in x and both scales 1, the anchors meet at
// 960, the size is 100 and the box runs from 910 to 1010. An own scale of 2 widens it to 860 to
// 1060.
UiBox UiRect::Compute(const UiBox& parent, glm::vec2 parentScale, glm::vec2 ownScale) const {
    const glm::vec2 psize = parent.size();
    const glm::vec2 aMin = parent.min + psize * anchorMin;
    const glm::vec2 aMax = parent.min + psize * anchorMax;
    // Offsets are authored in the parent's own units, so they scale with it.
    const glm::vec2 size = (aMax - aMin) + sizeDelta * parentScale;
    // Taken before ownScale is applied, so this point stays fixed while the element scales around
    // it.
    const glm::vec2 pivotPoint = aMin + (aMax - aMin) * pivot + anchoredPosition * parentScale;
    const glm::vec2 scaled = size * ownScale;
    UiBox box;
    box.min = pivotPoint - scaled * pivot;
    box.max = box.min + scaled;
    // A negative scale mirrors the element; keep min below max.
    if (box.max.x < box.min.x) std::swap(box.min.x, box.max.x);
    // Each axis is swapped separately, as only one may be mirrored.
    if (box.max.y < box.min.y) std::swap(box.min.y, box.max.y);
    return box;
}

}  // namespace engine
