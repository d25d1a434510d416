#pragma once
// Messages for JSON text that does not parse, with the place of the mistake.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

// nlohmann's message without its "[json.exception.parse_error.101] " tag. A syntax error already says
// "parse error at line 3, column 7: ..."; a number too large for a double ("1e400") only quotes the number,
// so its place is looked up in `text` and given the same way.
std::string DescribeJsonError(const nlohmann::json::exception& error, std::string_view text);

}  // namespace engine
