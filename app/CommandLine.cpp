/*
 * Turns the words after the program name into a filled options struct or one error message. A
 * left-to-right pass matches each word against the known names, pulls in a value where the option
 * takes one and stores it; after that, a list of checks refuses options that exclude or lack each
 * other. The first mistake ends the parse, so a caller gets one message at a time and tests ok()
 * before using the options. The usage text is separate and has to be edited by hand when an option
 * changes.
 */
#include "app/CommandLine.h"

#include "app/Autoplay.h"

#include <fmt/format.h>

#include <charconv>
#include <string_view>

namespace app {

namespace {

// Reads a whole number of 1 or more, and the whole text must be the number: "12x" stops at the x
// and fails, "0" and "-5" parse but fall to the lower bound, and a number too large for int comes
// back with an error code. out is written only on success.
bool ParsePositive(std::string_view text, int& out) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1) return false;
    out = value;
    return true;
}

// Unlike ParsePositive this accepts 0. With an unsigned target from_chars takes no minus sign, so
// "-1" is an error and does not wrap; "4294967296" is out of range.
bool ParseSeed(std::string_view text, std::uint32_t& out) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// "1280x720" (an 'X' works too).
bool ParseSize(std::string_view text, int& width, int& height) {
    // The first x splits the text: "1280x720" has it at 4, giving "1280" and "720". A second one,
    // as in "1x2x3", lands in the height and is refused there, and "1280x" leaves an empty height,
    // which ParsePositive refuses too.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    // The width is written before the height is looked at, so a failure can leave width changed;
    // the caller passes locals and copies them only on success.
    return ParsePositive(text.substr(0, x), width) && ParsePositive(text.substr(x + 1), height);
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& words) {
    ParsedCommandLine parsed;
    CommandLine& o = parsed.options;
    // Every mistake leaves through here. The message must not be empty, because an empty error is
    // what ok() takes for success; options read before the mistake stay in the returned copy.
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string name = words[i];
        std::optional<std::string> inlineValue;
        // Only long options are split, at their first '=', so "--data-dir=a=b" keeps "a=b" as its
        // value. "-h=1" stays whole and ends as an unknown option.
        if (name.starts_with("--")) {
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        // The option's value: after '=' or the next word.
        auto value = [&](std::string& out) -> bool {
            // An inline value counts even when it is empty, so "--data-dir=" does not reach for
            // the next word; options that need text test v.empty() themselves.
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= words.size()) return false;
            // Stepping i here consumes the word, so the loop does not read it again as an option.
            // Whatever stands there is taken, even a word starting with dashes.
            out = words[++i];
            return true;
        };
        auto flag = [&](bool& target) -> bool {
            // A switch refuses any inline value, so "--headless=no" is an error and does not turn
            // the mode on.
            if (inlineValue) return false;
            target = true;
            return true;
        };

        std::string v;
        if (name == "--help" || name == "-h") {
            if (!flag(o.help)) return fail(fmt::format("{} takes no value", name));
        } else if (name == "--version") {
            if (!flag(o.version)) return fail("--version takes no value");
        } else if (name == "--headless") {
            if (!flag(o.headless)) return fail("--headless takes no value");
        } else if (name == "--console") {
            if (!flag(o.console)) return fail("--console takes no value");
        } else if (name == "--check-content") {
            if (!flag(o.checkContent)) return fail("--check-content takes no value");
        } else if (name == "--types") {
            if (!flag(o.types)) return fail("--types takes no value");
        } else if (name == "--fullscreen") {
            if (!flag(o.fullscreen)) return fail("--fullscreen takes no value");
        } else if (name == "--verbose") {
            if (!flag(o.verbose)) return fail("--verbose takes no value");
        } else if (name == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a directory");
            o.dataDir = v;
        } else if (name == "--content") {
            if (!value(v) || v.empty()) return fail("--content needs a directory");
            o.contentDir = v;
        } else if (name == "--level") {
            // Parsed into a local first, so o.level is set only by a valid number. When the same
            // option is given twice, the later value replaces the earlier one.
            int n = 0;
            if (!value(v) || !ParsePositive(v, n)) return fail("--level needs a level number (1 or more)");
            o.level = n;
        } else if (name == "--size") {
            int w = 0, h = 0;
            if (!value(v) || !ParseSize(v, w, h)) return fail("--size needs WIDTHxHEIGHT, e.g. 1280x720");
            o.width = w;
            o.height = h;
        } else if (name == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshot = v;
        } else if (name == "--frames") {
            int n = 0;
            if (!value(v) || !ParsePositive(v, n)) return fail("--frames needs a frame count (1 or more)");
            o.frames = n;
        } else if (name == "--autoplay") {
            std::string why;
            if (!value(v)) return fail("--autoplay needs 'all' or a level number, a list of them, or 'frontend'");
            // The request is parsed here just to learn whether there is a complaint, so a bad list
            // stops the parse with that text. The result is dropped and the words themselves are
            // stored.
            if (ParseAutoplayRequest(v, why); !why.empty()) return fail(why);
            o.autoplay = v;
        } else if (name == "--monkey") {
            std::uint32_t seed = 0;
            if (!value(v) || !ParseSeed(v, seed)) return fail("--monkey needs a seed (a whole number 0..4294967295)");
            o.monkey = seed;
        } else if (name == "--monkey-trace") {
            if (!flag(o.monkeyTrace)) return fail("--monkey-trace takes no value");
        } else if (name == "--events") {
            int n = 0;
            if (!value(v) || !ParsePositive(v, n)) return fail("--events needs an event count (1 or more)");
            o.events = n;
        } else if (name == "--record") {
            if (!value(v) || v.empty()) return fail("--record needs a file name");
            o.record = v;
        } else if (name == "--replay") {
            if (!value(v) || v.empty()) return fail("--replay needs a file name");
            o.replay = v;
        } else {
            // Nothing matched, so no value was consumed and words[i] is still the word as typed:
            // "--foo=1" is quoted whole, though name was cut to "--foo".
            return fail(fmt::format("unknown option '{}'", words[i]));
        }
    }

    // The combinations are tested after the loop, so the order of the words does not matter. The
    // order of these tests decides which message a command line with several conflicts gets.
    if (o.types && !o.checkContent) return fail("--types goes with --check-content");
    if (o.frames && !o.screenshot) return fail("--frames goes with --screenshot FILE");
    if (o.screenshot && !o.frames) return fail("--screenshot needs --frames N");
    if (o.console && !o.headless) return fail("--console needs --headless (the window's console is its overlay)");
    if (o.console && o.autoplay) return fail("--console and --autoplay cannot run together");
    if (o.screenshot && !o.headless) return fail("--screenshot draws off screen: it needs --headless");
    if (o.screenshot && (o.console || o.autoplay))
        return fail("--screenshot runs on its own, without --console or --autoplay");
    if ((o.events || o.monkeyTrace) && !o.monkey) return fail("--events and --monkey-trace go with --monkey SEED");
    if (o.monkey && !o.headless) return fail("--monkey plays without a window: it needs --headless");
    if (o.monkey && (o.console || o.autoplay || o.screenshot))
        return fail("--monkey runs on its own, without --console, --autoplay or --screenshot");
    if (o.replay && (o.record || o.monkey || o.console || o.autoplay || o.screenshot))
        return fail("--replay runs on its own: the recording is its only input");
    if (o.level && (o.autoplay || o.monkey || o.record || o.replay))
        return fail("--level starts the window, --console or --screenshot at a level; it cannot go with --autoplay, "
                    "--monkey, --record or --replay");
    // Without a window nobody plays, so a headless recording needs generated input. With a window,
    // --record alone passes.
    if (o.record && o.headless && !o.monkey && !o.autoplay)
        return fail("--record --headless needs an input source: --monkey SEED or --autoplay");
    return parsed;
}

