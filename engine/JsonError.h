#pragma once
// Reading content files as JSON, and messages for JSON text that does not parse, with the place of the mistake.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// nlohmann's message without its "[json.exception.parse_error.101] " tag. A syntax error already says
// "parse error at line 3, column 7: ..."; a number too large for a double ("1e400") only quotes the number,
// so its place is looked up in `text` and given the same way.
std::string DescribeJsonError(const nlohmann::json::exception& error, std::string_view text);

// Deeper than this, a content file is refused: no file we write comes near it, and everything that walks a
// document afterwards (copies, dumps, the loaders) may then recurse without a care.
inline constexpr int kMaxJsonDepth = 512;

// Parses a content file's text. Besides what the library refuses, a key given twice in one object is refused
// (the library would silently keep the last one) and so is nesting deeper than kMaxJsonDepth. On failure returns
// none and sets `error`: for text that is not JSON, "<syntaxLabel>: " and the parser's message with line and
// column; otherwise what is wrong and where, as a dotted path ("objects.0.children.2: the key \"name\" ...").
std::optional<nlohmann::json> ParseContentJson(std::string_view text, std::string& error,
                                               std::string_view syntaxLabel = "malformed JSON",
                                               bool allowComments = true);

}  // namespace engine
