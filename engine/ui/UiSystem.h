#pragma once
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"

namespace engine {

class Button;
class InputField;

// One object shown on a canvas, with its rectangle in canvas units.
struct UiElement {
    Ref<GameObject> object;
    Ref<Canvas> canvas;  // the nearest canvas above (or on) the object
    int sortingOrder = 0;
    UiBox box;
    bool raycastTarget = false;  // catches presses (an enabled raycast graphic or press handler)
};

// Why a press would or would not reach a button.
struct PressCheck {
    bool ok = false;
    std::string reason;  // empty when ok: "inactive", "not interactable", "canvas disabled", "covered by /A/B", ...
};

// The UI's layout and press routing. Canvases are laid out against a 1920×1080 reference
// and scaled uniformly to the screen so that the reference fits whole; the spare length on
// the other side widens (or heightens) the canvas. Presses from the mouse and from touches
// go to the topmost raycast target under the pointer (canvas sorting order, then hierarchy
// order: later siblings and children on top), and from there to the nearest press handler.
class UiSystem : public EngineSystem {
public:
    static constexpr float kReferenceWidth = 1920.0f;
    static constexpr float kReferenceHeight = 1080.0f;

    // Screen size in pixels (the window's drawable size; 1920×1080 until told otherwise).
    void SetScreenSize(int width, int height);
    glm::ivec2 screenSize() const { return screen_; }
    float scaleFactor() const;   // screen pixels per canvas unit
    glm::vec2 canvasSize() const; // canvas units covering the whole screen
    glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
    glm::vec2 CanvasToScreen(glm::vec2 canvas) const;

    // Every object shown under an enabled canvas, back to front: the drawing order.
    std::vector<UiElement> Elements() const;
    // The object's rectangle in canvas units; none when it is not shown on an enabled canvas.
    std::optional<UiBox> BoxOf(const GameObject& object) const;
    // The rectangle in screen pixels, as min (top-left) and max (bottom-right) corners.
    std::optional<UiBox> ScreenBoxOf(const GameObject& object) const;
    // The topmost raycast target under a screen point; none over empty screen.
    Ref<GameObject> Raycast(glm::vec2 screenPoint) const;
    // The press handler a press on `hit` goes to: the nearest enabled one on it or above it.
    static Ref<Component> HandlerFor(const Ref<GameObject>& hit);

    // Whether a tap at the centre of the button on `object` would click it, and why not.
    PressCheck CanPress(const GameObject& object) const;
    // A tap on the button: clicks it when CanPress allows, else logs nothing and does nothing.
    PressCheck Press(GameObject& object);

    // Keyboard text goes to the focused input field.
    Ref<InputField> focusedField() const;
    void Focus(InputField& field);
    void ClearFocus(bool endEdit = true);
    bool TextEntryActive() const;

    void Input() override;

private:
    struct Capture {
        Ref<Component> handler;
    };
    struct Context;
    bool LayOut(const GameObject& object, const Context& parent, Context& ctx) const;
    void Visit(GameObject& object, const Context& ctx, std::vector<UiElement>& out) const;
    void PointerDown(int id, glm::vec2 position);
    void PointerDrag(int id, glm::vec2 position);
    void PointerUp(int id, glm::vec2 position);

    glm::ivec2 screen_{1920, 1080};
    std::map<int, Capture> captures_;
    Ref<InputField> focused_;
};

}  // namespace engine
