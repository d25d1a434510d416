/*
 * Exposes a button's settings and turns an accepted pointer click into a counted onClick.
 */
#include "engine/ui/Button.h"

#include "engine/Fields.h"
#include "engine/GameObject.h"

namespace engine {

void Button::describe(Fields& f) {
    f.field("interactable", &Button::interactable);
    f.field("image", &Button::image);
    f.field("onClick", &Button::onClick);
}

Button::Button() { receivesUpdates_ = false; }

void Button::Awake() {
    if (!image) image = GetComponent<Image>();
}

void Button::OnPointerClick(const PointerEvent&) {
    if (interactable && isActiveAndEnabled()) Click();
}

void Button::Click() {
    // Counted before the event runs, so a listener reading clickCount() sees this click included.
    ++clickCount_;
    onClick.Invoke();
}

}  // namespace engine
