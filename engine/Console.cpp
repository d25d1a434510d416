/*
 * Runs a line-based text console that inspects and drives the engine. Run reads lines and prints
 * one reply for each command; Execute splits a line into a name, its words and the raw rest, then
 * calls the handler registered under that name. Handlers get both forms because free text must
 * keep its spacing while paths and numbers are easier as words. Replies of several lines close
 * with "end", and exceptions from handlers become error replies, so the session goes on. Field
 * commands ask the type registry first and fall back to registered extensions.
 */
#include "engine/Console.h"
#include "engine/SceneLoader.h"
#include <cctype>
#include <filesystem>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <istream>
#include <ostream>
#include <utility>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/StaticFields.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/TypeRegistry.h"

namespace engine {

namespace {

// A fixed set that does not depend on the locale and takes any char value; std::isspace is
// undefined for negative ones.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Like Trim, returns a view into the caller's text, so the result must not outlive that text. Text
// of spaces alone gives an empty view.
std::string_view TrimLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return text.substr(i);
}

std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    std::size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1])) --n;
    return text.substr(0, n);
}

// Reads one word starting at `pos` (which is not a space). Returns false on an unclosed quote.
bool ReadWord(std::string_view text, std::size_t& pos, std::string& word) {
    // Quotes may open and close inside a word, so a"b c"d reads as the single word ab cd, and a
    // bare "" is a valid empty word. On return pos stands at the space after the word or at the
    // end of the text.
    word.clear();
    bool quoted = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (quoted) {
            // Inside quotes a backslash escapes just a quote or another backslash. Before any
            // other character it is kept as text, and outside quotes it has no special meaning.
            if (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == '"' || text[pos + 1] == '\\')) {
                word += text[pos + 1];
                pos += 2;
                continue;
            }
            if (c == '"') {
                // Closing the quote does not end the word; a space or the end of the text does.
                quoted = false;
                ++pos;
                continue;
            }
            word += c;
            ++pos;
        } else {
            if (IsSpace(c)) break;
            if (c == '"') {
                quoted = true;
                ++pos;
                continue;
            }
            word += c;
            ++pos;
        }
    }
    return !quoted;
}

// One log line a console line: a message's own line breaks are written as "\n".
std::string OneLine(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (char c : message) {
        // A carriage return is dropped, so a Windows line break turns into one "\n" rather than
        // two marks.
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Blank lines count as comments too. Run prints nothing for them, while Execute returns an empty
// reply.
bool IsComment(std::string_view line) {
    line = Trim(line);
    return line.empty() || line.front() == '#';
}

// Appends one line for the object and then its children, depth first and two spaces deeper per
// level. A switched-on object with one disabled script reads like "Door [1]: InnerDoorOpenOutside
// (disabled)"; the number is the object's own flag, not its state in the hierarchy.
void TreeLines(const GameObject& object, int depth, std::vector<std::string>& lines) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += fmt::format("{} [{}]", object.name, object.activeSelf() ? 1 : 0);
    std::vector<std::string> types;
    for (const auto& c : object.components()) {
        if (c.get() == &object.transform() && c->TypeName() == "engine::Transform") continue;  // every object has one
        // Components waiting for the end of the frame to be destroyed are still in the list, but
        // are treated as gone.
        if (object.IsPendingDestroy(*c)) continue;
        std::string type = c->TypeName();
        if (const auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->enabled()) type += " (disabled)";
        types.push_back(std::move(type));
    }
    if (!types.empty()) line += ": " + fmt::format("{}", fmt::join(types, ", "));
    lines.push_back(std::move(line));
    for (const GameObject* child : object.ChildObjects()) TreeLines(*child, depth + 1, lines);
}

}  // namespace

// The registry may be null. The commands that cannot work without it check for that and answer
// with an error.
Console::Console(Engine& engine, const TypeRegistry* registry) : engine_(engine), registry_(registry) {
    RegisterEngineCommands();
    RegisterFieldCommands();
}

Console::~Console() = default;

void Console::RegisterCommand(std::string name, std::string usage, Handler handler) {
    if (name.empty() || !handler) {
        Log::Errorf("Console command '{}' was not registered: it needs a name and code", name);
        return;
    }
    // Registering a name again replaces the earlier command, which lets a game override a built-in
    // one.
    commands_[std::move(name)] = Command{std::move(usage), std::move(handler)};
}

