// Input recordings: the file format read back to the same frames, the state hash that both modes print,
// and the program itself: a recorded monkey run replays to the same hashes, twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/InputRecorder.h"
#include "app/InputRecording.h"
#include "app/InputReplayer.h"
#include "app/ReplayClock.h"
#include "app/RunRecording.h"
#include "app/StateHash.h"
#include "engine/SettingsStore.h"
#include "front_end/DailyRewardManage.h"
#include "engine/input/Input.h"
#include "npc/AIDialogManager.h"
#include "support/TestWorld.h"

// Exercises input recordings at three levels: the text format in memory, the recorder and replayer
// inside a test world, and the built program run as a child process. The middle tests write a
// temporary file, parse it and feed it to a replayer in a second world, then compare state hashes
// frame by frame. The current settings store, the input queue, the time scale and the dialog draw
// seed are shared by the whole process, so what a test sets there, and when, matters. The program
// tests share nothing but their scratch folder. This variable is the process environment, which
// the child inherits in filtered form.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using app::InputRecording;
using app::RecordedFrame;
using engine::InputEvent;

// Header, frames, end is the order the reader expects. A lastFrame of 0 writes no end line, which
// gives the same text as a recording that was cut short.
std::string Write(const InputRecording& r) {
    std::ostringstream out;
    InputRecording::WriteHeader(out, r);
    for (const RecordedFrame& f : r.frames) InputRecording::WriteFrame(out, f);
    if (r.lastFrame > 0) InputRecording::WriteEnd(out, r.lastFrame);
    return out.str();
}

std::optional<InputRecording> Read(const std::string& text, std::string& error) {
    std::istringstream in(text);
    return InputRecording::Read(in, error);
}

// Floats are compared with == on purpose: a replay has to feed the game the very values that were
// recorded, so a value that is merely close counts as a loss.
bool SameEvent(const InputEvent& a, const InputEvent& b) {
    return a.type == b.type && a.key == b.key && a.button == b.button && a.touchId == b.touchId &&
           a.position == b.position && a.axis == b.axis && a.padButton == b.padButton && a.value == b.value &&
           a.text == b.text;
}

