/*
 * Turns a fatal signal or std::terminate into a text report, then lets the process die of that
 * signal. Install fills the fixed buffers in `g` and hooks the signals, the terminate handler and
 * the log listener, while SetRecording and KeepLogLine keep `g` current as the game runs. On a
 * crash WriteReport reads those buffers and starts this program again as a helper, which
 * IsSymbolizeCall recognises and Symbolize serves by naming the frames of the waiting process. The
 * helper's argument order and the "run-PID.input" file name are agreements between functions here,
 * so both sides must change together.
 */
#include "app/CrashReporter.h"

#include "app/StateFolder.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "SchooldayVersion.h"
#include "engine/Log.h"
#include "engine/Time.h"

extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kLogLines = 40, kLogWidth = 240;
constexpr int kMaxFrames = 64;
constexpr int kSymbolizeSeconds = 20;  // a helper that hangs must not keep the dying game alive

// One remembered log line. Both texts are cut to fit, so a level keeps at most 7 characters and a
// message 239.
struct LogSlot {
    char level[8];
    char text[kLogWidth];
};

// Everything the handler reads: fixed buffers filled before any crash.
struct Prepared {
    char folder[kPathSize] = {};
    char commandLine[2048] = {};
    char recording[kPathSize] = {};
    char liveFile[kPathSize] = {};
    // Decides which of the two paths below the report uses: `liveFile` for Live, `recording` for
    // Written and Replayed.
    volatile sig_atomic_t recordingKind = -1;  // a CrashReporter::Recording, or -1 for none
    LogSlot log[kLogLines] = {};
    // Counts every line ever kept, not the lines held; the slot is this count modulo kLogLines.
    std::atomic<std::uint32_t> logCount{0};
    char crashKind[16] = {};
    // Stays -1 unless SCHOOLDAY_CRASH_AT names a frame.
    std::int64_t crashFrame = -1;
};
Prepared g;
// Set when a report begins and not cleared again, so one process writes at most one report. The
// static buffers of the report functions rely on that.
volatile sig_atomic_t g_reporting = 0;
alignas(16) char g_signalStack[64 * 1024];  // a stack overflow still gets its report

