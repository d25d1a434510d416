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

namespace {
// The library's own document builder, with what content needs watched on the way: one pass over the text.
// (The library's parser callback would do the same, but it scans the whole parent list at the end of every
// object, which makes a list of many objects quadratic.)
class ContentSax {
public:
    using json = nlohmann::json;
    explicit ContentSax(json& result) : build_(result, /*allow_exceptions=*/true) {}

    bool null() { return Value() && build_.null(); }
    bool boolean(bool v) { return Value() && build_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return Value() && build_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Value() && build_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& text) { return Value() && build_.number_float(v, text); }
    bool string(json::string_t& v) { return Value() && build_.string(v); }
    bool binary(json::binary_t& v) { return Value() && build_.binary(v); }
    bool start_object(std::size_t n) { return Open(true) && build_.start_object(n); }
    bool start_array(std::size_t n) { return Open(false) && build_.start_array(n); }
    bool end_object() { return Close() && build_.end_object(); }
    bool end_array() { return Close() && build_.end_array(); }
    bool key(json::string_t& k) {
        Level& l = levels_.back();
        l.key = k;
        if (!l.keys.insert(k).second) {
            const std::string where = PathOf(levels_, false);
            throw Refused{fmt::format("{}{}the key \"{}\" is given twice in one object", where, where.empty() ? "" : ": ", k)};
        }
        return build_.key(k);
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        return build_.parse_error(position, token, e);  // throws e
    }

private:
    bool Value() {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
        return true;
    }
    bool Open(bool object) {
        if (levels_.size() >= static_cast<std::size_t>(kMaxJsonDepth))
            throw Refused{fmt::format("{}{}nested deeper than {} levels", PathOf(levels_, true), levels_.empty() ? "" : ": ",
                                      kMaxJsonDepth)};
        levels_.push_back(Level{object, {}, {}, 0});
        return true;
    }
    bool Close() {
        if (!levels_.empty()) levels_.pop_back();
        return Value();
    }

    nlohmann::detail::json_sax_dom_parser<json> build_;
    std::vector<Level> levels_;
};
}  // namespace

std::optional<nlohmann::json> ParseContentJson(std::string_view text, std::string& error, std::string_view syntaxLabel,
                                               bool allowComments) {
    using nlohmann::json;
    json result;
    try {
        ContentSax sax(result);
        json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, /*strict=*/true, allowComments);
        return result;
    } catch (const Refused& refused) {
        error = refused.why;
    } catch (const json::exception& e) {  // a number too large for a double is out_of_range, not parse_error
        error = fmt::format("{}: {}", syntaxLabel, DescribeJsonError(e, text));
    }
    return std::nullopt;
}

}  // namespace engine
