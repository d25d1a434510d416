/*
 * Lets the console drive the UI: pressing, steering the joystick, queueing keys, and reading or
 * typing text. Each handler checks its arguments first, then finds its target or system, and
 * answers with one error string at the first check that fails; only after these does it act.
 * Presses go through UiSystem and keys through the Input queue, while the joystick and input
 * fields are called directly. The handlers are reachable once RegisterUiConsoleCommands has run.
 */
#include <fmt/format.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/kits/Joystick.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRegistration.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

using Args = std::vector<std::string>;

// A console answer is one line: line breaks inside a text are written as "\n".
std::string OneLine(const std::string& text) {
    // A carriage return is dropped, so a CRLF pair comes out as a single "\n" mark.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// The play scene's joystick when there is one ("New_joystick"), else the first joystick found,
// active or not: a hold set while it is hidden takes effect when it shows again.
Ref<Joystick> FindJoystick(Console& console) {
    Ref<Joystick> first;
    Ref<Joystick> named;
    for (Scene* scene : console.engine().scenes().loadedScenes()) {
        if (!scene) continue;
        scene->ForEachObject([&](GameObject& o) {
            // Leaves only this callback; the walk goes on, but later objects are ignored once the
            // named joystick is found.
            if (named) return;
            if (auto j = o.GetComponent<Joystick>()) {
                // Remembered as the fallback, since the named one may come later or not at all.
                if (!first) first = j;
                if (o.name == "New_joystick") named = j;
            }
        });
    }
    return named ? named : first;
}

// Null when the engine has no UiSystem, so callers must test it.
UiSystem* Ui(Console& console) { return console.engine().GetSystem<UiSystem>(); }

std::string Press(Console& console, const Args& args, const std::string&) {
    if (args.size() != 1) return Console::Error("usage: press PATH");
    UiSystem* ui = Ui(console);
    if (!ui) return Console::Error("the UI is not running");
    const Ref<GameObject> object = console.FindObject(args[0]);
    if (!object) return Console::Error(fmt::format("no object at '{}'", args[0]));
    // UiSystem decides whether the object can be pressed; a refusal's reason is passed on in the
    // answer.
    const PressCheck result = ui->Press(*object);
    if (!result.ok) return Console::Error(fmt::format("not pressable ({})", result.reason));
    return Console::Ok();
}

std::string JoystickCommand(Console& console, const Args& args, const std::string&) {
    const Ref<Joystick> stick = FindJoystick(console);
    if (!stick) return Console::Error("no joystick in the loaded scenes");
    // Without arguments the command only reads: it answers the current axis as "x y".
    if (args.empty()) return fmt::format("{} {}", Console::Number(stick->axis().x), Console::Number(stick->axis().y));
    if (args.size() == 1 && args[0] == "release") {
        stick->ReleaseHold();
        return Console::Ok();
    }
    float x = 0.0f, y = 0.0f;
    // The count is tested first, so args[0] and args[1] are read only when both exist. A failed
    // parse of either number gives the usage line and leaves the joystick as it was.
    if (args.size() != 2 || !Console::ParseFloat(args[0], x) || !Console::ParseFloat(args[1], y))
        return Console::Error("usage: joystick X Y | joystick release");
    stick->Hold({x, y});
    return Console::Ok();
}

std::string KeyCommand(Console& console, const Args& args, const std::string&) {
    if (args.empty() || args.size() > 2) return Console::Error("usage: key NAME [down|up]");
    const auto key = KeyFromName(args[0]);
    if (!key) return Console::Error(fmt::format("unknown key '{}'", args[0]));
    // Checked before queueing, so the command does not report success with no input system
    // running.
    if (!console.engine().GetSystem<InputSystem>()) return Console::Error("input is not running");
    if (args.size() == 1) {
        // Down and up together: the input holds the key for exactly the next frame.
        Input::Queue(InputEvent::KeyDown(*key));
        // Queued after the press; the order of the pair matters.
        Input::Queue(InputEvent::KeyUp(*key));
    } else if (args[1] == "down") {
        Input::Queue(InputEvent::KeyDown(*key));
    } else if (args[1] == "up") {
        Input::Queue(InputEvent::KeyUp(*key));
    } else {
        // Reached before anything is queued, so a misspelt direction has no effect on the key.
        return Console::Error("usage: key NAME [down|up]");
    }
    return Console::Ok();
}

std::string TextCommand(Console& console, const Args& args, const std::string&) {
    if (args.size() != 1) return Console::Error("usage: text PATH");
    const Ref<GameObject> object = console.FindObject(args[0]);
    if (!object) return Console::Error(fmt::format("no object at '{}'", args[0]));
    // A Text on the object wins over an InputField on the same object; the field is asked only
    // when there is no Text.
    if (auto text = object->GetComponent<Text>()) return OneLine(text->text);
    if (auto field = object->GetComponent<InputField>()) return OneLine(field->text());
    return Console::Error(fmt::format("'{}' has no Text", args[0]));
}

std::string TypeCommand(Console& console, const Args& args, const std::string& rest) {
    if (args.empty()) return Console::Error("usage: type PATH TEXT");
    const Ref<GameObject> object = console.FindObject(args[0]);
    if (!object) return Console::Error(fmt::format("no object at '{}'", args[0]));
    const Ref<InputField> field = object->GetComponent<InputField>();
    if (!field) return Console::Error(fmt::format("'{}' has no InputField", args[0]));
    // SetText and EndEdit do not test these states themselves, so the command has to refuse here.
    if (!object->activeInHierarchy()) return Console::Error("not typeable (inactive)");
    if (!field->enabled()) return Console::Error("not typeable (disabled)");
    if (!field->interactable) return Console::Error("not typeable (not interactable)");
    // One quoted word is taken without its quotes; anything else as it was written.
    std::string typed = Console::TextAfter(rest, 1);
    // For PATH "a b" there are two arguments and args[1] is used; for PATH a b there are three, so
    // the raw remainder stands.
    if (args.size() == 2 && typed.starts_with('"')) typed = args[1];
    // Set before the edit ends, so onEndEdit carries the new text. It fires even when the text is
    // unchanged and onValueChanged stays silent.
    field->SetText(typed);
    field->EndEdit();
    return Console::Ok();
}

}  // namespace

void AddUiSystems(Engine& engine) {
    // Each system is added only when absent, so a repeated call adds no second one. Input goes in
    // ahead of the UI when both are missing.
    if (!engine.GetSystem<InputSystem>()) engine.AddSystem(std::make_unique<InputSystem>());
    if (!engine.GetSystem<UiSystem>()) engine.AddSystem(std::make_unique<UiSystem>());
}

void RegisterUiConsoleCommands(Console& console) {
    // The first string is the word typed, the second its help text.
    console.RegisterCommand("press", "press PATH (a tap on a button)", Press);
    console.RegisterCommand("joystick", "joystick X Y | joystick release | joystick", JoystickCommand);
    console.RegisterCommand("key", "key NAME [down|up] (alone: held for one frame; 'back' is the back key)",
                            KeyCommand);
    console.RegisterCommand("text", "text PATH (a UI text's content)", TextCommand);
    console.RegisterCommand("type", "type PATH TEXT (sets an input field and ends the edit)", TypeCommand);
}

}  // namespace engine
