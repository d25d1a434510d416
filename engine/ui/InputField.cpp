/*
 * Holds one line of UTF-8 text and keeps its label and placeholder in step with it. Typing and
 * erasing both build a whole new string and pass it to SetText, which applies the limit, redraws
 * and then raises onValueChanged. Focus is a separate flag, set by a click and cleared by ending
 * the edit or disabling.
 */
#include "engine/ui/InputField.h"

#include "engine/Fields.h"
#include "engine/GameObject.h"

namespace engine {

void InputField::describe(Fields& f) {
    f.field("text", &InputField::text, &InputField::SetText);
    f.field("characterLimit", &InputField::characterLimit);
    f.field("interactable", &InputField::interactable);
    f.field("textComponent", &InputField::textComponent);
    f.field("placeholder", &InputField::placeholder);
    f.field("onValueChanged", &InputField::onValueChanged);
    f.field("onEndEdit", &InputField::onEndEdit);
}

namespace {
// UTF-8 bytes after a character's first have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first `count` characters of s.
std::string FirstCharacters(const std::string& s, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
        // Cuts where the next character would start: "aéb" with count 2 stops at byte 3, keeping
        // both bytes of é.
        if (chars == count) return s.substr(0, i);
        ++chars;
    }
    return s;
}
}  // namespace

InputField::InputField() { receivesUpdates_ = false; }

std::size_t InputField::CharacterCount(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += !IsContinuation(static_cast<unsigned char>(c));
    return n;
}

void InputField::Awake() {
    // Searches inactive children too, and skips the placeholder so that typed text never lands in
    // it.
    if (!textComponent) {
        for (auto& t : gameObject().GetComponentsInChildren<Text>(true))
            if (t != placeholder) {
                textComponent = t;
                break;
            }
    }
    Show();
}

void InputField::SetText(const std::string& value) {
    std::string cut = characterLimit > 0 ? FirstCharacters(value, static_cast<std::size_t>(characterLimit)) : value;
    // Compared after the cut, so typing into a full field raises no event.
    if (cut == text_) return;
    text_ = std::move(cut);
    Show();
    const std::string now = text_;  // a listener may destroy the field
    onValueChanged.Invoke(now);
}

void InputField::Append(const std::string& typed) {
    if (typed.empty()) return;
    // Control characters are keys, not text.
    std::string clean;
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
    SetText(text_ + clean);
}

void InputField::Backspace() {
    if (text_.empty()) return;
    // Steps back from the last byte to the character's first, so a multi-byte character goes
    // whole.
    std::size_t end = text_.size() - 1;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text_[end]))) --end;
    SetText(text_.substr(0, end));
}

void InputField::Focus() {
    if (interactable && isActiveAndEnabled()) focused_ = true;
}

void InputField::EndEdit() {
    focused_ = false;
    const std::string now = text_;
    onEndEdit.Invoke(now);
}

// Drops focus without raising onEndEdit.
void InputField::OnDisable() { focused_ = false; }

void InputField::OnPointerClick(const PointerEvent&) { Focus(); }

void InputField::Show() {
    if (auto* t = textComponent.TryGet()) t->text = text_;
    if (auto* p = placeholder.TryGet()) p->SetEnabled(text_.empty());
}

}  // namespace engine