TEST(InputRecording, EveryKindOfEventAndSettingReadsBackToTheSameBits) {
    InputRecording r;
    r.screenWidth = 1280;
    r.screenHeight = 720;
    r.clockStart = 1767254400;
    r.timeZone = "Europe/Paris";
    // Larger than a signed 32-bit integer can hold (2147483647), so a seed that passed through int
    // on the way out or in would not come back.
    r.drawSeed = 4000000000u;
    // Blanks, quotes, a newline, non-ASCII letters and an empty value would all break a format of
    // lines split at spaces if they were written raw.
    r.settings = {{"Level", 3}, {"PlayerName", std::string("Zoë 'x' \"y\"\n")}, {"Empty", std::string()},
                  {"key with space", -7}};
    RecordedFrame one;
    one.frame = 1;
    // One sixtieth has no exact binary form, so a dt written with too few digits would read back
    // as a different float.
    one.dt = 1.0f / 60.0f;
    // The values mix tiny, huge, negative and fractional numbers, and the texts include a tab, a
    // percent sign and nothing at all, so rounding, escaping or dropped empty fields show up here.
    one.events = {InputEvent::KeyDown(engine::Key::Escape), InputEvent::KeyUp(engine::Key::KeypadEnter),
                  InputEvent::MouseMove({0.1f, 1e-7f}), InputEvent::MouseDown({960.5f, 540.25f}, 0),
                  InputEvent::MouseUp({-3.0f, 1e9f}, 2), InputEvent::TouchBegan(4, {1, 2}),
                  InputEvent::TouchMoved(4, {3, 4}), InputEvent::TouchEnded(4, {5, 6}),
                  InputEvent::PadAxis(engine::GamepadAxis::LeftY, -0.3333333f),
                  InputEvent::PadDown(engine::GamepadButton::B), InputEvent::PadUp(engine::GamepadButton::DPadLeft),
                  InputEvent::TextTyped("名前 \t%s"), InputEvent::TextTyped("")};
    RecordedFrame seven;
    seven.frame = 7;
    seven.dt = 0.0123f;
    seven.focus = false;
    // A jump may go backwards as well as forwards; frame 9 has the positive one.
    seven.clockJump = -3600;
    RecordedFrame nine;
    // No dt is set on this frame, so the comparison below also covers a frame that states none.
    nine.frame = 9;
    nine.focus = true;
    nine.clockJump = 86400;
    nine.settings = {{"SavedQuest", 4}, {"PlayerName", std::string("A d\x01")}};
    nine.deletedKeys = {"Days", "odd key"};
    // Zero is a real value here and has to survive as one, while the two earlier frames leave the
    // time scale untouched.
    nine.timeScale = 0.0f;
    nine.scene = "CrazyLevelScene";
    nine.screen = glm::ivec2(1600, 900);
    r.frames = {one, seven, nine};
    // Past the last frame that has an entry: frames 10 to 12 had nothing to record, and only the
    // end line tells a replay to run on through them.
    r.lastFrame = 12;

    std::string error;
    const auto back = Read(Write(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->screenWidth, 1280);
    EXPECT_EQ(back->screenHeight, 720);
    EXPECT_EQ(back->clockStart, 1767254400);
    EXPECT_EQ(back->timeZone, "Europe/Paris");
    EXPECT_EQ(back->drawSeed, 4000000000u);
    EXPECT_EQ(back->settings, r.settings);
    ASSERT_EQ(back->frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const RecordedFrame &a = r.frames[i], &b = back->frames[i];
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.dt, b.dt);
        EXPECT_EQ(a.focus, b.focus);
        EXPECT_EQ(a.clockJump, b.clockJump);
        EXPECT_EQ(a.settings, b.settings);
        EXPECT_EQ(a.deletedKeys, b.deletedKeys);
        EXPECT_EQ(a.timeScale, b.timeScale);
        EXPECT_EQ(a.scene, b.scene);
        EXPECT_EQ(a.screen, b.screen);
        // Stops the test on a mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(a.events.size(), b.events.size());
        for (std::size_t e = 0; e < a.events.size(); ++e) EXPECT_TRUE(SameEvent(a.events[e], b.events[e])) << e;
    }
    EXPECT_EQ(back->EndFrame(), 12);
}

TEST(InputRecording, ADamagedFileNamesTheLineAndWhatIsWrong) {
    const std::string head = "schoolday-input 1\nscreen 1920 1080\nclock 0\ntz -\nbegin\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the file is empty"},
        {"# only a comment\n", "the file is empty"},
        {"schoolday-input 2\nbegin\n", "line 1: not an input recording"},
        {"PK\x03\x04 zip\n", "line 1: not an input recording"},
        {"schoolday-input 1\nscreen 0 10\nbegin\n", "line 2: 'screen' needs"},
        {"schoolday-input 1\nint 4c6576656c three\nbegin\n", "line 2: 'int' needs"},
        {"schoolday-input 1\nstr 4c6 41\nbegin\n", "line 2: 'str' needs"},
        {"schoolday-input 1\nscreen 10 10\n", "line 2: no 'begin' line"},
        {"schoolday-input 1\nseed -1\nbegin\n", "line 2: 'seed' needs"},
        {head + "kd a\n", "line 6: 'kd' before the first '@' line"},
        {head + "@ 5\n@ 5\n", "line 7: frames must come in order"},
        {head + "@ 0\n", "line 6: '@' needs a frame number"},
        {head + "@ 1 dt -0x1p-6\n", "line 6: 'dt' needs"},
        {head + "@ 1\nkd notakey\n", "line 7: 'kd notakey' is not an event"},
        {head + "@ 1\nmd 1 2\n", "line 7: 'md 1 2' is not an event"},
        {head + "@ 1\nmm nan 3\n", "line 7: 'mm nan 3' is not an event"},
        {head + "@ 1\npa 99 0.5\n", "line 7: 'pa 99 0.5' is not an event"},
        {head + "@ 1\ntx 4\n", "line 7: 'tx 4' is not an event"},
        {head + "@ 1\nfocus 2\n", "line 7: 'focus' needs 0 or 1"},
        {head + "@ 1\nclock 3600\n", "line 7: 'clock' in a frame needs a signed"},
        {head + "@ 9\nend 3\n", "line 7: 'end' needs the last frame number"},
        {head + "@ 1\nset-int 41 x\n", "line 7: 'set-int' needs"},
        {head + "@ 1\nscene -\n", "line 7: 'scene' needs"},
        {head + "@ 1\ntimescale fast\n", "line 7: 'timescale' needs"},
        {head + "end 3\n@ 4\n", "line 7: nothing may follow 'end'"},
        // Numbers that would replay for ever or overflow.
        {head + "@ 9000000000000000000\n",
         "line 6: frame 9000000000000000000 is past the last frame a recording may have (20000000)"},
        {head + "@ 1\nend 99999999999\n", "line 7: frame 99999999999 is past the last frame"},
        {head + "@ 1\nclock +9223372036854775807\n", "line 7: a clock jump is at most"},
        {head + "@ 1\nclock +3000000000\nclock +3000000000\n", "line 8: a clock jump is at most"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(Read(text, error)) << text;
        // Only part of the message is compared, so its wording after that part can change without
        // touching the table.
        EXPECT_NE(error.find(expected), std::string::npos) << "file:\n" << text << "\nerror: " << error;
    }
    // Cut short: no "end", replays to its last frame.
    std::string error;
    // Frame 8 is the last one with an entry, so EndFrame falls back to it while lastFrame stays 0
    // to show that no end line was read.
    const auto cut = Read(head + "@ 3\nkd a\n@ 8\nku a\n", error);
    ASSERT_TRUE(cut) << error;
    EXPECT_EQ(cut->lastFrame, 0);
    EXPECT_EQ(cut->EndFrame(), 8);
}