// Copies `text` into a fixed buffer, cut to fit and always terminated.
void CopyInto(char* buffer, std::size_t size, std::string_view text) {
    // One byte is held back for the terminator: with a buffer of 8, a text of 10 keeps 7
    // characters and the zero lands at index 7. `size` must be at least 1.
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// ---- async-signal-safe writing ----

void WriteAll(int fd, const char* data, std::size_t size) {
    // A write may take only part of the data, so the rest is offered again. Any error but an
    // interruption ends the attempt silently, since a dying process has nowhere to report it.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}
void Put(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// Decimal or hex digits into `out` (at least 24 bytes); returns `out`.
char* Digits(char* out, unsigned long long value, unsigned base, int minWidth = 1) {
    char reversed[32];
    int n = 0;
    // The body runs once even for 0, which gives "0". Digits come out lowest first and are turned
    // round below: 5 in base 10 with minWidth 2 is gathered as "50" and returned as "05".
    do {
        reversed[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && n < 31);
    while (n < minWidth && n < 31) reversed[n++] = '0';
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    out[n] = '\0';
    return out;
}
void PutNumber(int fd, long long value) {
    char digits[32];
    if (value < 0) {
        Put(fd, "-");
        value = -value;
    }
    Put(fd, Digits(digits, static_cast<unsigned long long>(value), 10));
}
// Appends to a fixed buffer.
struct Text {
    char* data;
    std::size_t size;
    std::size_t used = 0;
    // Text that does not fit is dropped without a sign, and the buffer is terminated after each
    // append, so it can be used as a C string at any point.
    Text& operator<<(const char* s) {
        while (*s != '\0' && used + 1 < size) data[used++] = *s++;
        data[used] = '\0';
        return *this;
    }
};

// The UTC calendar date of a day count since 1970 (H. Hinnant's civil_from_days), without localtime.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of its counted year.
    // For day 20823, z becomes 740291, era 5, doe 9806, yoe 26, doy 310 and mp 10, which gives d
    // 5, m 1 and y 2027: 5 January 2027.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months are counted from March here, so mp 10 and 11 are January and February, and the line
    // below moves them into the next calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

// "20270105-043412" and "2027-01-05 04:34:12 UTC".
void TimeStamps(char* compact, std::size_t compactSize, char* readable, std::size_t readableSize) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    long long year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(seconds / 86400, year, month, day);
    // Seconds since midnight UTC: 16452 gives hour 4, minute 274 % 60 = 34 and second 12.
    const long long inDay = seconds % 86400;
    char y[32], mo[32], da[32], h[32], mi[32], s[32];
    Digits(y, static_cast<unsigned long long>(year), 10, 4);
    Digits(mo, month, 10, 2);
    Digits(da, day, 10, 2);
    Digits(h, static_cast<unsigned long long>(inDay / 3600), 10, 2);
    Digits(mi, static_cast<unsigned long long>(inDay / 60 % 60), 10, 2);
    Digits(s, static_cast<unsigned long long>(inDay % 60), 10, 2);
    Text c{compact, compactSize};
    c << y << mo << da << "-" << h << mi << s;
    Text r{readable, readableSize};
    r << y << "-" << mo << "-" << da << " " << h << ":" << mi << ":" << s << " UTC";
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV, an invalid memory access";
        case SIGABRT: return "SIGABRT, the program aborted";
        case SIGBUS: return "SIGBUS, a bus error";
        case SIGFPE: return "SIGFPE, an arithmetic fault";
        case SIGILL: return "SIGILL, an illegal instruction";
    }
    return "a fatal signal";
}
const char* SignalShortName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
    }
    return "signal";
}

// Names the backtrace's functions and source lines: libdw is no tool for a signal handler, so a fresh
// process of this same program does it while this one waits (the raw fork runs no fork handlers, which
// could wait forever on a lock the crash left taken).
void WriteSymbolizedBacktrace(int fd, void* const* frames, int count) {
    // Static, because this runs on the 64 KiB signal stack when a signal brought it here. `argv`
    // has room for four fixed words, kMaxFrames addresses and the closing null.
    static char pidText[32], fdText[32];
    static char addressText[kMaxFrames][32];
    static char* argv[kMaxFrames + 5];
    static char program[] = "schoolday", call[] = "--crash-symbolize";
    Digits(pidText, static_cast<unsigned long long>(::getpid()), 10);
    Digits(fdText, static_cast<unsigned long long>(fd), 10);
    int n = 0;
    // Symbolize reads these by position: the process id at 2, the descriptor at 3, and from 4 on
    // the addresses in hex without "0x".
    argv[n++] = program;
    argv[n++] = call;
    argv[n++] = pidText;
    argv[n++] = fdText;
    for (int i = 0; i < count && i < kMaxFrames; ++i)
        argv[n++] = Digits(addressText[i], reinterpret_cast<std::uintptr_t>(frames[i]), 16);
    argv[n] = nullptr;

    // With no flags but SIGCHLD and no new stack this acts like fork: the child goes on from here
    // on its own copy of memory, and waitpid can collect it.
    const long child = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (child == 0) {
        sigset_t all;
        // The crash signal is blocked while its handler runs, and a signal mask survives execve.
        // Clearing it gives the helper a normal start and lets the alarm, which also survives
        // execve, end it.
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::alarm(kSymbolizeSeconds);
        ::execve("/proc/self/exe", argv, environ);
        ::_exit(127);
    }
    if (child < 0) {
        Put(fd, "  (no helper process could start to name them)\n");
        return;
    }
    // The wait does more than keep the output in order: the helper looks up this process by its
    // id, so it must still exist with its modules mapped.
    int status = 0;
    while (::waitpid(static_cast<pid_t>(child), &status, 0) < 0 && errno == EINTR) {
    }
    // Covers a helper killed by the alarm, one that could not be executed (127) and one that
    // failed in Symbolize (1).
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Put(fd, "  (the helper naming them did not finish)\n");
}

