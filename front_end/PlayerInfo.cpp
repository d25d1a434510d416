/*
 * Stores the name typed on the name screen and prepares stored names for display. AddName takes
 * the text from the input field, saves it with the NameAdded mark and opens the menu; Start closes
 * the screen when that mark is already 1. ShownName walks the bytes with SequenceLength, so
 * malformed input can be shown without altering what is stored.
 */
#include "front_end/PlayerInfo.h"

#include <cstdint>

#include "engine/Log.h"
#include "engine/SettingsStore.h"

using namespace engine;

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when the first byte does not begin one.
std::size_t SequenceLength(std::string_view s) {
    // Read as unsigned, since a plain char may be signed and 0xC3 would then compare as negative.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    // The bounds test makes a sequence cut off at the end of the text give 0 instead of reading
    // past it.
    const auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    // Needs a non-empty view; the loop in ShownName checks that before each call.
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (b0 == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (b0 == 0xED && byte(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (b0 == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (b0 == 0xF4 && byte(1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

void PlayerInfo::describe(Fields& f) {
    f.field("NameObject", &PlayerInfo::NameObject);
    f.field("NameField", &PlayerInfo::NameField);
    f.field("MainCanvas", &PlayerInfo::MainCanvas);
    f.field("ExitCanvas", &PlayerInfo::ExitCanvas);
    f.op("AddName", &PlayerInfo::AddName);
}

void PlayerInfo::Start() {
    SettingsStore& store = SettingsStore::Current();
    store.SetString("PlayerName", "Adam");
    if (store.GetInt("NameAdded") == 1) gameObject().SetActive(false);
}

void PlayerInfo::AddName() {
    NameField = NameObject->GetComponent<InputField>();
    if (!NameField) {
        Log::Errorf("PlayerInfo: NameObject {} has no InputField (on {})", NameObject->Path(), gameObject().Path());
        return;
    }
    const std::string name = NameField->text();
    // A character takes at least one byte, so the byte count as limit never shortens the logged
    // name.
    Log::Info(ShownName(name, name.size()));  // the log gets well-formed text too
    SettingsStore& store = SettingsStore::Current();
    store.SetString("PlayerName", name);
    store.SetInt("NameAdded", 1);
    MainCanvas->SetActive(true);
    ExitCanvas->SetActive(true);
    gameObject().SetActive(false);
}

std::string PlayerInfo::ShownName(std::string_view stored, std::size_t maxCharacters) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    std::string shown;
    std::size_t characters = 0;
    while (!stored.empty() && characters < maxCharacters) {
        const std::size_t length = SequenceLength(stored);
        if (length == 0) {
            shown += kReplacement;
            // Skips a single byte, so a valid character right after a bad one is still found: "A",
            // 0xFF, "B" gives three characters with U+FFFD in the middle.
            stored.remove_prefix(1);
        } else {
            shown += stored.substr(0, length);
            stored.remove_prefix(length);
        }
        ++characters;
    }
    return shown;
}