TEST(InputRecorder, WritesTheEventsOfEachFrameAsTheFrameTakesThemIn) {
    // The process id keeps test processes that run at the same time from writing to each other's
    // file.
    const fs::path file = fs::temp_directory_path() / fmt::format("schoolday-recorder-{}.txt", ::getpid());
    {
        // The inner scope destroys the recorder and then the world before the file is read back.
        testing_support::TestWorld world;
        InputRecording header;
        header.settings = app::InputRecorder::SettingsOf(engine::SettingsStore::Current());
        std::string error;
        auto recorder = app::InputRecorder::Start(file, header, error);
        ASSERT_TRUE(recorder) << error;
        // Frame 1 gets an entry for its frame time; frame 2 has nothing new and gets none.
        world.Step(2);
        engine::Input::Queue(InputEvent::KeyDown(engine::Key::Space));
        // Focus and clock changes reported between frames belong to the next frame, so these two
        // land in frame 3 together with the key press queued above.
        recorder->Focus(false);
        recorder->ClockJump(60);
        world.Step();  // frame 3
        engine::Input::Queue(InputEvent::KeyUp(engine::Key::Space));
        engine::Input::Queue(InputEvent::TextTyped("Ada"));
        world.Step(2);  // frame 4 and a quiet frame 5
        // Fixes the last frame at 5. The key queued and the frames stepped after this must leave
        // no trace in the file.
        recorder->Finish();
        world.Step();  // no longer heard
        engine::Input::Queue(InputEvent::KeyDown(engine::Key::A));
        world.Step();
    }
    std::ifstream in(file);
    std::string error;
    const auto r = InputRecording::Read(in, error);
    fs::remove(file);
    ASSERT_TRUE(r) << error;
    // Of the five frames heard, only 1, 3 and 4 had something to say; 2 and 5 are quiet.
    ASSERT_EQ(r->frames.size(), 3u);
    EXPECT_EQ(r->frames[0].frame, 1);  // the first frame states its frame time
    EXPECT_TRUE(r->frames[0].dt);
    EXPECT_TRUE(r->frames[0].events.empty());
    EXPECT_EQ(r->frames[1].frame, 3);
    EXPECT_EQ(r->frames[1].focus, std::optional<bool>(false));
    EXPECT_EQ(r->frames[1].clockJump, 60);
    ASSERT_EQ(r->frames[1].events.size(), 1u);
    EXPECT_EQ(r->frames[1].events[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(r->frames[2].frame, 4);
    ASSERT_EQ(r->frames[2].events.size(), 2u);
    EXPECT_EQ(r->frames[2].events[1].text, "Ada");
    // The quiet frame 5 has no entry, so its number can only come from the end line.
    EXPECT_EQ(r->lastFrame, 5);
}

TEST(StateHash, FollowsTheObjectsTheSettingsAndTheTimeButNotFloatNoise) {
    testing_support::TestWorld world;
    engine::GameObject& a = world.Create("A");
    world.Create("B", &a);
    engine::SettingsStore& store = engine::SettingsStore::Current();
    world.Step();
    const std::uint64_t start = app::HashGameState(world.engine(), store);
    // Hashing twice with no change in between must give the same number, otherwise the
    // inequalities further down would prove nothing.
    EXPECT_EQ(app::HashGameState(world.engine(), store), start);

    a.transform().SetLocalPosition({1e-5f, 0, 0});  // far below the grid
    EXPECT_EQ(app::HashGameState(world.engine(), store), start);

    // The changes pile up: each is applied on top of the ones before it, in this order, and none
    // is undone.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"moved", [&] { a.transform().SetLocalPosition({0.01f, 0, 0}); }},
        {"renamed", [&] { a.transform().GetChild(0).gameObject().name = "C"; }},
        {"switched off", [&] { a.SetActive(false); }},
        {"an integer setting", [&] { store.SetInt("TotalScore", 500); }},
        {"a text setting", [&] { store.SetString("PlayerName", "Ada"); }},
        {"a frame later", [&] { world.Step(); }},
    };
    // Every new hash is compared with all earlier ones, not just the previous one, so a change
    // that cancels another out in the hash is caught too. Six changes make 1+2+3+4+5+6 = 21
    // comparisons.
    std::vector<std::uint64_t> seen{start};
    for (const auto& [what, change] : changes) {
        change();
        const std::uint64_t now = app::HashGameState(world.engine(), store);
        for (const std::uint64_t before : seen) EXPECT_NE(now, before) << what;
        seen.push_back(now);
    }
    // The frame number is plain decimal, while the hash is padded with zeros to 16 hex digits.
    EXPECT_EQ(app::HashLine(60, 0xabcull), "hash 60 0000000000000abc");
}

TEST(AIDialogManager, ManagersMadeWithTheSameDrawSeedDrawTheSameLines) {
    // Each call builds a new world and a new manager, so the draws start afresh and depend on the
    // seed that is set before the call.
    auto draws = [] {
        testing_support::TestWorld world;
        AIDialogManager& manager = world.CreateWith<AIDialogManager>("LevelManager");
        std::vector<int> out;
        for (int i = 0; i < 20; ++i) out.push_back(manager.draw(0, 1000));
        return out;
    };
    AIDialogManager::drawSeed = 77;
    const std::vector<int> first = draws();
    EXPECT_EQ(draws(), first);
    AIDialogManager::drawSeed = 78;
    EXPECT_NE(draws(), first);
    // The seed is static and would outlive this test; clearing it keeps later tests in the same
    // process from drawing with 78. The EXPECT checks above do not return early, so this line is
    // reached even when they fail.
    AIDialogManager::drawSeed.reset();
}

// A run driven from code between frames (as the automatic playthrough unlocks levels and pauses), with
// input in between: recorded in one world, replayed in a fresh one to the same state and hashes.
TEST(RunRecording, ARunDrivenBetweenFramesReplaysToTheSameStateInAFreshWorld) {
    const fs::path file = fs::temp_directory_path() / fmt::format("schoolday-run-{}.txt", ::getpid());
    // Both worlds have to start with the same objects, because names and positions go into the
    // hash.
    auto scene = [](testing_support::TestWorld& world) {
        engine::GameObject& a = world.Create("A");
        world.Create("B", &a);
    };
    std::vector<std::uint64_t> recorded;
    int spaceFrames = 0;
    {
        testing_support::TestWorld world;
        scene(world);
        std::string error;
        // The last two arguments are the clock's start, 100, and the draw seed, 5. Both travel in
        // the file and are handed to Follow for the replay.
        auto run = app::RunRecording::Record(file, engine::SettingsStore::Current(), 1920, 1080, error, 100, 5);
        ASSERT_TRUE(run) << error;
        run->Attach(world.engine());
        // Stands in for game code that reacts to input: after a frame that sees Space it moves A
        // one unit further, then takes the hash. The replay does the same at the end of its
        // frames, in the same order.
        auto step = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                world.Step();
                if (engine::Input::GetKey(engine::Key::Space)) {
                    ++spaceFrames;
                    world.Find("/A")->transform().SetLocalPosition({static_cast<float>(spaceFrames), 0, 0});
                }
                recorded.push_back(app::HashGameState(world.engine(), engine::SettingsStore::Current()));
            }
        };
        // Frames 1 to 3. The later calls cover 4 to 8 and 9 to 12, so what is changed between
        // calls has to be replayed before frame 4 and before frame 9.
        step(3);
        // These settings are changed directly, without any input event, so the recording has to
        // notice them itself for the replay to end up with the same store.
        engine::SettingsStore::Current().SetInt("SavedQuest", 4);
        engine::SettingsStore::Current().SetString("PlayerName", "Ada");
        engine::Input::Queue(InputEvent::KeyDown(engine::Key::Space));
        step(5);
        engine::Time::timeScale = 0.0f;
        // Deleting is not the same as setting an empty text: the key must be gone after the
        // replay, which HasKey checks at the end.
        engine::SettingsStore::Current().DeleteKey("PlayerName");
        engine::Input::Queue(InputEvent::KeyUp(engine::Key::Space));
        run->JumpClock(3600);
        step(4);
        run->Finish();
    }
    std::ifstream in(file);
    std::string error;
    auto recording = InputRecording::Read(in, error);
    fs::remove(file);
    ASSERT_TRUE(recording) << error;
    // 3 + 5 + 4 frames were stepped.
    EXPECT_EQ(recording->EndFrame(), 12);
    EXPECT_EQ(recording->drawSeed, 5u);

    // The recording is moved away here; from now on it is reached through replayer.recording().
    app::InputReplayer replayer(std::move(*recording));
    testing_support::TestWorld world;
    // Has to happen before the first frame, since the hashes read the current store and must start
    // from the recorded settings instead of those of the new world.
    engine::SettingsStore::SetCurrent(replayer.MakeStore());
    scene(world);
    auto run = app::RunRecording::Follow(replayer.recording().clockStart, replayer.recording().drawSeed, false);
    std::vector<std::uint64_t> replayed;
    int replayedSpace = 0;
    // Takes the place of the code that followed each world.Step() while recording, because here
    // the replayer steps the frames and leaves no gap for the test to act in.
    world.engine().onFrameEnd = [&] {
        if (engine::Input::GetKey(engine::Key::Space)) {
            ++replayedSpace;
            world.Find("/A")->transform().SetLocalPosition({static_cast<float>(replayedSpace), 0, 0});
        }
        replayed.push_back(app::HashGameState(world.engine(), engine::SettingsStore::Current()));
    };
    replayer.Run(world.engine(), run->clock(), {});
    // The callback refers to local variables that are destroyed before the world is, so it is
    // taken off once the run is over.
    world.engine().onFrameEnd = nullptr;
    EXPECT_EQ(replayedSpace, spaceFrames);
    EXPECT_EQ(engine::SettingsStore::Current().GetInt("SavedQuest"), 4);
    EXPECT_FALSE(engine::SettingsStore::Current().HasKey("PlayerName"));
    EXPECT_EQ(engine::Time::timeScale, 0.0f);
    EXPECT_EQ(run->clock().jumped(), 3600);
    // Compares all 12 hashes in order, so a run that drifts and then returns to the right state
    // still fails.
    EXPECT_EQ(replayed, recorded);
}