// Adds the crash frame to the end of a recording, so that its replay runs up to the crash.
void EndRecording(const char* file, int sig) {
    // Without O_CREAT a missing recording stays missing, instead of becoming a file that holds
    // nothing but an end line.
    const int fd = ::open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    Put(fd, "# the run crashed here (");
    Put(fd, SignalShortName(sig));
    Put(fd, ")\nend ");
    PutNumber(fd, engine::Time::frameCount);
    Put(fd, "\n");
    ::close(fd);
}

// The whole report; `what` says what happened. Only async-signal-safe calls from here on.
void WriteReport(const char* what, int sig) {
    static char compact[64], readable[64], report[kPathSize + 64], moved[kPathSize + 64], pidText[32];
    TimeStamps(compact, sizeof compact, readable, sizeof readable);
    Digits(pidText, static_cast<unsigned long long>(::getpid()), 10);
    Text reportName{report, sizeof report};
    reportName << g.folder << "/crash-" << compact << "-" << pidText << ".txt";
    Text movedName{moved, sizeof moved};
    movedName << g.folder << "/crash-" << compact << "-" << pidText << ".input";

    // O_EXCL refuses to write over an existing report, and 0600 keeps the file to its owner.
    // O_CLOEXEC is left out on purpose of the helper, which must still hold this descriptor after
    // execve. It shares the file position, so its lines land between the parent's.
    int fd = g.folder[0] != '\0' ? ::open(report, O_WRONLY | O_CREAT | O_EXCL, 0600) : -1;
    const bool toFile = fd >= 0;
    if (!toFile) fd = STDERR_FILENO;

    Put(fd, "School Day crash report\nversion: " SCHOOLDAY_VERSION "\nwhat: ");
    Put(fd, what);
    Put(fd, "\ntime: ");
    Put(fd, readable);
    Put(fd, "\npid: ");
    Put(fd, pidText);
    Put(fd, "\nframe: ");
    PutNumber(fd, engine::Time::frameCount);
    Put(fd, "\ncommand: ");
    Put(fd, g.commandLine);

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    Put(fd, "\n\nbacktrace (innermost first; the first frames are the crash handler's own):\n");
    WriteSymbolizedBacktrace(fd, frames, count);
    // Written as well as the named list, so the addresses are there even if the helper fails.
    Put(fd, "\nraw backtrace:\n");
    ::backtrace_symbols_fd(frames, count, fd);

    Put(fd, "\nlast log lines (oldest first):\n");
    const std::uint32_t written = g.logCount.load();
    const std::uint32_t shown = written < kLogLines ? written : static_cast<std::uint32_t>(kLogLines);
    // Starts at the oldest line still held. After 45 lines `i` runs from 5 to 44, which reads
    // slots 5 to 39 and then 0 to 4.
    for (std::uint32_t i = written - shown; i != written; ++i) {
        const LogSlot& slot = g.log[i % kLogLines];
        Put(fd, "  ");
        // The length is bounded by the slot, because the crash may have come while KeepLogLine was
        // filling it, before the terminator was in place.
        WriteAll(fd, slot.level, strnlen(slot.level, sizeof slot.level));
        Put(fd, " ");
        WriteAll(fd, slot.text, strnlen(slot.text, sizeof slot.text));
        Put(fd, "\n");
    }
    if (shown == 0) Put(fd, "  (none)\n");

    const char* recording = nullptr;
    const int kind = g.recordingKind;
    if (kind == static_cast<int>(CrashReporter::Recording::Live)) {
        // The end line goes in before the rename, while the file still has the name in g.liveFile.
        // The new name no longer starts with "run-", so RemoveStaleLiveRecordings passes over it
        // in later runs. If the rename fails, the report gives the old name.
        EndRecording(g.liveFile, sig);
        recording = ::rename(g.liveFile, moved) == 0 ? moved : g.liveFile;
    } else if (kind == static_cast<int>(CrashReporter::Recording::Written)) {
        EndRecording(g.recording, sig);
        recording = g.recording;
    } else if (kind == static_cast<int>(CrashReporter::Recording::Replayed)) {
        // A replayed file is the run's input, so it is named but not changed.
        recording = g.recording;
    }
    Put(fd, "\ninput recording: ");
    if (recording != nullptr) {
        Put(fd, recording);
        Put(fd, "\nreplay it up to the crash with: schoolday --headless --replay ");
        Put(fd, recording);
        Put(fd, "\n");
    } else {
        Put(fd, "none (this kind of run keeps none)\n");
    }
    if (toFile) ::close(fd);

    Put(STDERR_FILENO, "schoolday crashed: ");
    Put(STDERR_FILENO, what);
    Put(STDERR_FILENO, "\n");
    if (toFile) {
        Put(STDERR_FILENO, "A crash report was written to ");
        Put(STDERR_FILENO, report);
        Put(STDERR_FILENO, "\n");
    }
    if (recording != nullptr) {
        Put(STDERR_FILENO, "The input up to the crash is in ");
        Put(STDERR_FILENO, recording);
        Put(STDERR_FILENO, " (schoolday --headless --replay plays it back)\n");
    }
}

