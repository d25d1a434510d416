#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Component;
class Engine;
class GameObject;
class TypeRegistry;

// The text console: one command a line in, one answer out. Scripts and people drive the game through it
// (`schoolday --headless --console`), and the window shows the same console as an overlay.
//
// Answers, which scripts rely on:
//   - a command that changes something answers "ok";
//   - a query answers its value alone ("1", "2.5", "/GameManager/Canvas/Start", "none");
//   - a multi-line answer ("log", "tree", "help", ...) ends with a line "end";
//   - anything wrong answers "error: <why>" and the console goes on;
//   - "quit" answers "bye" and finishes the console.
//
// Words are split at spaces; a word in double quotes may hold spaces ("/Main Camera"), with \" and \\ inside.
// Empty lines and lines starting with '#' are not commands and get no answer.
//
// Settings commands ("prefs ...") always work on SettingsStore::Current(), the store the game itself uses.
// get/set/call/fields/types/find name component types through the TypeRegistry given at construction (or later
// with SetRegistry); without one, get/set/call/types answer an error and find matches type names only.
class Console {
public:
    // A command's code. `args` are the words after the command's name (quotes removed); `rest` is the raw
    // text after the name with the leading spaces cut, for commands that take free text (see TextAfter).
    // It returns the whole answer (several lines joined by '\n' ending in "end"; no final '\n'). A thrown
    // exception becomes "error: <what>".
    using Handler =
        std::function<std::string(Console& console, const std::vector<std::string>& args, const std::string& rest)>;

    // A component type's own answers for FIELD names that its registered fields do not cover (an Animator's
    // parameters and "state"). Each returns nullopt for a field it does not know (the registry's error is
    // answered then), else the whole answer: the value for get, "ok" or "error: ..." for set.
    struct FieldExtension {
        std::function<std::optional<std::string>(Component& component, const std::string& field)> get;
        std::function<std::optional<std::string>(Component& component, const std::string& field,
                                                 const std::string& value)>
            set;
    };

    // Registers the engine's own commands. The engine (and the registry) must outlive the console.
    explicit Console(Engine& engine, const TypeRegistry* registry = nullptr);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Adds a command (or replaces one of the same name). `usage` is shown by "help" and in errors,
    // e.g. "press PATH". Names are single words; sub-commands ("joystick release") are the handler's job.
    void RegisterCommand(std::string name, std::string usage, Handler handler);
    bool HasCommand(const std::string& name) const;
    // "name: usage" of every command, in name order.
    std::vector<std::string> Usages() const;

    // Runs one line and returns its answer; an empty string for an empty or comment line.
    std::string Execute(const std::string& line);
    // True after "quit" (or Finish): the reader should stop.
    bool finished() const { return finished_; }
    void Finish() { finished_ = true; }

    // Reads lines until "quit" or the end of input and writes each answer followed by '\n', flushing after
    // each. The end of input answers "bye" like "quit". A line longer than kMaxLineLength is not run: it
    // answers an error, and only its first kMaxLineLength characters are ever held.
    void Run(std::istream& in, std::ostream& out);
    static constexpr std::size_t kMaxLineLength = 65536;
    // The most that one "step" or "run" advances; a script wanting more asks again.
    static constexpr int kMaxStepFrames = 216000;
    static constexpr double kMaxRunSeconds = 3600.0;

    // One line of `in` without its '\n' (at most kMaxLineLength characters; `tooLong` when there were more).
    // False at the end of input with nothing read.
    static bool ReadLine(std::istream& in, std::string& line, bool& tooLong);

    Engine& engine() const { return engine_; }
    const TypeRegistry* registry() const { return registry_; }
    void SetRegistry(const TypeRegistry* registry) { registry_ = registry; }

    // Adds get/set answers for a component type (qualified name, "engine::Animator"); replaces an earlier one.
    void RegisterFieldExtension(std::string typeName, FieldExtension extension);

    // ---- helpers for command code ----

    static std::string Ok() { return "ok"; }
    static std::string Error(std::string_view why) { return "error: " + std::string(why); }
    // Lines followed by a line "end" (a line that is itself "end" is indented so it cannot end the answer).
    static std::string Lines(const std::vector<std::string>& lines);
    // Shortest text that reads back to the same value: 1, 2.5, -0.625 (float and double precision).
    static std::string Number(float value);
    static std::string Number(double value);
    // Whole-word parsers: the text must be all number (no trailing junk), in range and finite.
    static bool ParseInt(std::string_view text, int& out);
    static bool ParseFloat(std::string_view text, float& out);
    static bool ParseDouble(std::string_view text, double& out);
    // Splits text into words as the console does (quotes honoured). False on an unclosed quote.
    static bool SplitWords(std::string_view text, std::vector<std::string>& words);
    // The raw text after the first `words` words of `rest`, leading spaces cut (for "type PATH TEXT",
    // "set PATH COMPONENT FIELD VALUE"). Empty when there is nothing more.
    static std::string TextAfter(std::string_view rest, std::size_t words);

    // The object at a path ("/GameManager/Canvas/#2") in the active scene, else in the scene that survives
    // loads. Empty when neither has it.
    Ref<GameObject> FindObject(const std::string& path) const;
    // The first live component on the object whose type name matches, with or without its namespace
    // ("GameManagerMaster" or "Managers::GameManagerMaster"); a registered type also matches the types
    // derived from it. Empty when it has none.
    Ref<Component> FindComponent(const GameObject& object, std::string_view typeName) const;
    // True when a qualified type name ("Managers::GameManagerMaster") is meant by `asked`.
    static bool TypeNameMatches(std::string_view qualified, std::string_view asked);

private:
    struct Command {
        std::string usage;
        Handler handler;
    };
    void RegisterEngineCommands();
    void RegisterFieldCommands();
    const FieldExtension* ExtensionFor(const Component& component, std::string_view askedType) const;

    Engine& engine_;
    const TypeRegistry* registry_;
    std::map<std::string, FieldExtension, std::less<>> extensions_;
    std::map<std::string, Command, std::less<>> commands_;
    bool finished_ = false;
};

}  // namespace engine
