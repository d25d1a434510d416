#pragma once
#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string message;
};

// The engine's debug, warning and error log. Every line goes to stderr (unless
// echo is off) and into an in-memory capture that tests and the console read.
class Log {
public:
    static void Debug(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    template <class... Args>
    static void Debugf(fmt::format_string<Args...> f, Args&&... args) {
        Debug(fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Warningf(fmt::format_string<Args...> f, Args&&... args) {
        Warning(fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Errorf(fmt::format_string<Args...> f, Args&&... args) {
        Error(fmt::format(f, std::forward<Args>(args)...));
    }

    // Lines captured since the last Take (oldest dropped beyond the cap).
    static std::vector<LogLine> Take();
    // Lines captured since the last Take, without consuming them.
    static const std::vector<LogLine>& Peek();
    static void Clear();
    // True when a captured (not yet taken) line of the level contains the text.
    static bool Contains(LogLevel level, std::string_view text);

    static void SetEcho(bool echo);
    static bool Echo();
    static void SetCaptureLimit(std::size_t lines);

    static const char* LevelName(LogLevel level);  // "LOG", "WARN", "ERROR"

    // Hears every line as it is written, on the writing thread (a crash report keeps the last few). A plain
    // function pointer, so that copying a line out costs the listener no allocation; null: none.
    using Listener = void (*)(LogLevel level, std::string_view message);
    static void SetListener(Listener listener);
};

}  // namespace engine