// Restoring the default action makes the process end by the signal itself, so its parent sees the
// true cause and a core dump remains possible.
void Die(int sig) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(sig, &plain, nullptr);
    ::raise(sig);  // delivered as the handler returns; a fault instead happens again, now fatal
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    if (g_reporting) {  // a crash inside the report: give up on it
        Die(sig);
        return;
    }
    g_reporting = 1;
    static char what[256];
    Text w{what, sizeof what};
    char number[32];
    // Builds, for example, "signal 11 (SIGSEGV, an invalid memory access) at address 0x0". A
    // signal sent with raise has no positive si_code and so gets no address.
    w << "signal " << Digits(number, static_cast<unsigned long long>(sig), 10) << " (" << SignalName(sig) << ")";
    if (info != nullptr && info->si_code > 0 && sig != SIGABRT) {  // the kernel says where it hit
        char address[32];
        w << " at address 0x" << Digits(address, reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
    }
    WriteReport(what, sig);
    Die(sig);
}

[[noreturn]] void OnTerminate() {
    if (!g_reporting) {
        g_reporting = 1;
        static char what[512];
        Text w{what, sizeof what};
        if (std::exception_ptr current = std::current_exception()) {
            // Rethrowing is the way to reach the text of an exception whose type is unknown here;
            // both handlers together catch whatever comes out.
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                w << "an uncaught exception: " << e.what();
            } catch (...) {
                w << "an uncaught exception that is no std::exception";
            }
        } else {
            w << "std::terminate was called without an exception";
        }
        WriteReport(what, SIGABRT);
    }
    // SIGABRT goes back to its default before abort, otherwise OnFatalSignal would be entered for
    // a crash already reported.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGABRT, &plain, nullptr);
    std::abort();
}

void KeepLogLine(engine::LogLevel level, std::string_view message) {
    // The atomic step gives lines logged at the same moment by two threads different slots.
    LogSlot& slot = g.log[g.logCount.fetch_add(1) % kLogLines];
    CopyInto(slot.level, sizeof slot.level, engine::Log::LevelName(level));
    CopyInto(slot.text, sizeof slot.text, message);
    // Keeps one log message on one line of the report.
    for (char& c : slot.text)
        if (c == '\n' || c == '\r') c = ' ';
}

