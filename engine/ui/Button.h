#pragma once
#include "engine/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A pressable picture. A press reaches it only while its object is active, the button is
// enabled and interactable, its canvas is enabled and nothing lies over it (UiSystem checks
// all of these for taps, clicks and Press). A click runs the operations bound in the scene
// file, in their order, then the listeners added by code.
class Button : public Behaviour, public PointerHandler {
public:
    Button();

    bool interactable = true;
    // The button's picture; taken from the button's own object at creation when not set.
    Ref<Image> image;

    UiEvent<> onClick{"a button's onClick"};

    void Awake() override;
    void OnPointerClick(const PointerEvent& e) override;

    // Runs the click now, without any of the checks (UiSystem::Press is the checked way).
    void Click();
    int clickCount() const { return clickCount_; }

    static void describe(Fields& f);

private:
    int clickCount_ = 0;
};

}  // namespace engine
