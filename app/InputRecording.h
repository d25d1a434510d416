#pragma once
// A recorded run: what the game needs to play the same frames again. Text, one item a line, so that a
// player's bug report is a small file a person can read:
//
//   schoolday-input 1                 first line: the format and its version
//   screen 1920 1080                  the screen size in pixels (pointer positions are in its pixels)
//   clock 1767254400                  the device clock at the start, seconds since 1970 (UTC)
//   tz Europe/Paris                   the TZ the run had ("-": the machine's own zone)
//   seed 12345                        the seed of the game's own random draws (the passers-by's lines)
//   int 4c6576656c 3                  a setting at the start: key (hex of its bytes) and integer value
//   str 506c617965724e616d65 416461   a setting at the start: key and text, both as hex of their bytes
//   begin                             the frames follow
//   @ 1 dt 0x1.111112p-6              frame 1; "dt X": this frame and the ones after it last X seconds
//   kd escape / ku escape             key down / up, by key name ("a", "7", "up", "escape", "return")
//   mm X Y / md X Y B / mu X Y B      mouse move / button down / up (pixels, button 0 left)
//   tb ID X Y / tm ID X Y / te ID X Y touch began / moved / ended
//   pa AXIS V / pd B / pu B           gamepad axis (engine::GamepadAxis as a number) / button down / up
//   tx 416461                         typed text, hex of its UTF-8 bytes
//   focus 0 / focus 1                 the window lost / got the focus before this frame
//   clock +3600                       the device clock jumped this many seconds before this frame
//   set-int KEY V / set-str KEY TEXT  a setting written between frames, by the program driving the run
//   del KEY                           a setting deleted between frames (KEY and TEXT as hex, as above)
//   timescale X                       the time scale set between frames
//   scene 4372617a79                  a scene loaded between frames, by name (hex)
//   size 1600 900                     the screen took this size (pixels) before this frame
//   end 1200                          the last frame of the run
//
// Frames with nothing to say have no line; all numbers with a fraction are C99 hex floats ("%a"), so
// they read back to the same bits. Lines starting with '#' are comments. A file cut short (no "end")
// replays up to its last frame.
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "engine/input/InputEvent.h"

namespace app {

struct RecordedFrame {
    std::int64_t frame = 0;
    std::optional<float> dt;  // set when the frame time changes here
    std::optional<bool> focus;
    std::int64_t clockJump = 0;  // seconds
    // What the program driving the run (the automatic playthrough's shortcuts) changed between frames, in
    // the order a replay applies it: settings, time scale, scene.
    std::vector<std::pair<std::string, std::variant<int, std::string>>> settings;
    std::vector<std::string> deletedKeys;
    std::optional<float> timeScale;
    std::optional<std::string> scene;
    std::optional<glm::ivec2> screen;
    std::vector<engine::InputEvent> events;
    bool Empty() const {
        return !dt && !focus && clockJump == 0 && settings.empty() && deletedKeys.empty() && !timeScale && !scene &&
               !screen && events.empty();
    }
};

struct InputRecording {
    using Setting = std::pair<std::string, std::variant<int, std::string>>;
    // A recording past these is refused as damaged: a frame number of 10^18 would replay for ever.
    static constexpr std::int64_t kMaxFrame = 20'000'000;                        // three days at 60 frames a second
    static constexpr std::int64_t kMaxClockJump = 100LL * 366 * 24 * 3600;      // a century

    int screenWidth = 1920, screenHeight = 1080;
    std::int64_t clockStart = 0;
    std::string timeZone;  // empty: the machine's own
    std::uint32_t drawSeed = 1;
    std::vector<Setting> settings;
    std::vector<RecordedFrame> frames;  // in frame order
    std::int64_t lastFrame = 0;         // 0: no "end" line (the run was cut short)

    // Everything up to "begin".
    static void WriteHeader(std::ostream& out, const InputRecording& header);
    // One frame's lines (nothing when it is empty).
    static void WriteFrame(std::ostream& out, const RecordedFrame& frame);
    static void WriteEnd(std::ostream& out, std::int64_t lastFrame);

    // Reads a whole recording; on a problem returns none and sets `error` to "line N: what".
    static std::optional<InputRecording> Read(std::istream& in, std::string& error);

    // The frame the run ends on: "end", else the last frame with something in it.
    std::int64_t EndFrame() const;
};

}  // namespace app
