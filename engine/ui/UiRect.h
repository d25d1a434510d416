#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class Fields;

// An axis-aligned rectangle in canvas units (the 1920×1080 reference, origin at the
// bottom-left corner, y up).
struct UiBox {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool Empty() const { return max.x <= min.x || max.y <= min.y; }
};

// Where a UI element sits inside its parent's rectangle. The anchors are fractions of the
// parent's rectangle (0,0 bottom-left .. 1,1 top-right); with both anchors at one point the
// element has the fixed size `sizeDelta`, with them apart it stretches and `sizeDelta` is
// added to the stretched size. `anchoredPosition` moves the pivot away from its place
// between the anchors. The object's transform scale (x, y) scales the element about its pivot.
// An element without a UiRect fills its parent's rectangle; a root canvas fills the screen.
class UiRect : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // Fill the parent (anchors at the corners, no offsets).
    void SetStretch();
    // A fixed-size element centred on the anchor point.
    void SetCentered(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);

    // The rectangle inside `parent`; `parentScale` is the scale the parent was drawn with.
    UiBox Compute(const UiBox& parent, glm::vec2 parentScale, glm::vec2 ownScale) const;

    static void describe(Fields& f);
};

}  // namespace engine
