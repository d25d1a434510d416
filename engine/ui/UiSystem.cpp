/*
 * Turns the object hierarchy into rectangles on a scaled canvas and delivers mouse, touch and
 * keyboard events to the components under them. Layout is recomputed on each query: LayOut derives
 * one object's context from its parent's, and Elements, BoxOf, Raycast and CanPress build on it,
 * so no cached boxes can go stale. A pointer press is resolved once to a handler and stored in
 * captures_ under the pointer's id, and later drags and the release go to that handler wherever
 * the pointer moves. Typed text takes a separate path through focused_, which presses elsewhere
 * clear.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

// State handed down one branch of the hierarchy during layout. Each object gets its own copy, so
// siblings cannot affect each other. The scale is the product of the local scales below the
// outermost canvas, and the box is in canvas units.
struct UiSystem::Context {
    bool underCanvas = false;
    Ref<Canvas> canvas;
    int sortingOrder = 0;
    UiBox box;
    glm::vec2 scale{1.0f};
};

namespace {

// Gives null for a null component, one that is no Behaviour, one switched off or awaiting
// destruction, and one that takes no pointer events. The last cast goes sideways, from the
// component to its PointerHandler base.
PointerHandler* AsLiveHandler(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b || !b->isActiveAndEnabled() || b->pendingDestroy) return nullptr;
    return dynamic_cast<PointerHandler*>(c);
}

// A live handler makes its object a target even without a graphic, so an invisible touch area can
// still catch presses.
bool IsRaycastTarget(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget && g->isActiveAndEnabled()) return true;
        if (AsLiveHandler(c.get())) return true;
    }
    return false;
}

}  // namespace

// A zero or negative size is refused because scaleFactor() would become zero or negative and the
// conversions divide by it.
void UiSystem::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Errorf("Screen size {}x{} is not allowed; kept {}x{}", width, height, screen_.x, screen_.y);
        return;
    }
    screen_ = {width, height};
}

// Taking the smaller ratio keeps the whole reference visible. At 2400x1080 the ratios are 1.25 and
// 1.0, so the factor is 1.0 and canvasSize() is 2400x1080; at 1280x720 both are 0.667 and the
// canvas stays 1920x1080.
float UiSystem::scaleFactor() const {
    return std::min(static_cast<float>(screen_.x) / kReferenceWidth, static_cast<float>(screen_.y) / kReferenceHeight);
}

glm::vec2 UiSystem::canvasSize() const { return glm::vec2(screen_) / scaleFactor(); }

// Screen y grows downwards and canvas y upwards, hence the flip. On a 3840x2160 screen the factor
// is 2, so the screen point (200, 160) becomes (100, (2160 - 160) / 2) = (100, 1000).
// CanvasToScreen is the exact inverse and must change together with this.
glm::vec2 UiSystem::ScreenToCanvas(glm::vec2 s) const {
    const float k = scaleFactor();
    return {s.x / k, (static_cast<float>(screen_.y) - s.y) / k};
}

glm::vec2 UiSystem::CanvasToScreen(glm::vec2 c) const {
    const float k = scaleFactor();
    return {c.x * k, static_cast<float>(screen_.y) - c.y * k};
}

// One step of the layout: the context for `o` inside its parent's. False when `o` and
// everything below it is not shown (inactive, or under a disabled canvas).
bool UiSystem::LayOut(const GameObject& o, const Context& parent, Context& ctx) const {
    if (!o.activeInHierarchy() || o.pendingDestroy) return false;
    ctx = parent;
    const glm::vec2 ownScale(o.transform().localScale());
    Ref<Canvas> canvas = o.GetComponent<Canvas>();
    // A nested canvas replaces the canvas and sorting order for its subtree, but its box is still
    // computed inside its parent's like that of any other object.
    if (canvas) {
        if (!canvas->enabled()) return false;
        ctx.canvas = canvas;
        ctx.sortingOrder = canvas->sortingOrder;
    }
    // The outermost canvas fills the screen and starts at scale 1, so its own transform scale and
    // any UiRect on it are ignored.
    if (canvas && !parent.underCanvas) {
        ctx.underCanvas = true;
        ctx.box = {glm::vec2(0.0f), canvasSize()};
        ctx.scale = glm::vec2(1.0f);
    } else if (ctx.underCanvas) {
        // Without a UiRect the object keeps the parent's box copied above, so plain grouping
        // objects are transparent to layout. The own scale is passed separately because
        // parent.scale does not contain it yet.
        if (auto rect = o.GetComponent<UiRect>()) ctx.box = rect->Compute(parent.box, parent.scale, ownScale);
        ctx.scale = parent.scale * ownScale;
    }
    return true;
}

// Adds the parent before its children, which puts children in front of it. Objects outside a
// canvas are not listed but are still walked, since a canvas may sit further down.
void UiSystem::Visit(GameObject& o, const Context& parent, std::vector<UiElement>& out) const {
    Context ctx;
    if (!LayOut(o, parent, ctx)) return;
    if (ctx.underCanvas) out.push_back({Ref<GameObject>(o), ctx.canvas, ctx.sortingOrder, ctx.box, IsRaycastTarget(o)});
    for (GameObject* child : o.ChildObjects()) Visit(*child, ctx, out);
}

std::vector<UiElement> UiSystem::Elements() const {
    std::vector<UiElement> out;
    Engine* engine = Engine::Current();
    if (!engine) return out;
    for (Scene* scene : engine->scenes().loadedScenes())
        for (GameObject* root : scene->roots()) Visit(*root, Context{}, out);
    // The sort has to be stable: elements with equal sorting orders keep the order of the walk,
    // which decides both what is drawn on top and what Raycast hits first.
    std::stable_sort(out.begin(), out.end(),
                     [](const UiElement& a, const UiElement& b) { return a.sortingOrder < b.sortingOrder; });
    return out;
}

std::optional<UiBox> UiSystem::BoxOf(const GameObject& object) const {
    // Walk down from the outermost canvas above the object, laying out each step.
    std::vector<const GameObject*> chain;
    // The chain is collected from the object up to its root and then reversed, because LayOut
    // needs each parent's finished context first. One hidden step makes the whole answer empty.
    for (const GameObject* o = &object; o; o = o->ParentObject()) chain.push_back(o);
    std::reverse(chain.begin(), chain.end());
    Context ctx;
    for (const GameObject* step : chain) {
        Context next;
        if (!LayOut(*step, ctx, next)) return std::nullopt;
        ctx = next;
    }
    if (!ctx.underCanvas) return std::nullopt;
    return ctx.box;
}

std::optional<UiBox> UiSystem::ScreenBoxOf(const GameObject& object) const {
    auto box = BoxOf(object);
    if (!box) return std::nullopt;
    // The y flip swaps top and bottom, so the corners are sorted again. On a 1920x1080 screen,
    // canvas corners (100, 100) and (300, 200) map to (100, 980) and (300, 880), giving min (100,
    // 880) and max (300, 980).
    const glm::vec2 a = CanvasToScreen(box->min), b = CanvasToScreen(box->max);
    return UiBox{glm::min(a, b), glm::max(a, b)};
}

Ref<GameObject> UiSystem::Raycast(glm::vec2 screenPoint) const {
    const glm::vec2 p = ScreenToCanvas(screenPoint);
    const std::vector<UiElement> elements = Elements();
    // Elements() runs back to front, so walking it in reverse finds the topmost target first.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->raycastTarget && !it->box.Empty() && it->box.Contains(p)) return it->object;
    return {};
}

// Climbing the parents lets a press on a button's label reach the button. On one object with
// several live handlers, the first in component order wins.
Ref<Component> UiSystem::HandlerFor(const Ref<GameObject>& hit) {
    for (GameObject* o = hit.TryGet(); o; o = o->ParentObject())
        for (const auto& c : o->components())
            if (AsLiveHandler(c.get())) return Ref<Component>(c.get());
    return {};
}

// The checks run from the button's own state outwards, so the reason names the nearest cause. The
// canvas loop comes before BoxOf because BoxOf gives the same empty answer for every kind of
// hidden object.
PressCheck UiSystem::CanPress(const GameObject& object) const {
    Ref<Button> button = object.GetComponent<Button>();
    if (!button) return {false, "not a button"};
    if (!object.activeInHierarchy()) return {false, "inactive"};
    if (!button->enabled()) return {false, "disabled"};
    if (!button->interactable) return {false, "not interactable"};
    bool anyCanvas = false;
    for (const GameObject* o = &object; o; o = o->ParentObject())
        if (auto c = o->GetComponent<Canvas>()) {
            anyCanvas = true;
            if (!c->enabled()) return {false, "canvas disabled (" + o->Path() + ")"};
        }
    if (!anyCanvas) return {false, "not on a canvas"};
    const auto box = BoxOf(object);
    if (!box || box->Empty()) return {false, "has no size"};
    const glm::vec2 centre = CanvasToScreen(box->center());
    if (centre.x < 0 || centre.y < 0 || centre.x > static_cast<float>(screen_.x) ||
        centre.y > static_cast<float>(screen_.y))
        return {false, "off screen"};
    const Ref<GameObject> hit = Raycast(centre);
    // Comparing handlers rather than hit objects accepts a child graphic lying over the centre, as
    // long as a press on it climbs to this button.
    if (HandlerFor(hit) != button.TryGet()) return {false, "covered by " + (hit ? hit->Path() : std::string("nothing"))};
    return {true, {}};
}

PressCheck UiSystem::Press(GameObject& object) {
    PressCheck check = CanPress(object);
    if (!check.ok) return check;
    Ref<Button> button = object.GetComponent<Button>();
    // Ends a running text edit before the click, as PointerDown does for a real press outside the
    // field. Only OnPointerClick is called here; there is no down, up or capture.
    if (focused_ && focused_.TryGet() != nullptr) ClearFocus();
    Engine::Invoke(*button, "a press", [&] { button->OnPointerClick(PointerEvent{-1, {}}); });
    return check;
}

// Checks the field's own state as well as the reference, so a field that was destroyed or gave up
// focus by itself counts as unfocused even while focused_ still points at it.
Ref<InputField> UiSystem::focusedField() const {
    if (auto* f = focused_.TryGet(); f && f->isFocused()) return focused_;
    return {};
}

void UiSystem::Focus(InputField& field) {
    if (focused_ != &field) ClearFocus();
    field.Focus();
    // Recorded only once the field reports itself focused, since Focus() on it may leave it
    // unfocused.
    if (field.isFocused()) focused_ = Ref<InputField>(field);
}

void UiSystem::ClearFocus(bool endEdit) {
    Ref<InputField> was = focusedField();
    // Reset before EndEdit runs, so that code called from there sees no focused field and a new
    // focus it sets is not wiped afterwards.
    focused_.Reset();
    if (was && endEdit) Engine::Invoke(*was, "onEndEdit", [&] { was->EndEdit(); });
}

bool UiSystem::TextEntryActive() const { return static_cast<bool>(focusedField()); }

void UiSystem::PointerDown(int id, glm::vec2 position) {
    const Ref<Component> handler = HandlerFor(Raycast(position));
    if (focusedField() && handler != focused_) ClearFocus();
    // An empty handler is stored too: a press that began over nothing stays bound to nothing, even
    // when dragged onto a button.
    captures_[id] = {handler};
    if (auto* c = handler.TryGet())
        Engine::Invoke(*c, "OnPointerDown", [&] { dynamic_cast<PointerHandler*>(c)->OnPointerDown({id, position}); });
}

void UiSystem::PointerDrag(int id, glm::vec2 position) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    if (Component* c = it->second.handler.TryGet(); c && AsLiveHandler(c))
        Engine::Invoke(*c, "OnDrag", [&] { dynamic_cast<PointerHandler*>(c)->OnDrag({id, position}); });
}

void UiSystem::PointerUp(int id, glm::vec2 position) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    const Ref<Component> handler = it->second.handler;
    // The capture is removed before any handler runs, so the pointer is already free while the
    // callbacks execute.
    captures_.erase(it);
    Component* c = handler.TryGet();
    if (!c) return;
    // A handler switched off during the press still hears the release, so that it can let go.
    if (auto* h = dynamic_cast<PointerHandler*>(c))
        Engine::Invoke(*c, "OnPointerUp", [&] { h->OnPointerUp({id, position}); });
    // Looked up again because OnPointerUp may have destroyed or disabled the component. A click
    // also needs the release to resolve to the handler that took the press, so sliding off a
    // button cancels it.
    c = handler.TryGet();
    if (!c || !AsLiveHandler(c) || HandlerFor(Raycast(position)) != handler) return;
    Engine::Invoke(*c, "OnPointerClick", [&] { dynamic_cast<PointerHandler*>(c)->OnPointerClick({id, position}); });
    if (auto field = handler.As<InputField>(); field && field->isFocused()) focused_ = field;
}

void UiSystem::Input() {
    // Qualified with the namespace because this method's own name hides the Input class. Polling
    // must come first, as it precedes the reading of the frame's events. Pointer id -1 stands for
    // the mouse; touches use their own ids.
    engine::Input::Poll();
    using T = InputEvent::Type;
    for (const InputEvent& e : engine::Input::FrameEvents()) {
        switch (e.type) {
            case T::MouseButtonDown:
                if (e.button == 0) PointerDown(-1, e.position);
                break;
            case T::MouseMove:
                PointerDrag(-1, e.position);  // only while a press is held
                break;
            case T::MouseButtonUp:
                if (e.button == 0) PointerUp(-1, e.position);
                break;
            case T::TouchBegan: PointerDown(e.touchId, e.position); break;
            case T::TouchMoved: PointerDrag(e.touchId, e.position); break;
            case T::TouchEnded: PointerUp(e.touchId, e.position); break;
            case T::Text:
                if (auto f = focusedField()) Engine::Invoke(*f, "typing", [&] { f->Append(e.text); });
                break;
            case T::KeyDown:
                if (auto f = focusedField()) {
                    if (e.key == Key::Backspace) Engine::Invoke(*f, "typing", [&] { f->Backspace(); });
                    if (e.key == Key::Return || e.key == Key::KeypadEnter) ClearFocus();
                }
                break;
            default: break;
        }
    }
}

}  // namespace engine
