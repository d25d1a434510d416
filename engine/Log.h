#pragma once
#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// From the least to the most severe: a debug line is the per-frame chatter, an info line tells what happened.
enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string message;
};

// The engine's log. Every line goes into an in-memory capture that tests and the console read, into the log
// file when one is open, and to stderr (unless echo is off) when it is at least as severe as the echo level.
class Log {
public:
    static void Debug(std::string_view message);
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    template <class... Args>
    static void Debugf(fmt::format_string<Args...> f, Args&&... args) {
        Debug(fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Infof(fmt::format_string<Args...> f, Args&&... args) {
        Info(fmt::format(f, std::forward<Args>(args)...));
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
    // The least severe level stderr shows (Warning unless changed).
    static void SetEchoLevel(LogLevel lowest);
    static LogLevel EchoLevel();

    // Writes every line from now on to `file`, replacing what it held. It is buffered, so frames do not wait
    // on the disk; it is flushed on each error line and by CloseFile. False (with `error`) when it cannot be
    // opened; the log goes on without a file.
    static bool OpenFile(const std::filesystem::path& file, std::string& error);
    static void CloseFile();
    static void SetCaptureLimit(std::size_t lines);

    static const char* LevelName(LogLevel level);  // "DEBUG", "LOG", "WARN", "ERROR"

    // Hears every line as it is written, on the writing thread (a crash report keeps the last few). A plain
    // function pointer, so that copying a line out costs the listener no allocation; null: none.
    using Listener = void (*)(LogLevel level, std::string_view message);
    static void SetListener(Listener listener);
};

}  // namespace engine
