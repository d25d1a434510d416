#include "Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {
struct LogState {
    std::vector<LogLine> lines;
    std::size_t limit = 100000;
    bool echo = true;
    LogLevel echoLevel = LogLevel::Warning;
    std::FILE* file = nullptr;
    std::size_t fileBytes = 0;
    Log::Listener listener = nullptr;
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void Log::Debug(std::string_view message) { Write(LogLevel::Debug, message); }
void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = state();
    if (s.echo && level >= s.echoLevel) {
        std::fprintf(stderr, "%s %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
    }
    // A window left open for hours logs a debug line every frame: past the cap only warnings and errors
    // reach the file, so it stays a readable size.
    constexpr std::size_t kFileCap = 8u << 20;
    if (s.file && (s.fileBytes < kFileCap || level >= LogLevel::Warning)) {
        const int written =
            std::fprintf(s.file, "%s %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
        if (written > 0) s.fileBytes += static_cast<std::size_t>(written);
        if (s.fileBytes >= kFileCap && level < LogLevel::Warning)
            std::fprintf(s.file, "LOG the log file is full: only warnings and errors follow\n");
        // An error may be the last thing the run says: it is on disk before anything else happens.
        if (level == LogLevel::Error) std::fflush(s.file);
    }
    // A long unattended run must not grow without bound: drop the oldest half.
    if (s.lines.size() >= s.limit) s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(s.limit / 2));
    s.lines.push_back({level, std::string(message)});
    if (s.listener) s.listener(level, message);
}

void Log::SetListener(Listener listener) { state().listener = listener; }

std::vector<LogLine> Log::Take() {
    std::vector<LogLine> out;
    // The swap leaves the shared list empty, so the next Take returns only lines written after
    // this one.
    out.swap(state().lines);
    return out;
}

const std::vector<LogLine>& Log::Peek() { return state().lines; }
void Log::Clear() { state().lines.clear(); }

bool Log::Contains(LogLevel level, std::string_view text) {
    for (const LogLine& l : state().lines)
        if (l.level == level && l.message.find(text) != std::string::npos) return true;
    return false;
}

void Log::SetEcho(bool echo) { state().echo = echo; }
bool Log::Echo() { return state().echo; }
void Log::SetEchoLevel(LogLevel lowest) { state().echoLevel = lowest; }
LogLevel Log::EchoLevel() { return state().echoLevel; }

bool Log::OpenFile(const std::filesystem::path& file, std::string& error) {
    CloseFile();
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // Fully buffered: a frame's lines cost a copy into memory, the disk is written a block at a time.
    std::setvbuf(f, nullptr, _IOFBF, 64 * 1024);
    state().file = f;
    state().fileBytes = 0;
    return true;
}

void Log::CloseFile() {
    LogState& s = state();
    if (s.file == nullptr) return;
    std::fclose(s.file);
    s.file = nullptr;
}

void Log::SetCaptureLimit(std::size_t lines) { state().limit = lines < 2 ? 2 : lines; }

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "LOG";
        case LogLevel::Warning: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    return "LOG";
}

}  // namespace engine