std::string Usage(const std::string& program) {
    // The program name is the one placeholder, {0}. fmt reads braces as placeholders, so a literal
    // brace added to this text has to be doubled.
    return fmt::format(
        "usage: {0} [options]\n"
        "  (no options)            open the window and play\n"
        "  --headless --console    drive the game from standard input, one command a line\n"
        "  --headless --autoplay all|N|N,M,...|frontend\n"
        "                          play levels (or a first launch) to their win and print a table; exits 1\n"
        "                          on a level not won, an error logged or a line logged every frame for 1 s;\n"
        "                          Nb, Nc: level N by an alternative plan (1b, 3b, 3c, 9b); plays on a\n"
        "                          scratch copy of the settings (of --data-dir's, never written), raised to\n"
        "                          open a level the list would leave locked (\"from a prepared store\")\n"
        "  --check-content [--types]\n"
        "                          load all content, check it against the game's rules and report every\n"
        "                          problem (exit 1 on any); --types first lists every registered type with\n"
        "                          the shipped scene object that uses it, or the reason none does\n"
        "  --content DIR           content folder (default: $SCHOOLDAY_DATA, else the installed one, else the\n"
        "                          one this build was made from)\n"
        "  --data-dir DIR          where the settings file lives (default: $XDG_DATA_HOME/schoolday)\n"
        "  --level N               start the play scene at level N (1..10), in the window, with --headless\n"
        "                          --console or --headless --screenshot; the run plays on a copy of the saved\n"
        "                          settings, so the player's progress is left as it was\n"
        "  --size WxH              window size, e.g. 1280x720; with --headless --console the console draws\n"
        "                          off screen at that size, for its screenshot command\n"
        "  --fullscreen            full-screen window\n"
        "  --headless --screenshot FILE --frames N\n"
        "                          render N frames (at --size, default 1280x720) and save the last as a PNG\n"
        "  --headless --monkey SEED [--events N] [--monkey-trace]\n"
        "                          the seeded random player (default 20000 events); exits 1 on a broken invariant,\n"
        "                          an error logged, a line logged every frame for 1 s, or a soft lock\n"
        "  --record FILE           write the input stream to FILE and print a state hash every 60 frames\n"
        "                          (in the window, or headless with --monkey or --autoplay)\n"
        "  --replay FILE           play a recorded input stream back headless, printing the same hashes;\n"
        "                          exits 1 when it logged an error or a line every frame for 1 s\n"
        "  --verbose               every log line on standard error (without it, only warnings and errors);\n"
        "                          the last run's full log is in $XDG_STATE_HOME/schoolday/last-run.log\n"
        "  --version               the game's version\n"
        "  --help                  this text\n",
        program);
}

}  // namespace app