// A live recording left by a run that was killed outright: nobody will ever want it.
void RemoveStaleLiveRecordings(const fs::path& folder) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("run-") || !name.ends_with(".input")) continue;
        // Skips "run-" and stops at the first non-digit: "run-4711.input" gives 4711.
        const long pid = std::strtol(name.c_str() + 4, nullptr, 10);
        // Signal 0 sends nothing and only tests for the process. Just ESRCH proves it gone, as a
        // refusal for lack of permission means it still runs. Ids of 0 or below are left out
        // because kill takes them as process groups.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove(entry.path(), ec);
    }
}

[[noreturn]] void ThrowOnPurpose(std::int64_t frame) {
    throw std::runtime_error("a deliberate failure at frame " + std::to_string(frame));
}
// Out of a function that promises not to throw: straight to std::terminate, whoever would catch it.
void ThrowThroughNoexcept(std::int64_t frame) noexcept { ThrowOnPurpose(frame); }

// A kind that matches no branch is only logged, and the run goes on.
void CrashOnPurpose(const std::string_view kind, std::int64_t frame) {
    engine::Log::Errorf("Crashing on purpose ({}) at frame {}, as SCHOOLDAY_CRASH_AT asked", kind, frame);
    if (kind == "segv") {
        // A store into a page that allows none: a real fault, and no undefined behaviour for the sanitizers.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // If the page could not be mapped, the raise below still ends the run with the same
        // signal.
        if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
        ::raise(SIGSEGV);
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "bus") {
        ::raise(SIGBUS);
    } else if (kind == "fpe") {
        ::raise(SIGFPE);
    } else if (kind == "ill") {
        ::raise(SIGILL);
    } else if (kind == "throw") {
        ThrowThroughNoexcept(frame);
    }
}

}  // namespace

fs::path CrashReporter::DefaultFolder() { return StateFolder() / "crashes"; }

void CrashReporter::Install(const fs::path& folder, const std::vector<std::string>& words) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        engine::Log::Warningf("Crash reports cannot go to {} ({}); a crash is reported on standard error only",
                              folder.string(), ec.message());
        // An empty folder tells WriteReport to use standard error.
        g.folder[0] = '\0';
    } else {
        CopyInto(g.folder, sizeof g.folder, folder.string());
        RemoveStaleLiveRecordings(folder);
    }
    // Must follow the choice of folder above, because LiveRecordingFile builds on g.folder.
    CopyInto(g.liveFile, sizeof g.liveFile, LiveRecordingFile().string());
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    CopyInto(g.commandLine, sizeof g.commandLine, line);

    // "segv@120" gives the kind "segv" and frame 120. Without an '@' nothing is set and no crash
    // is planned.
    if (const char* ask = std::getenv("SCHOOLDAY_CRASH_AT"); ask != nullptr) {
        const std::string_view text = ask;
        if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
            CopyInto(g.crashKind, sizeof g.crashKind, text.substr(0, at));
            g.crashFrame = std::strtoll(ask + at + 1, nullptr, 10);
        }
    }

    void* warmUp[2];
    ::backtrace(warmUp, 2);  // the first call loads the unwinder, which must not happen inside a handler

    // An alternate stack belongs to the thread that sets it, so Install has to run on the thread
    // whose stack overflow should be reported.
    stack_t stack{};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof g_signalStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // The other fatal signals stay open during a report, so a second fault of another kind enters
    // OnFatalSignal again, finds g_reporting set and ends the process.
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) ::sigaction(sig, &action, nullptr);
    std::set_terminate(OnTerminate);
    engine::Log::SetListener(KeepLogLine);
}

void CrashReporter::SetRecording(const fs::path& file, Recording kind) {
    // No recording is named while the path is being replaced; the kind is set again only after the
    // copy. The path is made absolute so that it still holds after a change of working directory.
    g.recordingKind = -1;
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    CopyInto(g.recording, sizeof g.recording, (ec ? file : absolute).string());
    g.recordingKind = static_cast<int>(kind);
}

void CrashReporter::ClearRecording() { g.recordingKind = -1; }

