#include "engine/JsonError.h"

#include <fmt/format.h>

namespace engine {

namespace {
constexpr int kNumberOverflow = 406;  // nlohmann's out_of_range.406: "number overflow parsing '...'"
}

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

}  // namespace engine
