#pragma once
#include <string>

#include "engine/Ref.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A one-line text entry. A tap focuses it; while focused, typed text goes into it, Backspace
// removes the last character, and Return (or a tap elsewhere) ends the edit. Every change of
// the text raises onValueChanged; the end of an edit raises onEndEdit with the text.
class InputField : public Behaviour, public PointerHandler {
public:
    InputField();

    bool interactable = true;
    int characterLimit = 0;  // characters (not bytes); 0 = no limit
    Ref<Text> textComponent; // shows the text; taken from the children at creation when not set
    Ref<Text> placeholder;   // shown while the text is empty

    UiEvent<const std::string&> onValueChanged{"an input field's onValueChanged"};
    UiEvent<const std::string&> onEndEdit{"an input field's onEndEdit"};

    const std::string& text() const { return text_; }
    // Cut to the character limit (at a character boundary); raises onValueChanged when it changed.
    void SetText(const std::string& value);
    // Text as typed: appended, then cut to the limit.
    void Append(const std::string& typed);
    void Backspace();

    bool isFocused() const { return focused_; }
    void Focus();
    // Ends the edit: raises onEndEdit (also when the field was not focused; the console uses that).
    void EndEdit();

    void Awake() override;
    void OnDisable() override;
    void OnPointerClick(const PointerEvent& e) override;

    // Number of UTF-8 characters.
    static std::size_t CharacterCount(const std::string& s);

    static void describe(Fields& f);

private:
    void Show();
    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