TEST(RunRecording, AClockThatFollowsTheWallCatchesUpThroughAJumpThatTheReplayMakesToo) {
    const fs::path file = fs::temp_directory_path() / fmt::format("schoolday-wall-{}.txt", ::getpid());
    constexpr std::int64_t kBehind = 86400;  // a night the machine slept through
    std::int64_t wallGap = 0;
    {
        testing_support::TestWorld world;
        std::string error;
        // The clock starts a full day behind the real one, and following the wall clock is
        // switched on before the first frame, so the gap has to be made up while frames are being
        // recorded.
        auto run = app::RunRecording::Record(file, engine::SettingsStore::Current(), 1920, 1080, error,
                                             app::ReplayClock::WallSeconds() - kBehind, 5);
        ASSERT_TRUE(run) << error;
        run->FollowWallClock();
        run->Attach(world.engine());
        world.Step(3);
        // Measured before Finish, while the run's clock is still in force. The cast drops
        // fractions of a second.
        wallGap = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() -
                                                                   DeviceClock::Now()).count();
        run->Finish();
    }
    // A few seconds of slack cover the rounding to whole seconds and the time the test itself
    // takes.
    EXPECT_LE(std::abs(wallGap), 3);
    std::ifstream in(file);
    std::string error;
    auto recording = InputRecording::Read(in, error);
    fs::remove(file);
    ASSERT_TRUE(recording) << error;
    // The jumps of all frames are added up, so it does not matter whether the clock caught up in
    // one frame or in several.
    std::int64_t jumped = 0;
    for (const RecordedFrame& f : recording->frames) jumped += f.clockJump;
    EXPECT_NEAR(static_cast<double>(jumped), static_cast<double>(kBehind), 3.0);

    app::InputReplayer replayer(std::move(*recording));
    testing_support::TestWorld world;
    engine::SettingsStore::SetCurrent(replayer.MakeStore());
    auto run = app::RunRecording::Follow(replayer.recording().clockStart, replayer.recording().drawSeed, false);
    replayer.Run(world.engine(), run->clock(), {});
    // Exact this time: the replay takes its jumps from the file, so the real time that passes
    // during it must not add to them.
    EXPECT_EQ(run->clock().jumped(), jumped);
}