bool Console::HasCommand(const std::string& name) const { return commands_.find(name) != commands_.end(); }

std::vector<std::string> Console::Usages() const {
    std::vector<std::string> out;
    out.reserve(commands_.size());
    for (const auto& [name, command] : commands_) out.push_back(command.usage.empty() ? name : command.usage);
    return out;
}

std::string Console::Execute(const std::string& line) {
    if (IsComment(line)) return {};
    // Trailing spaces are kept: they belong to free text ("prefs setstr KEY TEXT").
    std::string_view text = TrimLeft(line);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    std::size_t pos = 0;
    std::string name;
    if (!ReadWord(text, pos, name)) return Error("unclosed quote");
    // The unsplit text goes to the handler beside the words. For prefs setstr K "a  b" the third
    // word is a  b without quotes, while rest still holds the quotes and both spaces.
    const std::string rest(TrimLeft(text.substr(pos)));
    std::vector<std::string> args;
    // The whole line has to split cleanly, so a stray quote is refused even in a command that goes
    // on to use the raw text. This comes before the name lookup, so an unknown command with an
    // open quote reports the quote.
    if (!SplitWords(rest, args)) return Error("unclosed quote");

    const auto it = commands_.find(name);
    if (it == commands_.end()) return Error(fmt::format("unknown command '{}' (help lists them)", name));
    // A failing handler costs one error reply instead of ending the session. The message is
    // flattened because a line break in it would look like a second reply.
    try {
        return it->second.handler(*this, args, rest);
    } catch (const std::exception& e) {
        return Error(OneLine(e.what()));
    } catch (...) {
        return Error(fmt::format("'{}' failed", name));
    }
}

bool Console::ReadLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Reads characters straight from the buffer instead of using std::getline, which would store a
    // line of any length before its size could be checked.
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return false;
    bool any = false;
    for (;;) {
        const std::char_traits<char>::int_type c = buffer->sbumpc();
        if (std::char_traits<char>::eq_int_type(c, std::char_traits<char>::eof())) {
            in.setstate(std::ios::eofbit);
            // A last line without a line break still counts as a line; false is returned only when
            // the input ended before a single character.
            return any;
        }
        any = true;
        // The line break is neither stored nor counted, so a line of exactly kMaxLineLength
        // characters is accepted.
        if (c == '\n') return true;
        // Past the limit the rest of the line is read and dropped, never kept: an endless line costs no memory.
        if (line.size() < kMaxLineLength)
            line += std::char_traits<char>::to_char_type(c);
        else
            tooLong = true;
    }
}

void Console::Run(std::istream& in, std::ostream& out) {
    std::string line;
    bool tooLong = false;
    // finished_ is tested before reading, so after quit the loop ends without waiting for another
    // line of input.
    while (!finished_ && ReadLine(in, line, tooLong)) {
        if (tooLong) {
            out << Error(fmt::format("the line is longer than {} characters; it was not run", kMaxLineLength)) << '\n'
                << std::flush;
            // The cut-off line is dropped whole: running its first part could carry out a
            // different command from the one typed.
            continue;
        }
        // Comments and blank lines get no reply, so a program that pairs replies with commands
        // must not count them.
        if (IsComment(line)) continue;
        // Flushed after each reply, because a program at the other end of a pipe may be waiting
        // for it before it sends the next command.
        out << Execute(line) << '\n' << std::flush;
    }
    // Input that ends without quit still closes with "bye". After quit this is skipped, as the
    // command's own reply has already printed it.
    if (!finished_) {
        finished_ = true;
        out << "bye\n" << std::flush;
    }
}

// ---- helpers ----

std::string Console::Lines(const std::vector<std::string>& lines) {
    // Joins the lines of a longer reply and closes it with "end", so a reader knows where to stop.
    // A content line that would read "end" once trimmed gets a leading space; an empty list gives
    // just "end".
    std::string out;
    for (const std::string& l : lines) {
        // Only the closing line may read "end".
        if (Trim(l) == "end")
            out += " " + l;
        else
            out += l;
        out += '\n';
    }
    out += "end";
    return out;
}

