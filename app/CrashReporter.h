#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace app {

// Writes a crash report when the game dies of a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) or
// an uncaught exception: crash-<UTC time>-<pid>.txt in the reports folder, with the version, what went
// wrong, the frame, a backtrace (the functions and source lines named by libdw in a helper process), the
// last log lines and the input recording of the run so far, which `schoolday --headless --replay` plays
// back up to the crash. It prints where the report went on standard error.
//
// Everything the signal handler needs (paths, the command line, the log tail) is prepared in fixed
// buffers beforehand; in the handler it only calls async-signal-safe functions (open, write, rename,
// backtrace after a first warm-up call, fork through the raw system call, execve, waitpid).
class CrashReporter {
public:
    // The crashes folder in the state folder (app/StateFolder.h): $XDG_STATE_HOME/schoolday/crashes, else
    // ~/.local/state/schoolday/crashes.
    static std::filesystem::path DefaultFolder();

    // Catches the fatal signals and std::terminate from now on. Makes `folder` if needed; `words` is the
    // command line, written into each report.
    static void Install(const std::filesystem::path& folder, const std::vector<std::string>& words);

    // What a report says of the run's input recording:
    enum class Recording {
        Live,      // a file the reporter's folder keeps for this run only: renamed beside the report on a crash
        Written,   // the player's --record file: the crash frame is added to its end
        Replayed,  // the file a replay is playing back: named as it is
    };
    static void SetRecording(const std::filesystem::path& file, Recording kind);
    static void ClearRecording();
    // <folder>/run-<pid>.input: where a run records for the reports when the player asked for no recording.
    static std::filesystem::path LiveRecordingFile();

    // For the tests of the reports: SCHOOLDAY_CRASH_AT="KIND@FRAME" (KIND segv, abort, bus, fpe, ill or
    // throw) crashes the run that way at the end of that frame.
    static void CrashIfAskedAt(std::int64_t frame);

    // The helper process a report starts to name the backtrace's functions and lines:
    // `schoolday --crash-symbolize PID FD ADDRESS...` writes one line an address to FD.
    static bool IsSymbolizeCall(int argc, char** argv);
    static int Symbolize(int argc, char** argv);
};

}  // namespace app
