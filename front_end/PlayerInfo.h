#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/InputField.h"

// The name screen: the typed name is stored as it is (an empty one too) and counts as confirmed.
class PlayerInfo : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> NameObject;  // carries the text input field
    engine::Ref<engine::InputField> NameField;   // taken from NameObject on confirm
    engine::Ref<engine::GameObject> MainCanvas;
    engine::Ref<engine::GameObject> ExitCanvas;

    void Start() override;

    void AddName();

    // The stored name as a label may show it: bytes that are not UTF-8 become U+FFFD and the result is
    // cut to `maxCharacters` characters at a character boundary. The stored value itself is never changed.
    static constexpr std::size_t kShownNameCharacters = 16;
    static std::string ShownName(std::string_view stored, std::size_t maxCharacters = kShownNameCharacters);

    static void describe(engine::Fields& f);
};
