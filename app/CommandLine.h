#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What the `schoolday` command line asked for. Parsing only reads the words; what each option does (and
// whether this build can do it yet) is main's business.
struct CommandLine {
    bool help = false;
    bool version = false;  // --version: print the game's version and stop
    bool headless = false;
    bool console = false;
    bool checkContent = false;
    bool types = false;  // --types (with --check-content): list every registered type and its place
    bool fullscreen = false;
    bool verbose = false;  // --verbose: every log line on stderr, not only warnings and errors
    std::optional<std::filesystem::path> dataDir;     // default: SettingsStore::DefaultDirectory()
    std::optional<std::filesystem::path> contentDir;  // default: the content folder the build knows
    std::optional<int> level;                         // --level N, N >= 1
    std::optional<int> width, height;                 // --size WxH
    std::optional<std::filesystem::path> screenshot;
    std::optional<int> frames;            // --frames N, N >= 1 (with --screenshot)
    std::optional<std::string> autoplay;  // "all", "frontend", a level number or a comma list
    std::optional<std::uint32_t> monkey;  // --monkey SEED: the seeded random player (with --headless)
    std::optional<long> events;           // --events N, N >= 1 (with --monkey; default 20000)
    bool monkeyTrace = false;             // --monkey-trace: every monkey event to stderr
    std::optional<std::filesystem::path> record;  // --record FILE: write the input stream
    std::optional<std::filesystem::path> replay;  // --replay FILE: play a recorded stream back, headless
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // empty when the words made sense
    bool ok() const { return error.empty(); }
};

// Parses the words after the program name. Options take their value as the next word or after '='
// ("--data-dir DIR", "--data-dir=DIR").
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& words);

// The usage text, for --help and for mistakes.
std::string Usage(const std::string& program);

}  // namespace app