// The process id in the name is what RemoveStaleLiveRecordings later tests. Before Install, or
// when its folder could not be made, the default folder is used.
fs::path CrashReporter::LiveRecordingFile() {
    const fs::path folder = g.folder[0] != '\0' ? fs::path(g.folder) : DefaultFolder();
    return folder / ("run-" + std::to_string(::getpid()) + ".input");
}

void CrashReporter::CrashIfAskedAt(std::int64_t frame) {
    // Only an exact match counts, so a frame number that is never passed in never triggers the
    // crash.
    if (g.crashFrame >= 0 && frame == g.crashFrame) CrashOnPurpose(g.crashKind, frame);
}

bool CrashReporter::IsSymbolizeCall(int argc, char** argv) {
    // Four words are the program, the flag, the process id and the descriptor, which Symbolize
    // relies on; a call with no addresses still counts.
    return argc >= 4 && std::strcmp(argv[1], "--crash-symbolize") == 0;
}

int CrashReporter::Symbolize(int argc, char** argv) {
    const pid_t pid = static_cast<pid_t>(std::strtol(argv[2], nullptr, 10));
    const int fd = static_cast<int>(std::strtol(argv[3], nullptr, 10));
    // The stream takes a duplicate, so closing it leaves the inherited descriptor open.
    std::FILE* out = ::fdopen(::dup(fd), "w");
    if (out == nullptr) return 1;
    static char* debuginfoPath = nullptr;  // libdw's default: beside the binary, .debug/, /usr/lib/debug
    Dwfl_Callbacks callbacks{};
    callbacks.find_elf = dwfl_linux_proc_find_elf;
    callbacks.find_debuginfo = dwfl_standard_find_debuginfo;
    callbacks.debuginfo_path = &debuginfoPath;
    Dwfl* dwfl = dwfl_begin(&callbacks);
    // Addresses belong to the crashed process's memory layout, and this process may be loaded
    // elsewhere, so the modules are read from that process by its id.
    if (dwfl == nullptr || dwfl_linux_proc_report(dwfl, pid) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
        std::fprintf(out, "  (libdw could not read the crashed process: %s)\n", dwfl_errmsg(-1));
        std::fclose(out);
        ::_exit(1);
    }
    for (int i = 4; i < argc; ++i) {
        const Dwarf_Addr address = std::strtoull(argv[i], nullptr, 16);
        // A return address points after its call: the call itself is the byte before.
        const Dwarf_Addr at = address > 0 ? address - 1 : address;
        Dwfl_Module* module = dwfl_addrmodule(dwfl, at);
        const char* symbol = module != nullptr ? dwfl_module_addrname(module, at) : nullptr;
        std::string name = symbol != nullptr ? symbol : "??";
        // A plain C name such as "main" does not demangle and stays as it is. On success the
        // buffer comes from malloc and is freed here.
        int status = -1;
        if (char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status); status == 0) {
            name = demangled;
            std::free(demangled);
        }
        // Prints the return address itself, not the byte before it, so that it matches the raw
        // backtrace.
        std::fprintf(out, "  #%-2d 0x%016llx %s", i - 4, static_cast<unsigned long long>(address), name.c_str());
        int line = 0;
        const char* file = nullptr;
        if (Dwfl_Line* source = module != nullptr ? dwfl_module_getsrc(module, at) : nullptr)
            file = dwfl_lineinfo(source, nullptr, &line, nullptr, nullptr, nullptr);
        if (file != nullptr) {
            std::fprintf(out, " at %s:%d", file, line);
        } else if (module != nullptr) {
            const char* moduleName = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (moduleName != nullptr) std::fprintf(out, " in %s", moduleName);
        }
        std::fputc('\n', out);
    }
    dwfl_end(dwfl);
    // Closing flushes the buffered lines, which _exit would not do.
    std::fclose(out);
    ::_exit(0);  // no exit handlers: this process is only a helper of the crashed one
}

}  // namespace app
