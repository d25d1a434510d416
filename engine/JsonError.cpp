#include "engine/JsonError.h"

#include <fmt/format.h>

#include <set>
#include <vector>

namespace engine {

namespace {
constexpr int kNumberOverflow = 406;  // nlohmann's out_of_range.406: "number overflow parsing '...'"

// Where the parser is inside the document, kept from its events.
struct Level {
    bool object = false;
    std::set<std::string, std::less<>> keys;
    std::string key;        // objects: the key whose value is being read
    std::size_t index = 0;  // lists: the item being read
};

std::string PathOf(const std::vector<Level>& levels, bool withLastKey) {
    std::string path;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level& l = levels[i];
        if (l.object && i + 1 == levels.size() && !withLastKey) break;
        if (!path.empty()) path += '.';
        path += l.object ? l.key : std::to_string(l.index);
    }
    return path;
}

// Thrown from the parser's callback to stop at the first structural fault.
struct Refused {
    std::string why;
};
}  // namespace

std::string DescribeJsonError(const nlohmann::json::exception& error, std::string_view text) {
    std::string what = error.what();
    if (const std::size_t tag = what.find("] "); !what.empty() && what.front() == '[' && tag != std::string::npos)
        what.erase(0, tag + 2);
    if (error.id != kNumberOverflow) return what;

    const std::size_t open = what.find('\'');
    const std::size_t close = what.rfind('\'');
    if (open == std::string::npos || close <= open + 1) return what;
    // The first place the number appears (rarely inside an earlier string): near enough to find the mistake.
    const std::size_t at = text.find(std::string_view(what).substr(open + 1, close - open - 1));
    if (at == std::string_view::npos) return what;
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("parse error at line {}, column {}: {}", line, column, what);
}

std::optional<nlohmann::json> ParseContentJson(std::string_view text, std::string& error, std::string_view syntaxLabel,
                                               bool allowComments) {
    using nlohmann::json;
    std::vector<Level> levels;
    auto next = [&levels] {
        if (!levels.empty() && !levels.back().object) ++levels.back().index;
    };
    const json::parser_callback_t watch = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                if (levels.size() >= static_cast<std::size_t>(kMaxJsonDepth))
                    throw Refused{fmt::format("{}{}nested deeper than {} levels", PathOf(levels, true),
                                              levels.empty() ? "" : ": ", kMaxJsonDepth)};
                levels.push_back(Level{event == json::parse_event_t::object_start, {}, {}, 0});
                break;
            case json::parse_event_t::key: {
                Level& l = levels.back();
                l.key = parsed.get<std::string>();
                if (!l.keys.insert(l.key).second) {
                    const std::string where = PathOf(levels, false);
                    throw Refused{fmt::format("{}{}the key \"{}\" is given twice in one object", where,
                                              where.empty() ? "" : ": ", l.key)};
                }
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!levels.empty()) levels.pop_back();
                next();
                break;
            case json::parse_event_t::value: next(); break;
        }
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), watch, true, allowComments);
    } catch (const Refused& refused) {
        error = refused.why;
    } catch (const json::exception& e) {  // a number too large for a double is out_of_range, not parse_error
        error = fmt::format("{}: {}", syntaxLabel, DescribeJsonError(e, text));
    }
    return std::nullopt;
}

}  // namespace engine