// ---- the program ----

struct Program {
    // Stays -1 when the program could not be started, and is also -1 when a signal ended it, so a
    // crash cannot pass for an exit code.
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ReplayProcess : ::testing::Test {
    fs::path root;
    ReplayProcess() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and that
        // same string then holds the real path.
        std::string pattern = (fs::temp_directory_path() / "schoolday-replay-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~ReplayProcess() override {
        // Errors while cleaning up are swallowed, because a destructor must not throw.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Runs schoolday with an argument vector (no shell), its own XDG data and state folders and no display.
    Program Run(const std::vector<std::string>& args) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // The display variables are dropped for good. The two XDG folders are dropped because
            // new values are added below, and a second entry of the same name would leave it open
            // which one counts. TZ goes too, so the program does not inherit the time zone of the
            // shell that runs the tests.
            if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
                entry.starts_with("XDG_DATA_HOME=") || entry.starts_with("XDG_STATE_HOME=") || entry.starts_with("TZ="))
                continue;
            env.push_back(entry);
        }
        env.push_back("XDG_DATA_HOME=" + (root / "xdg").string());
        env.push_back("XDG_STATE_HOME=" + (root / "state").string());  // the run's log and any crash report
        std::vector<std::string> argv{SCHOOLDAY_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        // The result points into the strings and does not copy them, so argv and env must stay
        // alive and unchanged until posix_spawn returns. The closing null marks the end of the
        // list.
        auto pointers = [](std::vector<std::string>& words) {
            std::vector<char*> p;
            for (auto& w : words) p.push_back(w.data());
            p.push_back(nullptr);
            return p;
        };
        std::vector<char*> argvp = pointers(argv), envp = pointers(env);
        // Files rather than pipes: a child that prints a lot cannot block on a full pipe while the
        // parent waits for it to exit. Each Run truncates them, so a second run in the same test
        // does not see the first one's output.
        const fs::path out = root / "stdout", err = root / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        Program p;
        // posix_spawn returns an error number and does not set errno. There is no child to wait
        // for in this case.
        if (spawned != 0) {
            ADD_FAILURE() << "could not start " << SCHOOLDAY_BINARY;
            return p;
        }
        int status = 0;
        // A signal can interrupt the wait before the child ends; only then is it tried again.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        p.out = ReadFile(out);
        p.err = ReadFile(err);
        return p;
    }
};