// Prints the shortest text that reads back as the same value. The float form is separate because
// 0.1f widened to double would print as 0.10000000149011612 instead of 0.1.
std::string Console::Number(float value) { return fmt::format("{}", value); }
std::string Console::Number(double value) { return fmt::format("{}", value); }

// Takes the whole text or nothing and leaves out unchanged on failure. "+5" gives 5, while
// "12abc", " 5" and a number beyond the range of int are refused.
bool Console::ParseInt(std::string_view text, int& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    int value = 0;
    // from_chars accepts no leading plus, which is why it was removed above, and it stops quietly
    // at the first character it cannot use; comparing end with the end of the text catches that.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool Console::ParseDouble(std::string_view text, double& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", and neither may reach a command as a time or a scale.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Parses as float directly rather than narrowing a double, so "1e39", which a double can hold, is
// refused as out of range.
bool Console::ParseFloat(std::string_view text, float& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Replaces the contents of words. On an unclosed quote it returns false, and words then holds what
// was read before it.
bool Console::SplitWords(std::string_view text, std::vector<std::string>& words) {
    words.clear();
    std::size_t pos = 0;
    std::string word;
    while (true) {
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (pos >= text.size()) return true;
        if (!ReadWord(text, pos, word)) return false;
        words.push_back(word);
    }
}

// Skips the given number of words and returns what follows as it was typed. For "setstr KEY see
// you" and 2 the result is "see  you" with both spaces. Quoted words are skipped by the same rules
// SplitWords uses, so one with spaces counts once, but quotes in the returned text stay. With too
// few words the result is empty.
std::string Console::TextAfter(std::string_view rest, std::size_t words) {
    std::size_t pos = 0;
    std::string word;
    for (std::size_t i = 0; i < words; ++i) {
        while (pos < rest.size() && IsSpace(rest[pos])) ++pos;
        if (pos >= rest.size() || !ReadWord(rest, pos, word)) return {};
    }
    return std::string(TrimLeft(rest.substr(pos)));
}

Ref<GameObject> Console::FindObject(const std::string& path) const {
    // The first loaded scene that has the path wins, so an object with the same path in a later
    // scene is not reached.
    for (Scene* scene : engine_.scenes().loadedScenes()) {
        if (!scene) continue;
        if (auto found = scene->Find(path)) return found;
    }
    return {};
}

// For "Managers::GameManagerMaster", asking for "GameManagerMaster" leaves the prefix "Managers::"
// and matches. Asking for "Master" leaves "Managers::GameManager", which does not end in "::", so
// it fails.
bool Console::TypeNameMatches(std::string_view qualified, std::string_view asked) {
    if (asked.empty()) return false;
    if (qualified == asked) return true;
    // "GameManagerMaster" or "Managers::GameManagerMaster" both mean "Managers::GameManagerMaster";
    // a partial qualification must end on a namespace boundary.
    return qualified.size() > asked.size() + 2 && qualified.ends_with(asked) &&
           qualified.substr(0, qualified.size() - asked.size()).ends_with("::");
}

Ref<Component> Console::FindComponent(const GameObject& object, std::string_view typeName) const {
    // Once the registry knows the name its answer is final, even when it finds nothing on this
    // object. Comparing names by hand is for consoles without a registry and for types it does not
    // know.
    if (registry_ && registry_->Find(typeName)) return registry_->FindComponent(object, typeName);
    for (const auto& c : object.components())
        if (!object.IsPendingDestroy(*c) && TypeNameMatches(c->TypeName(), typeName)) return Ref<Component>(c.get());
    return {};
}

// ---- the engine's own commands ----

namespace {
// Test and tool scenes (content/scenes/tests/...) are not in the build list; the console loads them by
// their name below content/scenes/ all the same. Only names made of plain path steps reach the loader.
bool RegisterContentSceneOutsideBuild(SceneManager& scenes, const std::string& name) {
    SceneLoader* loader = SceneLoader::Current();
    if (!loader || name.empty() || name.find("..") != std::string::npos || name.front() == '/') return false;
    // A dot is not an accepted character, so the name cannot bring its own extension. The cast is
    // needed because std::isalnum is undefined for negative char values.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-')) return false;
    const std::filesystem::path file = std::filesystem::path(loader->contentDir()) / "scenes" / (name + ".json");
    // With an error code a file system failure counts as a missing file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    // The callback runs when the scene is loaded, after this function has returned, so it holds
    // its own copy of the name. The loader is held as a plain pointer and must still exist then. A
    // load that reports any problem counts as failed.
    scenes.Register(name, -1, [loader, name](Scene& scene) { return loader->LoadScene(scene, name).problems.empty(); });
    return true;
}
}  // namespace

void Console::RegisterEngineCommands() {
    RegisterCommand("help", "help", [](Console& console, const std::vector<std::string>&, const std::string&) {
        return Lines(console.Usages());
    });

    RegisterCommand("quit", "quit", [](Console& console, const std::vector<std::string>&, const std::string&) {
        console.Finish();
        return std::string("bye");
    });

    RegisterCommand("load", "load SCENE (name or build index)",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) {
                        if (args.size() != 1) return Error("usage: load SCENE");
                        SceneManager& scenes = console.engine().scenes();
                        int index = 0;
                        // A scene whose name is itself a number wins over the build index of the
                        // same value.
                        if (ParseInt(args[0], index) && !scenes.FindEntry(args[0])) {
                            if (!scenes.FindEntry(index))
                                return Error(fmt::format("no scene with build index {}", index));
                            scenes.LoadSceneNow(index);
                            console.engine().RunFrames(1);  // its Start calls run, as on a real load
                            return Ok();
                        }
                        // The content folder is tried just for names the scene list lacks.
                        if (!scenes.FindEntry(args[0]) && !RegisterContentSceneOutsideBuild(scenes, args[0]))
                            return Error(fmt::format("scene '{}' is not in the build", args[0]));
                        scenes.LoadSceneNow(args[0]);
                        console.engine().RunFrames(1);
                        return Ok();
                    });

    RegisterCommand("scene", "scene", [](Console& console, const std::vector<std::string>& args, const std::string&) {
        if (!args.empty()) return Error("usage: scene");
        return console.engine().activeScene().name();
    });

    RegisterCommand("step", "step N (frames)",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) {
                        int frames = 0;
                        // The order matters: frames is compared with 0 only after ParseInt has
                        // filled it.
                        if (args.size() != 1 || !ParseInt(args[0], frames) || frames < 0)
                            return Error("usage: step N (a whole number of frames, 0 or more)");
                        // The frames run before the reply is sent, so the cap bounds how long one
                        // line can hold the console.
                        if (frames > kMaxStepFrames)
                            return Error(fmt::format("step takes at most {} frames at once (an hour of game time)",
                                                     kMaxStepFrames));
                        console.engine().RunFrames(frames);
                        return Ok();
                    });

    RegisterCommand("run", "run SECONDS (game time)",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) {
                        double seconds = 0.0;
                        if (args.size() != 1 || !ParseDouble(args[0], seconds) || seconds < 0.0)
                            return Error("usage: run SECONDS (game seconds, 0 or more)");
                        if (seconds > kMaxRunSeconds)
                            return Error(fmt::format("run takes at most {} seconds at once (an hour of game time)",
                                                     kMaxRunSeconds));
                        console.engine().RunSeconds(seconds);
                        return Ok();
                    });

    RegisterCommand("tree", "tree [PATH]",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) {
                        if (args.size() > 1) return Error("usage: tree [PATH]");
                        std::vector<std::string> lines;
                        if (args.size() == 1) {
                            const Ref<GameObject> object = console.FindObject(args[0]);
                            if (!object) return Error(fmt::format("no object at '{}'", args[0]));
                            TreeLines(*object, 0, lines);
                            return Lines(lines);
                        }
                        SceneManager& scenes = console.engine().scenes();
                        for (Scene* scene : scenes.loadedScenes()) {
                            if (!scene) continue;
                            // The surviving scene is shown only when something lives there.
                            if (scene == &scenes.persistentScene() && scene->roots().empty()) continue;
                            lines.push_back("scene " + scene->name());
                            // Roots start at depth 1, which indents them under their scene's line;
                            // a tree asked for by path starts at depth 0.
                            for (const GameObject* root : scene->roots()) TreeLines(*root, 1, lines);
                        }
                        return Lines(lines);
                    });

    RegisterCommand("active", "active PATH",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) {
                        if (args.size() != 1) return Error("usage: active PATH");
                        const Ref<GameObject> object = console.FindObject(args[0]);
                        if (!object) return Error(fmt::format("no object at '{}'", args[0]));
                        // The first number is the object's own flag, the second its state in the
                        // hierarchy. "1 0" means the object is on but something above it is off.
                        return fmt::format("{} {}", object->activeSelf() ? 1 : 0, object->activeInHierarchy() ? 1 : 0);
                    });

    RegisterCommand("log", "log", [](Console&, const std::vector<std::string>& args, const std::string&) {
        if (!args.empty()) return Error("usage: log");
        std::vector<std::string> lines;
        for (const LogLine& l : Log::Take())
            lines.push_back(fmt::format("{} {}", Log::LevelName(l.level), OneLine(l.message)));
        return Lines(lines);
    });

    RegisterCommand("timescale", "timescale [X]",
                    [](Console&, const std::vector<std::string>& args, const std::string&) {
                        if (args.empty()) return Number(Time::timeScale);
                        float scale = 0.0f;
                        if (args.size() != 1 || !ParseFloat(args[0], scale) || scale < 0.0f)
                            return Error("usage: timescale [X] (X a number, 0 or more)");
                        Time::timeScale = scale;
                        return Ok();
                    });

    RegisterCommand(
        "prefs", "prefs get KEY | setint KEY N | setstr KEY TEXT | delete KEY | clear | keys",
        [](Console&, const std::vector<std::string>& args, const std::string& rest) {
            // A missing subcommand becomes the empty string, matches none of the branches and ends
            // in the usage error, as does a wrong number of words.
            const std::string sub = args.empty() ? std::string() : args[0];
            SettingsStore& store = SettingsStore::Current();
            if (sub == "get" && args.size() == 2) {
                const std::string& key = args[1];
                if (!store.HasKey(key)) return std::string("none");
                // A string key reads back as each caller's default, an int key as its value.
                const int a = store.GetInt(key, 0);
                // Two different defaults tell the kinds apart. An int key holding 7 gives 7 both
                // times and prints 7; a string key gives 0 and then 1, so its text is printed.
                if (a == store.GetInt(key, 1)) return std::to_string(a);
                return OneLine(store.GetString(key));
            }
            // A change the file did not take is not "ok": it holds for this session only.
            auto saved = [&store](bool done) {
                return done ? Ok() : Error(OneLine(fmt::format("not saved ({})", store.LastWriteError())));
            };
            if (sub == "setint" && args.size() == 3) {
                int value = 0;
                if (!ParseInt(args[2], value))
                    return Error(fmt::format("'{}' is not a whole number in range", args[2]));
                return saved(store.SetInt(args[1], value));
            }
            // Two words are enough: without any text the key is set to the empty string. The text
            // comes from the raw line, so inner and trailing spaces are stored and quotes become
            // part of the value.
            if (sub == "setstr" && args.size() >= 2) return saved(store.SetString(args[1], TextAfter(rest, 2)));
            if (sub == "delete" && args.size() == 2) return saved(store.DeleteKey(args[1]));
            if (sub == "clear" && args.size() == 1) return saved(store.DeleteAll());
            if (sub == "keys" && args.size() == 1) {
                const std::vector<std::string> keys = store.Keys();
                return keys.empty() ? std::string("none") : fmt::format("{}", fmt::join(keys, ","));
            }
            return Error("usage: prefs get KEY | setint KEY N | setstr KEY TEXT | delete KEY | clear | keys");
        });
}

