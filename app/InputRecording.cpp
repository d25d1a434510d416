/*
 * Writes an input recording as lines of text and reads it back with strict checks. A line is a tag
 * and its words, split at blanks: the magic line, header lines up to 'begin', blocks of lines that
 * an '@' line opens for a frame, and an 'end' line. WriteHeader, WriteFrame and WriteEnd have to
 * be called in that order, and Read follows the same stages with three flags. Setting keys and
 * texts travel as hex, so a blank inside them cannot split a word. A tag changed in a writer has
 * to change in the reader too.
 */
#include "app/InputRecording.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace app {

namespace {

constexpr const char* kMagic = "schoolday-input";
constexpr int kVersion = 1;

std::string Hex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // Without the cast a byte above 7f could count as a negative number where char is signed and
    // come out with a minus sign instead of as two digits.
    for (const char c : bytes) out += fmt::format("{:02x}", static_cast<unsigned char>(c));
    return out;
}

std::optional<std::string> Unhex(std::string_view hex) {
    // An empty text would leave no word on the line and upset the word count, so HexOrDash writes
    // a dash for it, which no pair of hex digits can be mistaken for.
    if (hex == "-") return std::string();  // the empty text
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // Both digits have to be used up: "4g" stops after the 4 and is refused, not read as 4.
        if (ec != std::errc() || end != hex.data() + i + 2) return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

std::string HexOrDash(std::string_view bytes) { return bytes.empty() ? "-" : Hex(bytes); }

// A hex float keeps the exact bits, so a replay gets the very value that was recorded; 0.5 is
// written as 0x1p-1.
std::string F(float v) { return fmt::format("{:a}", v); }

std::optional<float> ParseFloat(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // strtof stops quietly at the first character it cannot use and also accepts "inf" and "nan",
    // so the whole word must be consumed and the result finite.
    if (end != word.c_str() + word.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The whole word must be a number that fits T. from_chars takes no leading plus and no blanks, and
// for an unsigned T no minus, so a caller that allows a plus has to strip it first.
template <class T>
std::optional<T> ParseInt(const std::string& word) {
    T v{};
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return v;
}

std::string EventLine(const engine::InputEvent& e) {
    using T = engine::InputEvent::Type;
    switch (e.type) {
        case T::KeyDown: return fmt::format("kd {}", engine::KeyName(e.key));
        case T::KeyUp: return fmt::format("ku {}", engine::KeyName(e.key));
        case T::MouseMove: return fmt::format("mm {} {}", F(e.position.x), F(e.position.y));
        case T::MouseButtonDown: return fmt::format("md {} {} {}", F(e.position.x), F(e.position.y), e.button);
        case T::MouseButtonUp: return fmt::format("mu {} {} {}", F(e.position.x), F(e.position.y), e.button);
        case T::TouchBegan: return fmt::format("tb {} {} {}", e.touchId, F(e.position.x), F(e.position.y));
        case T::TouchMoved: return fmt::format("tm {} {} {}", e.touchId, F(e.position.x), F(e.position.y));
        case T::TouchEnded: return fmt::format("te {} {} {}", e.touchId, F(e.position.x), F(e.position.y));
        case T::GamepadAxis: return fmt::format("pa {} {}", static_cast<int>(e.axis), F(e.value));
        case T::GamepadButtonDown: return fmt::format("pd {}", static_cast<int>(e.padButton));
        case T::GamepadButtonUp: return fmt::format("pu {}", static_cast<int>(e.padButton));
        case T::Text: return fmt::format("tx {}", HexOrDash(e.text));
    }
    // Reached only for a type the switch does not name; Read skips the line as a comment.
    return "#";
}

// One event line's words after its tag; none when they do not make sense.
std::optional<engine::InputEvent> ParseEvent(const std::string& tag, const std::vector<std::string>& w) {
    using engine::InputEvent;
    // Reads the two words at `at` and `at + 1` as x and y. It checks only that they exist, so each
    // caller also checks the exact number of words.
    auto point = [&](std::size_t at) -> std::optional<glm::vec2> {
        if (w.size() <= at + 1) return std::nullopt;
        const auto x = ParseFloat(w[at]), y = ParseFloat(w[at + 1]);
        if (!x || !y) return std::nullopt;
        return glm::vec2(*x, *y);
    };
    if (tag == "kd" || tag == "ku") {
        if (w.size() != 1) return std::nullopt;
        const auto key = engine::KeyFromName(w[0]);
        // A name may be known and still stand for no key, so Key::None is refused as well.
        if (!key || *key == engine::Key::None) return std::nullopt;
        return tag == "kd" ? InputEvent::KeyDown(*key) : InputEvent::KeyUp(*key);
    }
    if (tag == "mm") {
        const auto p = point(0);
        if (!p || w.size() != 2) return std::nullopt;
        return InputEvent::MouseMove(*p);
    }
    if (tag == "md" || tag == "mu") {
        const auto p = point(0);
        const auto b = w.size() == 3 ? ParseInt<int>(w[2]) : std::nullopt;
        // b is none unless there are exactly three words, so this one test covers the word count,
        // the point and the button range 0 to 4.
        if (!p || !b || *b < 0 || *b > 4) return std::nullopt;
        return tag == "md" ? InputEvent::MouseDown(*p, *b) : InputEvent::MouseUp(*p, *b);
    }
    if (tag == "tb" || tag == "tm" || tag == "te") {
        // The id comes before the point here, unlike the mouse button lines, where the button
        // comes last; hence point(1) below.
        const auto id = w.size() == 3 ? ParseInt<int>(w[0]) : std::nullopt;
        const auto p = point(1);
        if (!id || !p) return std::nullopt;
        if (tag == "tb") return InputEvent::TouchBegan(*id, *p);
        if (tag == "tm") return InputEvent::TouchMoved(*id, *p);
        return InputEvent::TouchEnded(*id, *p);
    }
    if (tag == "pa") {
        const auto a = w.size() == 2 ? ParseInt<int>(w[0]) : std::nullopt;
        const auto v = w.size() == 2 ? ParseFloat(w[1]) : std::nullopt;
        // The number is checked against Count before the cast, so a value outside the enum never
        // gets into an event. Axes and buttons are stored by number, so reordering either enum
        // changes what existing recordings mean.
        if (!a || !v || *a < 0 || *a >= static_cast<int>(engine::GamepadAxis::Count)) return std::nullopt;
        return InputEvent::PadAxis(static_cast<engine::GamepadAxis>(*a), *v);
    }
    if (tag == "pd" || tag == "pu") {
        const auto b = w.size() == 1 ? ParseInt<int>(w[0]) : std::nullopt;
        if (!b || *b < 0 || *b >= static_cast<int>(engine::GamepadButton::Count)) return std::nullopt;
        const auto button = static_cast<engine::GamepadButton>(*b);
        return tag == "pd" ? InputEvent::PadDown(button) : InputEvent::PadUp(button);
    }
    if (tag == "tx") {
        const auto text = w.size() == 1 ? Unhex(w[0]) : std::nullopt;
        if (!text) return std::nullopt;
        return InputEvent::TextTyped(*text);
    }
    return std::nullopt;
}

}  // namespace

void InputRecording::WriteHeader(std::ostream& out, const InputRecording& h) {
    out << fmt::format("{} {}\n", kMagic, kVersion);
    out << fmt::format("screen {} {}\n", h.screenWidth, h.screenHeight);
    out << fmt::format("clock {}\n", h.clockStart);
    // Read wants exactly one word after 'tz', so an empty zone needs the dash.
    out << fmt::format("tz {}\n", h.timeZone.empty() ? "-" : h.timeZone);
    out << fmt::format("seed {}\n", h.drawSeed);
    for (const auto& [key, value] : h.settings) {
        // The tag carries the type of the value, so that Read restores an integer as an integer
        // and a text that looks like a number as a text.
        if (const int* i = std::get_if<int>(&value))
            out << fmt::format("int {} {}\n", HexOrDash(key), *i);
        else
            out << fmt::format("str {} {}\n", HexOrDash(key), HexOrDash(std::get<std::string>(value)));
    }
    // This line is needed even with no settings: 'clock' means a start time before it and a jump
    // after it, and Read refuses a file without it.
    out << "begin\n";
}

void InputRecording::WriteFrame(std::ostream& out, const RecordedFrame& f) {
    // A frame with nothing to tell leaves no lines, so frame numbers in the file may have gaps,
    // such as 3 followed by 10.
    if (f.Empty()) return;
    // The '@' line has to come first, because Read adds each following line to the frame opened
    // last.
    out << "@ " << f.frame;
    if (f.dt) out << " dt " << F(*f.dt);
    out << '\n';
    if (f.focus) out << "focus " << (*f.focus ? 1 : 0) << '\n';
    // The sign is always written, 3600 as +3600, because Read refuses a jump without one.
    if (f.clockJump != 0) out << fmt::format("clock {:+}\n", f.clockJump);
    for (const auto& [key, value] : f.settings) {
        if (const int* i = std::get_if<int>(&value))
            out << fmt::format("set-int {} {}\n", HexOrDash(key), *i);
        else
            out << fmt::format("set-str {} {}\n", HexOrDash(key), HexOrDash(std::get<std::string>(value)));
    }
    for (const std::string& key : f.deletedKeys) out << fmt::format("del {}\n", HexOrDash(key));
    if (f.timeScale) out << fmt::format("timescale {}\n", F(*f.timeScale));
    if (f.scene) out << fmt::format("scene {}\n", HexOrDash(*f.scene));
    if (f.screen) out << fmt::format("size {} {}\n", f.screen->x, f.screen->y);
    // The events keep the order of the queue, and Read appends them in the same order.
    for (const engine::InputEvent& e : f.events) out << EventLine(e) << '\n';
}

void InputRecording::WriteEnd(std::ostream& out, std::int64_t lastFrame) { out << "end " << lastFrame << '\n'; }

std::int64_t InputRecording::EndFrame() const {
    if (lastFrame > 0) return lastFrame;
    return frames.empty() ? 0 : frames.back().frame;
}

// Takes the file line by line and gives up at the first line it cannot accept, with the line
// number in `error`, so a caller gets a whole recording or none.
std::optional<InputRecording> InputRecording::Read(std::istream& in, std::string& error) {
    InputRecording r;
    std::string line;
    int number = 0;
    bool sawMagic = false, begun = false, ended = false;
    // Counts blank and comment lines too, so the number matches what a text editor shows.
    auto fail = [&](const std::string& what) -> std::optional<InputRecording> {
        error = fmt::format("line {}: {}", number, what);
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the carriage return of a file with Windows line ends, which would make a
        // bare "\r" line look non-empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);

        if (!sawMagic) {
            // A version that is no number parses to none, which differs from kVersion as well, so
            // it fails here too.
            if (tag != kMagic || w.size() != 1 || ParseInt<int>(w[0]) != kVersion)
                return fail(fmt::format("not an input recording: expected '{} {}'", kMagic, kVersion));
            sawMagic = true;
            continue;
        }
        // Blank lines and comments were skipped above and may still follow 'end'.
        if (ended) return fail("nothing may follow 'end'");
        // Header lines may come in any order. One left out keeps the default of its field, a
        // repeated single value replaces the earlier one, and settings pile up in file order.
        if (!begun) {
            if (tag == "screen") {
                const auto x = w.size() == 2 ? ParseInt<int>(w[0]) : std::nullopt;
                const auto y = w.size() == 2 ? ParseInt<int>(w[1]) : std::nullopt;
                if (!x || !y || *x < 1 || *y < 1) return fail("'screen' needs a width and a height in pixels");
                r.screenWidth = *x;
                r.screenHeight = *y;
            } else if (tag == "clock") {
                const auto t = w.size() == 1 ? ParseInt<std::int64_t>(w[0]) : std::nullopt;
                if (!t) return fail("'clock' needs seconds since 1970");
                r.clockStart = *t;
            } else if (tag == "tz") {
                if (w.size() != 1) return fail("'tz' needs a zone name or '-'");
                r.timeZone = w[0] == "-" ? "" : w[0];
            } else if (tag == "seed") {
                const auto seed = w.size() == 1 ? ParseInt<std::uint32_t>(w[0]) : std::nullopt;
                if (!seed) return fail("'seed' needs a whole number 0..4294967295");
                r.drawSeed = *seed;
            } else if (tag == "int") {
                const auto key = w.size() == 2 ? Unhex(w[0]) : std::nullopt;
                const auto v = w.size() == 2 ? ParseInt<int>(w[1]) : std::nullopt;
                if (!key || !v) return fail("'int' needs a hex key and a whole number");
                r.settings.emplace_back(*key, *v);
            } else if (tag == "str") {
                const auto key = w.size() == 2 ? Unhex(w[0]) : std::nullopt;
                const auto v = w.size() == 2 ? Unhex(w[1]) : std::nullopt;
                if (!key || !v) return fail("'str' needs a hex key and a hex text");
                r.settings.emplace_back(*key, *v);
            } else if (tag == "begin") {
                begun = true;
            } else {
                return fail(fmt::format("unknown header line '{}'", tag));
            }
            continue;
        }
        if (tag == "@") {
            const auto frame = !w.empty() ? ParseInt<std::int64_t>(w[0]) : std::nullopt;
            if (!frame || *frame < 1) return fail("'@' needs a frame number (1 or more)");
            if (*frame > kMaxFrame)
                return fail(fmt::format("frame {} is past the last frame a recording may have ({})", *frame, kMaxFrame));
            // Numbers have to rise strictly, so a repeated frame is refused while a gap is fine.
            // EndFrame relies on this when it takes the last element for the latest frame.
            if (!r.frames.empty() && *frame <= r.frames.back().frame) return fail("frames must come in order");
            RecordedFrame f;
            f.frame = *frame;
            // A missing 'dt' leaves the field unset, which is different from 0: the recorder
            // leaves it out while the frame time stays the same.
            if (w.size() == 3 && w[1] == "dt") {
                const auto dt = ParseFloat(w[2]);
                if (!dt || *dt < 0.0f) return fail("'dt' needs a frame time in seconds");
                f.dt = *dt;
            } else if (w.size() != 1) {
                return fail("'@' takes a frame number and an optional 'dt X'");
            }
            r.frames.push_back(std::move(f));
            continue;
        }
        if (tag == "end") {
            const auto frame = w.size() == 1 ? ParseInt<std::int64_t>(w[0]) : std::nullopt;
            // The end may be later than the last stored frame, since quiet frames leave no lines,
            // but never earlier. 'end 0' passes only when no frame was stored.
            if (!frame || *frame < 0 || (!r.frames.empty() && *frame < r.frames.back().frame))
                return fail("'end' needs the last frame number");
            if (*frame > kMaxFrame)
                return fail(fmt::format("frame {} is past the last frame a recording may have ({})", *frame, kMaxFrame));
            r.lastFrame = *frame;
            ended = true;
            continue;
        }
        // Guards the back() below, which needs at least one frame.
        if (r.frames.empty()) return fail(fmt::format("'{}' before the first '@' line", tag));
        RecordedFrame& f = r.frames.back();
        if (tag == "focus") {
            if (w.size() != 1 || (w[0] != "0" && w[0] != "1")) return fail("'focus' needs 0 or 1");
            f.focus = w[0] == "1";
        } else if (tag == "clock") {
            // At least one character has to follow the sign, and a plus is cut off because
            // ParseInt does not take it: "+3600" is parsed as "3600".
            const auto s = w.size() == 1 && w[0].size() > 1 && (w[0][0] == '+' || w[0][0] == '-')
                               ? ParseInt<std::int64_t>(w[0][0] == '+' ? w[0].substr(1) : w[0])
                               : std::nullopt;
            if (!s) return fail("'clock' in a frame needs a signed number of seconds, e.g. +3600");
            // The jump is tested alone before it is added, so the sum is only formed from two
            // values within the limit. Several 'clock' lines in one frame add up, and their
            // running total has to stay within the limit too.
            if (*s > kMaxClockJump || *s < -kMaxClockJump || std::abs(f.clockJump + *s) > kMaxClockJump)
                return fail(fmt::format("a clock jump is at most {} seconds either way", kMaxClockJump));
            f.clockJump += *s;
        } else if (tag == "set-int") {
            const auto key = w.size() == 2 ? Unhex(w[0]) : std::nullopt;
            const auto v = w.size() == 2 ? ParseInt<int>(w[1]) : std::nullopt;
            if (!key || !v) return fail("'set-int' needs a hex key and a whole number");
            f.settings.emplace_back(*key, *v);
        } else if (tag == "set-str") {
            const auto key = w.size() == 2 ? Unhex(w[0]) : std::nullopt;
            const auto v = w.size() == 2 ? Unhex(w[1]) : std::nullopt;
            if (!key || !v) return fail("'set-str' needs a hex key and a hex text");
            f.settings.emplace_back(*key, *v);
        } else if (tag == "del") {
            const auto key = w.size() == 1 ? Unhex(w[0]) : std::nullopt;
            if (!key) return fail("'del' needs a hex key");
            f.deletedKeys.push_back(*key);
        } else if (tag == "timescale") {
            const auto v = w.size() == 1 ? ParseFloat(w[0]) : std::nullopt;
            if (!v) return fail("'timescale' needs a number");
            f.timeScale = *v;
        } else if (tag == "size") {
            const auto x = w.size() == 2 ? ParseInt<int>(w[0]) : std::nullopt;
            const auto y = w.size() == 2 ? ParseInt<int>(w[1]) : std::nullopt;
            if (!x || !y || *x < 1 || *y < 1) return fail("'size' needs a width and a height in pixels");
            f.screen = glm::ivec2(*x, *y);
        } else if (tag == "scene") {
            const auto name = w.size() == 1 ? Unhex(w[0]) : std::nullopt;
            // A dash decodes to an empty name, which is refused here though it is fine for a
            // setting's text.
            if (!name || name->empty()) return fail("'scene' needs a hex scene name");
            f.scene = *name;
        } else if (const auto e = ParseEvent(tag, w)) {
            f.events.push_back(*e);
        } else {
            return fail(fmt::format("'{}' is not an event this format knows, or its values are wrong", line));
        }
    }
    // Also the case for a file of only blank lines and comments.
    if (!sawMagic) {
        error = "the file is empty";
        return std::nullopt;
    }
    // Only 'begin' is required. A missing 'end' is accepted, so the recording of a run that
    // stopped without Finish can still be read.
    if (!begun) return fail("no 'begin' line");
    return r;
}

}  // namespace app