// Keeps the hash lines and the final line in the order printed and drops the rest, so that other
// messages may differ between a recording and its replay.
std::vector<std::string> HashLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("hash ") || line.starts_with("final ")) lines.push_back(line);
    return lines;
}

TEST_F(ReplayProcess, ShortMonkeyRunsOfTwoSeedsKeepEveryPromise) {
    for (const char* seed : {"1", "2"}) {
        const Program p = Run({"--headless", "--monkey", seed, "--events", "2000"});
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_NE(p.out.find(fmt::format("monkey seed {} events 2000 frames ", seed)), std::string::npos) << p.out;
        EXPECT_NE(p.out.find(": ok"), std::string::npos) << p.out;
    }
}

TEST_F(ReplayProcess, ARecordedMonkeyRunReplaysToTheSameHashesTwice) {
    const fs::path file = root / "run.txt";
    const Program recorded = Run({"--headless", "--monkey", "9", "--events", "600", "--record", file.string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::vector<std::string> hashes = HashLines(recorded.out);
    // Also makes the accesses to the second, middle and last line below valid.
    ASSERT_GT(hashes.size(), 20u) << recorded.out;
    EXPECT_TRUE(hashes.back().starts_with("final ")) << hashes.back();
    // The run moved on: the hashes are not all one.
    EXPECT_NE(hashes[1].substr(hashes[1].rfind(' ')), hashes[hashes.size() / 2].substr(hashes[1].rfind(' ')));

    // Each replay is a new process reading the same file, so the second round shows that the first
    // one did not alter it or leave something behind that changes the outcome.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Program replayed = Run({"--replay", file.string()});
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        const std::vector<std::string> again = HashLines(replayed.out);
        // A replay that stops early or runs on too long fails here, before the lines are compared
        // one by one.
        ASSERT_EQ(again.size(), hashes.size());
        for (std::size_t i = 0; i < hashes.size(); ++i) ASSERT_EQ(again[i], hashes[i]) << "line " << i;
    }
}

// Level three's playthrough takes three selfies. A replay keeps the recording's settings in memory; its
// pictures go into --data-dir, or into a scratch folder, and never into the player's own gallery.
TEST_F(ReplayProcess, AReplaysSelfiesNeverLandInThePlayersGallery) {
    const fs::path file = root / "level3.txt";
    const Program recorded = Run({"--headless", "--autoplay", "3", "--record", file.string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // Run points XDG_DATA_HOME at this folder, so it is the gallery the program would use for a
    // real player.
    const fs::path playersGallery = root / "xdg" / "schoolday" / "gallery";
    // A folder that does not exist yields the end iterator and counts as 0, so no gallery and an
    // empty gallery look the same.
    const auto pictures = [](const fs::path& dir) {
        std::error_code ec;
        return std::distance(fs::directory_iterator(dir, ec), fs::directory_iterator());
    };
    EXPECT_EQ(Run({"--replay", file.string()}).status, 0);
    EXPECT_EQ(pictures(playersGallery), 0);
    EXPECT_EQ(Run({"--replay", file.string(), "--data-dir", (root / "D").string()}).status, 0);
    // The three pictures do get taken during a replay, so the zeros above and below mean they went
    // elsewhere, not that none were made.
    EXPECT_EQ(pictures(root / "D" / "gallery"), 3);
    EXPECT_EQ(pictures(playersGallery), 0);
}

TEST_F(ReplayProcess, ARecordingThatCannotBeReadIsRefusedWithItsLine) {
    const fs::path file = root / "bad.txt";
    std::ofstream(file) << "schoolday-input 1\nbegin\n@ 1\nkd nokey\n";
    const Program p = Run({"--replay", file.string()});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("bad.txt: line 4: 'kd nokey' is not an event"), std::string::npos) << p.err;
    // A file that is not there has no line to name, so the message differs, but the exit status is
    // the same 1.
    const Program missing = Run({"--replay", (root / "none.txt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read the recording"), std::string::npos) << missing.err;
}

}  // namespace