// ---- component fields, operations, types and process-wide state ----

void Console::RegisterFieldExtension(std::string typeName, FieldExtension extension) {
    // A second extension for the same type name replaces the first.
    extensions_[std::move(typeName)] = std::move(extension);
}

// An extension applies when its name is the component's own type name, or when the name typed in
// the command refers to it, with or without namespace. The first hit is returned, and null if
// there is none.
const Console::FieldExtension* Console::ExtensionFor(const Component& component, std::string_view askedType) const {
    for (const auto& [name, extension] : extensions_)
        if (component.TypeName() == name || TypeNameMatches(name, askedType)) return &extension;
    return nullptr;
}

void Console::RegisterFieldCommands() {
    RegisterCommand("find", "find TYPE",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) {
                        if (args.size() != 1) return Error("usage: find TYPE");
                        std::vector<std::string> paths;
                        for (Scene* scene : console.engine().scenes().loadedScenes()) {
                            if (!scene) continue;
                            scene->ForEachObject([&](GameObject& object) {
                                // An object is listed once, however many components of the type it
                                // carries.
                                if (!object.pendingDestroy && console.FindComponent(object, args[0]))
                                    paths.push_back(object.Path());
                            });
                        }
                        if (paths.empty()) {
                            // Nothing carries it: say so plainly, unless the name means no type at all.
                            std::string why;
                            // Find explains itself through why when it can; the plain message
                            // stands in when it leaves why empty.
                            if (console.registry() && !console.registry()->Find(args[0], &why))
                                return Error(why.empty() ? fmt::format("unknown type '{}'", args[0]) : why);
                            return std::string("none");
                        }
                        return fmt::format("{}", fmt::join(paths, ","));
                    });

    RegisterCommand("types", "types", [](Console& console, const std::vector<std::string>& args, const std::string&) {
        if (!args.empty()) return Error("usage: types");
        if (!console.registry()) return Error("no type registry in this console");
        const std::vector<std::string> names = console.registry()->TypeNames();
        return names.empty() ? std::string("none") : fmt::format("{}", fmt::join(names, ","));
    });

    RegisterCommand("get", "get PATH COMPONENT FIELD",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) -> std::string {
                        if (args.size() != 3) return Error("usage: get PATH COMPONENT FIELD");
                        const Ref<GameObject> object = console.FindObject(args[0]);
                        if (!object) return Error(fmt::format("no object at '{}'", args[0]));
                        if (!console.registry()) return Error("no type registry in this console");
                        const Result<std::string> value = console.registry()->GetText(*object, args[1], args[2]);
                        if (value) return OneLine(*value);
                        // Reached when the registry could not deliver the field. An extension may
                        // answer instead; if there is none, or it returns no value, the registry's
                        // error is the reply.
                        if (const Ref<Component> component = console.FindComponent(*object, args[1])) {
                            if (const FieldExtension* ext = console.ExtensionFor(*component, args[1]); ext && ext->get)
                                if (std::optional<std::string> answer = ext->get(*component, args[2])) return *answer;
                        }
                        return Error(OneLine(value.error));
                    });

    RegisterCommand("set", "set PATH COMPONENT FIELD VALUE",
                    [](Console& console, const std::vector<std::string>& args, const std::string& rest) -> std::string {
                        // A value is required, so emptying a field takes an explicit "" as the
                        // fourth word.
                        if (args.size() < 4) return Error("usage: set PATH COMPONENT FIELD VALUE");
                        const Ref<GameObject> object = console.FindObject(args[0]);
                        if (!object) return Error(fmt::format("no object at '{}'", args[0]));
                        if (!console.registry()) return Error("no type registry in this console");
                        // The value is the rest of the line in the field's text form ("1 2 3" for a vector); "" is
                        // the empty text.
                        std::string value(Trim(TextAfter(rest, 3)));
                        // This is the one quoted form that is translated. Other values keep their
                        // quotes, since they come from the raw line.
                        if (value == "\"\"") value.clear();
                        const Status status = console.registry()->SetText(*object, args[1], args[2], value);
                        if (status) return Ok();
                        // The extension is also asked when the registry knows the field but
                        // refused the value. Should it decline as well, the registry's error is
                        // reported.
                        if (const Ref<Component> component = console.FindComponent(*object, args[1])) {
                            if (const FieldExtension* ext = console.ExtensionFor(*component, args[1]); ext && ext->set)
                                if (std::optional<std::string> answer = ext->set(*component, args[2], value))
                                    return *answer;
                        }
                        return Error(OneLine(status.error));
                    });

    RegisterCommand(
        "call", "call PATH COMPONENT OPERATION [ARG...]",
        [](Console& console, const std::vector<std::string>& args, const std::string& rest) -> std::string {
            if (args.size() < 3) return Error("usage: call PATH COMPONENT OPERATION [ARG...]");
            const Ref<GameObject> object = console.FindObject(args[0]);
            if (!object) return Error(fmt::format("no object at '{}'", args[0]));
            if (!console.registry()) return Error("no type registry in this console");
            const TypeRegistry& registry = *console.registry();
            const TypeInfo* type = nullptr;
            std::string why;
            const Ref<Component> component = registry.FindComponent(*object, args[1], &type, &why);
            if (!component) return Error(OneLine(why));
            // One name may have several forms with different arguments. If there is none, both
            // flags below stay false and registry.Call is left to produce the error.
            const std::vector<const OpDef*> forms = registry.FindOps(*component, *type, args[2]);
            bool words = false, answers = false;
            for (const OpDef* form : forms) {
                // Splitting into words is needed as soon as a form takes two or more arguments, or
                // when there are several forms to choose between. With a single form of one
                // argument, Say see you later passes "see you later" whole.
                words = words || form->arguments.size() >= 2 || forms.size() > 1;
                answers = answers || form->result;
            }
            std::string result;
            Status status;
            if (words) {
                // Several arguments: one word each ("a b" in quotes for a word with spaces).
                status = registry.CallWords(*component, *type, args[2],
                                            std::vector<std::string>(args.begin() + 3, args.end()), &result);
            } else {
                // One argument is the rest of the line, spaces and all ("Say see you later").
                std::optional<std::string> argument;
                // No argument and an empty argument are different things: the optional stays unset
                // when nothing was typed, while "" sets it to an empty string.
                if (args.size() > 3) {
                    argument = std::string(Trim(TextAfter(rest, 3)));
                    if (*argument == "\"\"") argument->clear();
                }
                status = registry.Call(*component, *type, args[2], argument, &result);
            }
            if (!status) return Error(OneLine(status.error));
            // The result is printed if any form of the operation has one; otherwise a successful
            // call answers with the plain success reply.
            return answers ? OneLine(result) : Ok();
        });

    RegisterCommand("fields", "fields COMPONENT",
                    [](Console& console, const std::vector<std::string>& args, const std::string&) -> std::string {
                        if (args.size() != 1) return Error("usage: fields COMPONENT");
                        if (!console.registry()) return Error("no type registry in this console");
                        std::string why;
                        const TypeInfo* type = console.registry()->Find(args[0], &why);
                        if (!type) return Error(OneLine(why));
                        std::vector<std::string> lines;
                        for (const FieldDef& f : type->fields.fields())
                            lines.push_back(fmt::format("field {} {}{}", f.name, f.type->Name(),
                                                        f.hasSetter ? "" : " read-only"));
                        // Forms that share a name get a line each, told apart by the argument
                        // kinds in brackets.
                        for (const OpDef& o : type->fields.ops()) {
                            std::string kinds;
                            for (const ValueType* t : o.arguments) kinds += (kinds.empty() ? "" : ", ") + t->Name();
                            lines.push_back(fmt::format("op {}({}){}", o.name, kinds,
                                                        o.result ? " -> " + o.result->Name() : std::string()));
                        }
                        return Lines(lines);
                    });

    RegisterCommand("static", "static CLASS.FIELD [= VALUE]",
                    [](Console&, const std::vector<std::string>& args, const std::string& rest) -> std::string {
                        StaticFields& statics = StaticFields::Global();
                        if (args.size() == 1) {
                            const Result<std::string> value = statics.Get(args[0]);
                            return value ? OneLine(*value) : Error(OneLine(value.error));
                        }
                        // The equals sign must stand as a word of its own. Without spaces,
                        // CLASS.FIELD=3 is a single word and was already taken above as the name
                        // of a field to read.
                        if (args.size() >= 2 && args[1] == "=") {
                            // Skips the name and the equals sign; the rest is the value, spaces
                            // included. Nothing after the sign, or a bare "", gives the empty
                            // text.
                            std::string value(Trim(TextAfter(rest, 2)));
                            if (value == "\"\"") value.clear();
                            const Status status = statics.Set(args[0], value);
                            return status ? Ok() : Error(OneLine(status.error));
                        }
                        return Error("usage: static CLASS.FIELD | static CLASS.FIELD = VALUE");
                    });
}

}  // namespace engine
