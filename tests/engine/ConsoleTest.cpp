/*
 * Sends whole command lines to the text console, compares the answers, and in many cases checks
 * the engine object behind them too, so both the reply and its effect are pinned. The small
 * behaviours in consoletest give the commands something to find, read, write and call: Talker and
 * Dialog publish their fields and operations through describe, while Marker, Counter and
 * LoudTalker stay unregistered. Each fixture case gets its own world, registry and settings store,
 * and Do passes one line to the console built on them. Game time, the log, the current store and
 * the static fields are shared by the whole process, so what a case changes there has to be reset,
 * cleared or removed by hand.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/BoundCall.h"
#include "engine/Console.h"
#include "engine/EngineTypes.h"
#include "engine/SettingsStore.h"
#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "support/TestWorld.h"

using engine::Console;
using engine::GameObject;
using testing_support::TestWorld;

namespace consoletest {

// Counts the frames that reach it. It is not registered, so find can reach it only by the type
// name of the component an object carries.
class Counter : public engine::Behaviour {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

// Has no state, since only its presence on an object matters. It is left unregistered so that
// lookups by carried type name are exercised next to those through the registry.
class Marker : public engine::Behaviour {};

// A plain record rather than a component. Commands reach it through its place in Talker's list, as
// in dialogs.1.iterator or dialogs.1.Skip.
struct Dialog {
    int iterator = 0;
    int skipped = 0;
    // Both arguments leave a trace of their own: Skip(3, true) adds 3 to skipped and sets iterator
    // to -1. That shows which list element was called and that each word landed in the right
    // parameter.
    void Skip(int lines, bool close) {
        skipped += lines;
        if (close) iterator = -1;
    }
    // Publishes iterator but not skipped, so the effect of Skip on skipped is checked from C++ and
    // not with a get command.
    static void describe(engine::Fields& f) {
        f.field("iterator", &Dialog::iterator);
        f.op("Skip", &Dialog::Skip);
    }
};

class Talker : public engine::Behaviour {
public:
    int actionCount = 0;
    float speed = 1.5f;
    std::string greeting = "hi";
    glm::vec3 target{0.0f};
    // Starts out pointing at nothing, which get prints as "none". Once set from an object path, it
    // is printed as a path again.
    engine::Ref<engine::GameObject> partner;
    // Two elements make index 1 the last valid one, so dialogs.5 and dialogs.7 are answered as out
    // of range.
    std::vector<Dialog> dialogs{Dialog{}, Dialog{}};
    std::vector<int> scores{1, 2};

    // This counter, loaded, said and placed record what the operations did. None of them appears
    // in describe, so they are read from C++ directly and do not depend on the get command being
    // right.
    int pauses = 0;
    // Starts at -1, a level no call here passes, so a LoadLevel that never ran cannot be mistaken
    // for one that did.
    int loaded = -1;
    std::string said;
    void Pause() { ++pauses; }
    void LoadLevel(int level) { loaded = level; }
    void Say(const std::string& text) { said = text; }
    // Stands for an operation that goes wrong inside the game code. The exception's text has to
    // come back in the console's answer, and the exception must not leave Execute.
    void Fail() { throw std::runtime_error("no way"); }

    // Several arguments of every kind a step takes, an overloaded order, and an answer.
    std::string placed;
    // Writes every argument into one string, so a single comparison shows that each word was
    // converted and put in its order. The words /Other 1,2,3 4 1 0.5 give "Other 1 2 3 4 true
    // 0.5": the word 1 became a bool, which fmt prints as true. An empty reference is written as
    // "none" and is not followed.
    void Place(engine::Ref<engine::GameObject> item, glm::vec3 at, int anim, bool carry, float delay) {
        placed = (item ? item->name : "none") + fmt::format(" {} {} {} {} {} {}", at.x, at.y, at.z, anim, carry, delay);
    }
    void Go(int speed) { placed = fmt::format("go {}", speed); }
    void Go(int speed, const std::string& where) { placed = fmt::format("go {} to {}", speed, where); }
    // Returns a value, so the console answers with the sum where a void operation answers "ok". It
    // is const as well, so op has to accept const member functions.
    int Add(int a, int b) const { return a + b; }
    // Run-time state the component keeps to itself.
    int steps = 3;
    std::string temper = "calm";

    // The strings here are the names typed in commands, and they are matched as text. Renaming one
    // breaks the commands that use it even though the C++ still compiles.
    static void describe(engine::Fields& f) {
        f.field("actionCount", &Talker::actionCount);
        f.field("speed", &Talker::speed);
        f.field("greeting", &Talker::greeting);
        f.field("target", &Talker::target);
        f.field("partner", &Talker::partner);
        f.field("dialogs", &Talker::dialogs);
        f.field("scores", &Talker::scores);
        f.op("Pause", &Talker::Pause);
        f.op("LoadLevel", &Talker::LoadLevel);
        f.op("Say", &Talker::Say);
        f.op("Fail", &Talker::Fail);
        f.op("Place", &Talker::Place);
        // &Talker::Go names two functions, so the cast is needed to pick one. Without it the
        // compiler cannot deduce the argument of op.
        f.op("Go", static_cast<void (Talker::*)(int)>(&Talker::Go));
        // Publishing a second operation under the same name adds a form and does not replace the
        // first. The number of words in a call then chooses between them.
        f.op("Go", static_cast<void (Talker::*)(int, const std::string&)>(&Talker::Go));
        f.op("Add", &Talker::Add);
        // Can be read with get, but both set and SetJson refuse it, so a command or a scene file
        // cannot change the value.
        f.readOnly("steps", &Talker::steps);
        f.readOnly("temper", &Talker::temper);
    }
};

// Not registered itself: found through its registered base.
class LoudTalker : public Talker {};

// Registered but never put on an object. That lets find answer "none" for a known type nobody
// carries, as opposed to the error for an unknown type.
class Unused : public engine::Behaviour {};

}  // namespace consoletest

namespace {

// A fresh engine, an in-memory settings store as the current one, a type registry, and a console on them.
struct ConsoleTest : ::testing::Test {
    // The members are built before this body runs, so the console already holds a pointer to a
    // registry that is still empty. The types added here count because the console looks through
    // that pointer when a command arrives.
    ConsoleTest() {
        engine::SettingsStore::SetCurrent(engine::SettingsStore::InMemory());
        engine::RegisterEngineTypes(registry);
        registry.Register<consoletest::Talker>();
        registry.Register<consoletest::Unused>();
    }
    // The current store and the game clock outlive the fixture. Without these two lines a time
    // scale or a store left by one case would carry over into the next.
    ~ConsoleTest() override {
        engine::SettingsStore::SetCurrent(nullptr);
        engine::Time::Reset();
    }
    std::string Do(const std::string& line) { return console.Execute(line); }

    // The order of these members matters. The console takes the engine and the registry's address,
    // so it must be declared after both; it is then also destroyed before them.
    TestWorld world;
    engine::TypeRegistry registry;
    Console console{world.engine(), &registry};
};

TEST(ConsoleWords, SplitsAtSpacesAndHonoursQuotes) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // Quotes group text but do not end a word: a"b c"d is one word, ab cd. A pair of quotes with
    // nothing between them still counts as a word. Inside quotes a backslash keeps the next quote
    // or backslash as plain text.
    const Case cases[] = {
        {"", {}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"\"/Main Camera\" Transform", {"/Main Camera", "Transform"}},
        {"say \"he said \\\"hi\\\"\" \"back\\\\slash\"", {"say", "he said \"hi\"", "back\\slash"}},
        {"\"\" x", {"", "x"}},
        {"a\"b c\"d", {"ab cd"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        ASSERT_TRUE(Console::SplitWords(c.text, words)) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
    // A quote that is never closed makes the split fail, so the console can refuse the line and
    // does not guess where the word was meant to end.
    std::vector<std::string> words;
    EXPECT_FALSE(Console::SplitWords("get \"/Main Camera", words));
}

// Skips the given number of words and the blanks after them, then returns the rest exactly as
// typed. After two words of "setstr Name  Tina  Doe " the inner double space and the trailing one
// survive. A quoted word counts as one, and quotes in the remainder are left in place.
TEST(ConsoleWords, TextAfterKeepsTheRawRemainder) {
    EXPECT_EQ(Console::TextAfter("setstr Name  Tina  Doe ", 2), "Tina  Doe ");
    EXPECT_EQ(Console::TextAfter("\"/A B\" Text hello \"world\"", 2), "hello \"world\"");
    EXPECT_EQ(Console::TextAfter("setstr Name", 2), "");
    EXPECT_EQ(Console::TextAfter("setstr", 2), "");
    EXPECT_EQ(Console::TextAfter("a b", 0), "a b");
}

TEST(ConsoleNumbers, PrintShortestAndParseWholeWordsOnly) {
    EXPECT_EQ(Console::Number(1.0f), "1");
    EXPECT_EQ(Console::Number(2.5f), "2.5");
    EXPECT_EQ(Console::Number(-0.625f), "-0.625");
    EXPECT_EQ(Console::Number(0.1f), "0.1");  // float precision, not 0.10000000149011612
    EXPECT_EQ(Console::Number(1.0 / 3.0), "0.3333333333333333");

    struct Case {
        std::string text;
        bool isInt, isFloat;
    };
    // A word must be a number from its first character to its last, so 3x and a leading blank are
    // refused. 99999999999 is too large for an int but fine as a float. nan, inf and the
    // overflowing 1e999 are refused as both.
    const Case cases[] = {
        {"3", true, true},     {"+4", true, true},    {"-2", true, true},      {"2.5", false, true},
        {"3x", false, false},  {"", false, false},    {" 3", false, false},    {"99999999999", false, true},
        {"nan", false, false}, {"inf", false, false}, {"1e999", false, false}, {"--1", false, false},
    };
    for (const Case& c : cases) {
        int i = 0;
        float f = 0.0f;
        EXPECT_EQ(Console::ParseInt(c.text, i), c.isInt) << c.text;
        EXPECT_EQ(Console::ParseFloat(c.text, f), c.isFloat) << c.text;
    }
    // The lowest int is the edge case: 2147483648 does not fit an int, so a parser that read the
    // digits first and applied the sign afterwards would refuse a valid number.
    int i = 0;
    ASSERT_TRUE(Console::ParseInt("-2147483648", i));
    EXPECT_EQ(i, -2147483648);
}

// A short name matches when it is the tail of the full name and starts right after a "::". So
// ui::Text matches engine::ui::Text, but Master does not match GameManagerMaster, since it starts
// in the middle of a name.
TEST(ConsoleWords, TypeNamesMatchWithOrWithoutNamespace) {
    EXPECT_TRUE(Console::TypeNameMatches("Managers::GameManagerMaster", "GameManagerMaster"));
    EXPECT_TRUE(Console::TypeNameMatches("Managers::GameManagerMaster", "Managers::GameManagerMaster"));
    EXPECT_TRUE(Console::TypeNameMatches("engine::ui::Text", "ui::Text"));
    EXPECT_TRUE(Console::TypeNameMatches("Plain", "Plain"));
    EXPECT_FALSE(Console::TypeNameMatches("Managers::GameManagerMaster", "Master"));
    EXPECT_FALSE(Console::TypeNameMatches("Managers::GameManagerMaster", "::GameManagerMaster"));
    EXPECT_FALSE(Console::TypeNameMatches("Managers::GameManagerMaster", ""));
    EXPECT_FALSE(Console::TypeNameMatches("Managers::GameManagerMaster", "Other::GameManagerMaster"));
}

// rfind(text, 0) looks only at position 0, so comparing its result with 0 means "starts with". The
// exact wording after the prefix is left open in these checks.
TEST_F(ConsoleTest, BadCommandsAnswerAnErrorAndTheConsoleGoesOn) {
    EXPECT_EQ(Do("bogus 1 2").rfind("error: unknown command 'bogus'", 0), 0u);
    EXPECT_EQ(Do("step \"1").rfind("error: unclosed quote", 0), 0u);
    // Covers missing arguments, wrong kinds, negative amounts, extra words and unknown
    // subcommands. Every one must come back as an error answer.
    for (const char* line : {"step", "step -1", "step 2.5", "step x", "run -1", "run nan", "timescale -1",
                             "timescale fast", "active", "load", "scene extra", "prefs", "prefs setint K x",
                             "prefs setint K 99999999999", "prefs get", "prefs frobnicate K"}) {
        EXPECT_EQ(Do(line).rfind("error: ", 0), 0u) << line;
    }
    // Only quit or the end of the input finishes the console. A run of bad commands must leave it
    // able to take the next line.
    EXPECT_FALSE(console.finished());
    EXPECT_EQ(Do("scene"), "Untitled");
    EXPECT_EQ(Do("   # a comment"), "");
    EXPECT_EQ(Do(""), "");
}

TEST_F(ConsoleTest, RegisteredCommandsGetWordsAndRawTextAndMayThrow) {
    std::vector<std::string> seenArgs;
    std::string seenRest;
    console.RegisterCommand("type", "type PATH TEXT",
                            [&](Console&, const std::vector<std::string>& args, const std::string& rest) {
                                seenArgs = args;
                                // The raw text starts after the command's own name, so skipping
                                // one word here removes only the path. The remainder keeps the two
                                // spaces in "Tina  Doe", which are lost in args, where the words
                                // are already split.
                                seenRest = Console::TextAfter(rest, 1);
                                return Console::Ok();
                            });
    // A handler may throw. Execute catches the exception and turns its message into an error
    // answer, so one broken command does not end the session.
    console.RegisterCommand("explode", "explode",
                            [](Console&, const std::vector<std::string>&, const std::string&) -> std::string {
                                throw std::runtime_error("it broke");
                            });
    EXPECT_TRUE(console.HasCommand("type"));
    EXPECT_EQ(Do("type \"/Canvas/Name Field\"  Tina  Doe"), "ok");
    EXPECT_EQ(seenArgs, (std::vector<std::string>{"/Canvas/Name Field", "Tina", "Doe"}));
    EXPECT_EQ(seenRest, "Tina  Doe");
    EXPECT_EQ(Do("explode"), "error: it broke");
    EXPECT_NE(Do("help").find("type PATH TEXT\n"), std::string::npos);
}

TEST_F(ConsoleTest, RunAnswersEachCommandOnALineAndEndsWithBye) {
    // Six lines give three answers. The blank line and the note print nothing at all, the carriage
    // return after bogus is dropped before the name is looked up, and the scene after quit is
    // never run.
    std::istringstream in("scene\n\n# note\nbogus\r\nquit\nscene\n");
    std::ostringstream out;
    console.Run(in, out);
    EXPECT_EQ(out.str(), "Untitled\nerror: unknown command 'bogus' (help lists them)\nbye\n");
    EXPECT_TRUE(console.finished());

    // The end of the input closes a session just as quit does, with "bye". The last line is run
    // even though no newline follows it.
    Console second(world.engine());
    std::istringstream eof("timescale 0.5\ntimescale");  // no quit, no final newline
    std::ostringstream out2;
    second.Run(eof, out2);
    EXPECT_EQ(out2.str(), "ok\n0.5\nbye\n");
}

TEST_F(ConsoleTest, PrefsReadAndWriteTheCurrentStore) {
    engine::SettingsStore& store = engine::SettingsStore::Current();
    EXPECT_EQ(Do("prefs get Level"), "none");
    EXPECT_EQ(Do("prefs keys"), "none");
    EXPECT_EQ(Do("prefs setint Level 3"), "ok");
    EXPECT_EQ(Do("prefs get Level"), "3");
    EXPECT_EQ(store.GetInt("Level"), 3);
    EXPECT_EQ(Do("prefs setint Coins -1"), "ok");
    EXPECT_EQ(Do("prefs get Coins"), "-1");  // an int that equals one of the probe defaults
    EXPECT_EQ(Do("prefs setint Zero 0"), "ok");
    EXPECT_EQ(Do("prefs get Zero"), "0");

    // The value is the raw rest of the line after the key, trailing space included. This differs
    // from set on a component field, which trims both ends.
    EXPECT_EQ(Do("prefs setstr Name  Tina  Doe "), "ok");
    EXPECT_EQ(store.GetString("Name"), "Tina  Doe ");
    EXPECT_EQ(Do("prefs get Name"), "Tina  Doe ");
    EXPECT_EQ(Do("prefs setstr Digits 7"), "ok");
    EXPECT_EQ(store.GetInt("Digits", -5), -5);  // a string key, even when it reads like a number
    // A setstr without text is still a write: the key Empty appears in the list of keys further
    // down.
    EXPECT_EQ(Do("prefs setstr Empty"), "ok");
    EXPECT_EQ(Do("prefs get Empty"), "");

    EXPECT_EQ(Do("prefs setint Name 4"), "ok");  // a key takes the type of its last write
    EXPECT_EQ(Do("prefs get Name"), "4");
    // The word is parsed before anything is stored, so a refused write leaves the earlier 3 in
    // place.
    EXPECT_EQ(Do("prefs setint Level oops"), "error: 'oops' is not a whole number in range");
    EXPECT_EQ(Do("prefs get Level"), "3");

    // The names come back in alphabetical order and not in the order they were written, which
    // keeps the answer predictable. Name appears once although it was written as a string and
    // later as an int.
    EXPECT_EQ(Do("prefs keys"), "Coins,Digits,Empty,Level,Name,Zero");
    EXPECT_EQ(Do("prefs delete Level"), "ok");
    EXPECT_EQ(Do("prefs get Level"), "none");
    EXPECT_EQ(Do("prefs delete Level"), "ok");  // deleting nothing is not an error
    EXPECT_EQ(Do("prefs clear"), "ok");
    EXPECT_TRUE(store.Keys().empty());
}

// A change the settings file did not take answers "error: not saved (REASON)", never "ok"; the value
// still holds for the session. Two ways a write fails: saving is off from the start (here a path that is
// a folder), and a file another program holds locked past the store's wait.
TEST_F(ConsoleTest, PrefsWritesTheFileRefusedAnswerNotSaved) {
    // mkdtemp replaces the XXXXXX inside the buffer it is given, so it needs a writable string of
    // its own. The real folder name is in pattern only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "schoolday-console-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    struct Case {
        const char* name;
        // A function and not a ready store, so that each store is opened, and the lock taken, only
        // when its own case runs.
        std::function<std::unique_ptr<engine::SettingsStore>()> open;
        const char* reason;  // part of the answer's reason
    };
    // Declared before the cases because the second opener captures it by reference and fills it
    // in. The loop below closes it.
    sqlite3* other = nullptr;
    const std::vector<Case> cases = {
        {"saving is off",
         [&] {
             // A folder already stands at the path where the settings file should be, so it cannot
             // be opened as a database.
             std::filesystem::create_directories(dir / "folder");
             return engine::SettingsStore::OpenFile(dir / "folder");
         },
         "cannot write"},
        {"file locked by another program",
         [&] {
             // The store is opened before the lock is taken, so opening it is not what fails. Each
             // refused write may wait for the lock, and the 50 ms limit keeps that short.
             auto store = engine::SettingsStore::OpenFile(dir / "settings.db", std::chrono::milliseconds(50));
             EXPECT_EQ(sqlite3_open((dir / "settings.db").c_str(), &other), SQLITE_OK);
             // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything. It is
             // held until this connection closes, so every write by the store meets a locked
             // database.
             EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
             return store;
         },
         "locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SettingsStore::SetCurrent(c.open());
        for (const char* line : {"prefs setint Level 3", "prefs setstr Name Tina", "prefs delete Name", "prefs clear"}) {
            SCOPED_TRACE(line);
            const std::string answer = Do(line);
            EXPECT_EQ(answer.rfind("error: not saved (", 0), 0u) << answer;
            EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
            // The reason is wrapped in brackets that end the answer. Checking the last character
            // makes sure nothing is appended after them.
            EXPECT_EQ(answer.back(), ')');
        }
        const std::string first = Do("prefs setint Level 3");
        EXPECT_EQ(Do("prefs setint Level 4"), first);  // the same reason every time
        EXPECT_EQ(Do("prefs get Level"), "4");  // held for the session
        engine::SettingsStore::SetCurrent(nullptr);
        // Closing the connection ends its open transaction and frees the lock. In the first case
        // no connection was opened, hence the check, and clearing the pointer afterwards prevents
        // a second close.
        if (other != nullptr) sqlite3_close(other);
        other = nullptr;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ConsoleTest, TreeShowsHierarchyActiveFlagsAndComponents) {
    GameObject& manager = world.Create("GameManager");
    manager.AddComponent<consoletest::Marker>();
    GameObject& canvas = world.Create("Canvas", &manager);
    // Turns off only the canvas. The button below keeps its own flag, so tree still shows it as
    // [1] while it is inactive in the hierarchy.
    canvas.SetActive(false);
    GameObject& button = world.Create("Start Button", &canvas);
    button.AddComponent<consoletest::Counter>().SetEnabled(false);
    world.Create("end");  // an object named like the closing line must not end the answer early

    // Each level is indented by two more spaces, and the number in brackets is the object's own
    // flag. Because objects sit at least two spaces in, the one named end cannot be confused with
    // the closing line.
    EXPECT_EQ(Do("tree"),
              "scene Untitled\n"
              "  GameManager [1]: consoletest::Marker\n"
              "    Canvas [0]\n"
              "      Start Button [1]: consoletest::Counter (disabled)\n"
              "  end [1]\n"
              "end");
    // With a path, the answer starts at that object without indentation and leaves out the scene
    // heading.
    EXPECT_EQ(Do("tree /GameManager/Canvas"),
              "Canvas [0]\n"
              "  Start Button [1]: consoletest::Counter (disabled)\n"
              "end");
    // #0 picks a child by its position, counted from 0, here the canvas. The quotes are needed
    // because the button's name contains a space.
    EXPECT_EQ(Do("tree \"/GameManager/#0/Start Button\""), "Start Button [1]: consoletest::Counter (disabled)\nend");
    EXPECT_EQ(Do("tree /Nowhere"), "error: no object at '/Nowhere'");

    // The first digit is the object's own flag, the second whether it is active with all its
    // parents. The button gives "1 0": it is on itself but sits under the canvas that is off.
    EXPECT_EQ(Do("active /GameManager"), "1 1");
    EXPECT_EQ(Do("active /GameManager/Canvas"), "0 0");
    EXPECT_EQ(Do("active \"/GameManager/Canvas/Start Button\""), "1 0");
    EXPECT_EQ(Do("active /GameManager/#1"), "error: no object at '/GameManager/#1'");

    // find reaches inactive objects and disabled components too.
    EXPECT_EQ(Do("find Counter"), "/GameManager/Canvas/Start Button");
    EXPECT_EQ(Do("find consoletest::Marker"), "/GameManager");
    EXPECT_EQ(Do("find Unused"), "none");  // a known type nobody carries
    EXPECT_EQ(Do("find Nothing").rfind("error: unknown component type", 0), 0u);
    EXPECT_EQ(Do("find"), "error: usage: find TYPE");
}

TEST_F(ConsoleTest, ObjectsAreFoundInTheActiveSceneThenInTheSurvivingOne) {
    GameObject& here = world.Create("Shared");
    here.AddComponent<consoletest::Marker>();
    GameObject& kept = world.Create("Kept");
    engine::DontDestroyOnLoad(kept);
    GameObject& shadow = world.Create("Shared");
    engine::DontDestroyOnLoad(shadow);

    // Two objects share this name. The one in the active scene wins, although the other is just as
    // reachable by its path. The leading slash may be left out, as the next line shows.
    EXPECT_EQ(console.FindObject("/Shared").TryGet(), &here);
    EXPECT_EQ(console.FindObject("Kept").TryGet(), &kept);
    EXPECT_EQ(Do("active /Kept"), "1 1");
    // Objects that survive a scene change are listed under a scene heading of their own.
    EXPECT_NE(Do("tree").find("scene DontDestroyOnLoad\n  Kept [1]\n  Shared [1]\n"), std::string::npos);

    EXPECT_TRUE(console.FindComponent(here, "Marker"));
    EXPECT_TRUE(console.FindComponent(here, "consoletest::Marker"));
    EXPECT_FALSE(console.FindComponent(here, "Counter"));
    EXPECT_FALSE(console.FindComponent(shadow, "Marker"));

    // The marker goes on shadow before kept, yet the answer lists Kept first. The order therefore
    // comes from the hierarchy and not from when the components were added.
    shadow.AddComponent<consoletest::Marker>();
    kept.AddComponent<consoletest::Marker>();
    EXPECT_EQ(Do("find Marker"), "/Shared,/Kept,/Shared");  // active scene first, then in hierarchy order
}

TEST_F(ConsoleTest, StepRunAndTimescaleDriveTheFrameLoop) {
    auto& counter = world.CreateWith<consoletest::Counter>("Ticker");
    EXPECT_EQ(Do("step 3"), "ok");
    EXPECT_EQ(counter.updates, 3);
    EXPECT_EQ(Do("step 0"), "ok");
    EXPECT_EQ(counter.updates, 3);

    // Time is process-wide and the three steps above have already moved it, so only the difference
    // is compared. Half a second at 60 frames a second is 30 frames. A tolerance is needed because
    // adding up 1/60 is not exact in floating point.
    const double before = engine::Time::time;
    EXPECT_EQ(Do("run 0.5"), "ok");
    EXPECT_EQ(counter.updates, 3 + 30);  // fixed 1/60 s frames
    EXPECT_NEAR(engine::Time::time - before, 0.5, 1e-6);

    EXPECT_EQ(Do("timescale"), "1");
    EXPECT_EQ(Do("timescale 0.25"), "ok");
    EXPECT_EQ(engine::Time::timeScale, 0.25f);
    EXPECT_EQ(Do("timescale"), "0.25");
    // A scale of 0 stops game time, not the frame loop: Update still runs for both frames, taking
    // the count from 33 to 35.
    EXPECT_EQ(Do("timescale 0"), "ok");
    EXPECT_EQ(Do("step 2"), "ok");
    EXPECT_EQ(counter.updates, 35);  // frames still run while the game is paused
}

// Requests that would overflow (run 1e18 became four frames) or run for most of an hour are refused, and the
// game does not move.
TEST_F(ConsoleTest, HugeStepsAndRunsAreRefusedWithTheLimit) {
    auto& counter = world.CreateWith<consoletest::Counter>("Ticker");
    const std::string stepLimit = "error: step takes at most 216000 frames at once (an hour of game time)";
    const std::string runLimit = "error: run takes at most 3600 seconds at once (an hour of game time)";
    // Both limits are the same hour: 3600 seconds at 60 frames each is 216000 frames, so 3600.5
    // and 216001 lie just past it. The last two lines get the usage error instead, because the
    // twenty-digit word does not fit an int and inf is not accepted as a number.
    const std::pair<const char*, std::string> cases[] = {
        {"run 1e18", runLimit},
        {"run 3600.5", runLimit},
        {"run 1e308", runLimit},
        {"step 1000000000", stepLimit},
        {"step 216001", stepLimit},
        {"step 99999999999999999999", "error: usage: step N (a whole number of frames, 0 or more)"},
        {"run inf", "error: usage: run SECONDS (game seconds, 0 or more)"},
    };
    for (const auto& [line, answer] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Do(line), answer);
        EXPECT_EQ(counter.updates, 0);
    }
    // A refusal must not leave the console stuck: a normal step afterwards still moves the game by
    // exactly two frames.
    EXPECT_EQ(Do("step 2"), "ok");
    EXPECT_EQ(counter.updates, 2);
}

// A stream that gives `size` bytes of 'x' without a line end, then "\nscene\n": an endless line as far as
// anything holding it is concerned.
class EndlessLine : public std::streambuf {
public:
    // size counts only the x bytes; the newline and the command after them come on top.
    explicit EndlessLine(std::size_t size) : left_(size) {}

protected:
    // The stream calls this when its buffer is used up. It gives blocks of x until left_ is 0,
    // then the tail once, then the end of the input. A line of 64 MiB takes 1024 refills of the
    // same 64 KiB block, so the source itself never holds the long line.
    int_type underflow() override {
        if (left_ > 0) {
            // The last block may be shorter than the buffer, so the end pointer is set from n and
            // not from the buffer's size.
            const std::size_t n = std::min(left_, chunk_.size());
            left_ -= n;
            setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
        } else if (!tailDone_) {
            tailDone_ = true;
            setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
        } else {
            return traits_type::eof();
        }
        // underflow must return the current character without consuming it, which is why this
        // reads gptr after setg has moved it to the new block.
        return traits_type::to_int_type(*gptr());
    }

private:
    std::size_t left_;
    std::string chunk_ = std::string(1 << 16, 'x');
    std::string tail_ = "\nscene\n";
    // Makes sure the tail is given only once; without it the stream would repeat the scene command
    // forever.
    bool tailDone_ = false;
};

TEST_F(ConsoleTest, AnEndlessLineIsRefusedWithoutBeingHeld) {
    EndlessLine source(std::size_t{64} << 20);  // 64 MiB on one line
    std::istream in(&source);
    std::string line;
    bool tooLong = false;
    // An overlong line is still a line that was read, so the result is true and the problem is
    // reported through tooLong. False would look like the end of the input.
    ASSERT_TRUE(Console::ReadLine(in, line, tooLong));
    EXPECT_TRUE(tooLong);
    EXPECT_EQ(line.size(), Console::kMaxLineLength);  // what was held, at most
    // A growing string may reserve more than it holds, so up to twice the limit is accepted.
    // Storing the whole 64 MiB would go far beyond that.
    EXPECT_LE(line.capacity(), 2 * Console::kMaxLineLength);

    // The first source has been read from, so Run gets a new one. The long line must cost exactly
    // one error, with its remainder thrown away, so that the scene command behind it runs as a
    // line of its own.
    EndlessLine again(std::size_t{8} << 20);
    std::istream script(&again);
    std::ostringstream out;
    console.Run(script, out);
    EXPECT_EQ(out.str(), "error: the line is longer than 65536 characters; it was not run\nUntitled\nbye\n");

    // The spaces and the six characters of scene with its newline add up to exactly
    // kMaxLineLength. Such a line must still run, and its leading blanks are ignored.
    std::istringstream exact(std::string(Console::kMaxLineLength - 6, ' ') + "scene\n");  // long but within
    std::ostringstream answer;
    Console(world.engine()).Run(exact, answer);
    EXPECT_EQ(answer.str(), "Untitled\nbye\n");
}

TEST_F(ConsoleTest, LoadSwitchesScenesByNameOrBuildIndex) {
    world.engine().scenes().Register("MainMenu", 0, [](engine::Scene& s) {
        s.CreateObject("Menu");
        return true;
    });
    world.engine().scenes().Register("Play", 1, [](engine::Scene& s) {
        s.CreateObject("Player");
        return true;
    });
    // Its name is a digit but its build index is -1, so load 7 can succeed only by name.
    world.engine().scenes().Register("7", -1, [](engine::Scene&) { return true; });

    EXPECT_EQ(Do("load Play"), "ok");
    EXPECT_EQ(Do("scene"), "Play");
    EXPECT_EQ(Do("active /Player"), "1 1");
    EXPECT_EQ(Do("load 0"), "ok");
    EXPECT_EQ(Do("scene"), "MainMenu");
    EXPECT_EQ(Do("active /Player"), "error: no object at '/Player'");
    EXPECT_EQ(Do("load 7"), "ok");  // a scene named by digits is found by its name first
    EXPECT_EQ(Do("scene"), "7");

    // A word that matches no scene name is tried as a build index if it is a whole number, which
    // is why the two failures are worded differently. Neither one leaves the current scene.
    EXPECT_EQ(Do("load Nowhere"), "error: scene 'Nowhere' is not in the build");
    EXPECT_EQ(Do("load 5"), "error: no scene with build index 5");
    EXPECT_EQ(Do("scene"), "7");
}

TEST_F(ConsoleTest, LogAnswersTheLinesSinceTheLastLog) {
    // The log is shared by the whole process, so lines from earlier work have to go before the
    // answer can be compared exactly.
    engine::Log::Clear();
    engine::Log::Debug("score=3");
    engine::Log::Info("hello");
    engine::Log::Warning("careful");
    // The line break inside the message is answered as a backslash and an n. Each message then
    // stays on one line and cannot fake the closing end.
    engine::Log::Error("two\nlines");
    EXPECT_EQ(Do("log"), "DEBUG score=3\nLOG hello\nWARN careful\nERROR two\\nlines\nend");
    // Reading moves the mark forward, so with nothing logged in between only the closing line is
    // left.
    EXPECT_EQ(Do("log"), "end");
    EXPECT_EQ(Do("log now"), "error: usage: log");
}

// An object carrying every kind of field the console reads and writes, and a second one to point at.
struct ConsoleFieldsTest : ConsoleTest {
    // The base fixture is built first, so the world exists and Talker is registered by the time
    // this object is created. The world keeps the component; tina is only a reference to it.
    ConsoleFieldsTest() : tina(world.CreateWith<consoletest::Talker>("Tina")) { world.Create("Other"); }
    consoletest::Talker& tina;
};

TEST_F(ConsoleFieldsTest, GetAndSetFieldsByDottedPath) {
    EXPECT_EQ(Do("get /Tina Talker actionCount"), "0");
    EXPECT_EQ(Do("set /Tina Talker actionCount 4"), "ok");
    EXPECT_EQ(tina.actionCount, 4);
    EXPECT_EQ(Do("get /Tina consoletest::Talker actionCount"), "4");
    EXPECT_EQ(Do("get /Tina Talker speed"), "1.5");

    // The value is the rest of the line, so no quotes are needed for several words. The ends are
    // trimmed while the double space between the words stays.
    EXPECT_EQ(Do("set /Tina Talker greeting   hello  there  "), "ok");  // the rest of the line, ends trimmed
    EXPECT_EQ(tina.greeting, "hello  there");
    EXPECT_EQ(Do("set /Tina Talker greeting \"\""), "ok");
    EXPECT_EQ(tina.greeting, "");

    EXPECT_EQ(Do("set /Tina Talker target 1 2.5 -0.625"), "ok");
    EXPECT_EQ(Do("get /Tina Talker target"), "1 2.5 -0.625");
    EXPECT_EQ(Do("get /Tina Talker partner"), "none");
    // The path is looked up when the command runs. One that finds no object is an error and leaves
    // the reference as it was.
    EXPECT_EQ(Do("set /Tina Talker partner /Other"), "ok");
    EXPECT_EQ(Do("get /Tina Talker partner"), "/Other");
    EXPECT_EQ(Do("set /Tina Talker dialogs.1.iterator 7"), "ok");
    EXPECT_EQ(tina.dialogs[1].iterator, 7);
    EXPECT_EQ(Do("get /Tina Talker dialogs.1.iterator"), "7");
    EXPECT_EQ(Do("get /Tina Talker scores"), "1,2");
    // enabled is not among the names Talker publishes, yet it can be read and set like a field.
    EXPECT_EQ(Do("set /Tina Talker enabled 0"), "ok");
    EXPECT_FALSE(tina.enabled());
    EXPECT_EQ(Do("get /Tina Talker enabled"), "0");

    EXPECT_EQ(Do("set /Tina Transform position 1 0 2"), "ok");
    EXPECT_EQ(Do("get /Tina Transform position"), "1 0 2");
}

TEST_F(ConsoleFieldsTest, BadFieldCommandsAnswerErrorsAndChangeNothing) {
    struct Case {
        std::string line, mentions;
    };
    const Case cases[] = {
        {"get /Tina Talker nope", "no field"},
        {"set /Tina Talker actionCount many", "actionCount"},
        {"set /Tina Talker partner /Nobody", "partner"},
        {"get /Tina Talker dialogs.5.iterator", "out of range"},
        {"set /Tina Transform childCount 3", "read-only"},
        {"get /Nope Talker speed", "no object at '/Nope'"},
        {"get /Tina Door speed", "unknown component type"},
        {"get /Other Talker speed", "/Other has no"},
        {"get /Tina Talker", "usage: get PATH COMPONENT FIELD"},
        {"set /Tina Talker speed", "usage: set PATH COMPONENT FIELD VALUE"},
    };
    for (const Case& c : cases) {
        const std::string answer = Do(c.line);
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << c.line << " -> " << answer;
        EXPECT_NE(answer.find(c.mentions), std::string::npos) << c.line << " -> " << answer;
        // Run separates answers by line breaks, so an error spread over two lines would look like
        // two answers to whoever reads the output.
        EXPECT_EQ(answer.find('\n'), std::string::npos) << c.line;
    }
    // Two of the lines above tried to write these fields with values that do not convert. The
    // conversion must fail before the field is touched.
    EXPECT_EQ(tina.actionCount, 0);
    EXPECT_EQ(tina.partner, nullptr);
}

TEST_F(ConsoleFieldsTest, CallRunsBindableOperations) {
    EXPECT_EQ(Do("call /Tina Talker Pause"), "ok");
    EXPECT_EQ(tina.pauses, 1);
    EXPECT_EQ(Do("call /Tina Talker LoadLevel 3"), "ok");
    EXPECT_EQ(tina.loaded, 3);
    // An operation with one argument takes the rest of the line as it stands. The blanks before
    // the text are dropped, the double space inside it is kept.
    EXPECT_EQ(Do("call /Tina Talker Say  see you  later"), "ok");
    EXPECT_EQ(tina.said, "see you  later");

    EXPECT_NE(Do("call /Tina Talker LoadLevel").find("takes a int argument"), std::string::npos);
    EXPECT_NE(Do("call /Tina Talker LoadLevel three").rfind("error: ", 0), std::string::npos);
    EXPECT_NE(Do("call /Tina Talker Pause 3").find("takes no argument"), std::string::npos);
    EXPECT_NE(Do("call /Tina Talker Fail").find("no way"), std::string::npos);
    EXPECT_NE(Do("call /Tina Talker Dance").find("no operation \"Dance\""), std::string::npos);
    // These are still the results of the two good calls. LoadLevel without an argument, LoadLevel
    // three and Pause 3 must all be refused before the operation runs.
    EXPECT_EQ(tina.pauses, 1);
    EXPECT_EQ(tina.loaded, 3);
}

TEST_F(ConsoleFieldsTest, CallTakesSeveralArgumentsOneWordEach) {
    // With several arguments each takes exactly one word, so a vector is written with commas.
    // Quotes around blanks do the same job in the next call.
    EXPECT_EQ(Do("call /Tina Talker Place /Other 1,2,3 4 1 0.5"), "ok");
    EXPECT_EQ(tina.placed, "Other 1 2 3 4 true 0.5");
    EXPECT_EQ(Do("call /Tina Talker Place none \"0 0 -1\" 2 false 0"), "ok");  // quotes keep a vector in one word
    EXPECT_EQ(tina.placed, "none 0 0 -1 2 false 0");
    // An overloaded name picks its form by the number of words; a one-argument form still takes one word.
    EXPECT_EQ(Do("call /Tina Talker Go 2 \"the gym\""), "ok");
    EXPECT_EQ(tina.placed, "go 2 to the gym");
    EXPECT_EQ(Do("call /Tina Talker Go 5"), "ok");
    EXPECT_EQ(tina.placed, "go 5");
    // An operation that returns a value answers it.
    EXPECT_EQ(Do("call /Tina Talker Add 2 40"), "42");
    // A record's operation by its field's dotted path.
    EXPECT_EQ(Do("call /Tina Talker dialogs.1.Skip 3 1"), "ok");
    EXPECT_EQ(tina.dialogs[1].skipped, 3);
    EXPECT_EQ(tina.dialogs[1].iterator, -1);
    EXPECT_EQ(tina.dialogs[0].skipped, 0);
    // The one-argument button forms are unchanged: the rest of the line is the argument.
    EXPECT_EQ(Do("call /Tina Talker Say  two words"), "ok");
    EXPECT_EQ(tina.said, "two words");
}

TEST_F(ConsoleFieldsTest, CallWithAWrongCountOrKindSaysWhichAndRunsNothing) {
    struct Case {
        std::string line, mentions;
    };
    // The count is checked against the words after the operation's name. If it fits, each word is
    // converted, and the message numbers arguments from 1: in 1,2 the second argument lacks a
    // component. For an overloaded name every form is listed, since the console cannot tell which
    // was meant.
    const Case cases[] = {
        {"call /Tina Talker Place /Other 1,2,3 4 1",
         "takes 5 arguments (Ref<engine::GameObject>, vec3, int, bool, float), got 4"},
        {"call /Tina Talker Place /Other 1,2,3 4 1 0.5 9", "got 6"},
        {"call /Tina Talker Place", "got 0"},
        {"call /Tina Talker Place /Other 1,2 4 1 0.5", "bad argument 2 (vec3)"},
        {"call /Tina Talker Place /Other 1,2,3 four 1 0.5", "bad argument 3 (int)"},
        {"call /Tina Talker Place /Other 1,2,3 4 maybe 0.5", "bad argument 4 (bool)"},
        {"call /Tina Talker Place /Nobody 1,2,3 4 1 0.5", "bad argument 1"},
        {"call /Tina Talker Place /Other 1,2,3 4 1 \"unclosed", "unclosed quote"},
        {"call /Tina Talker Go", "takes (int) or (int, string), got 0 arguments"},
        {"call /Tina Talker Go 1 2 3", "got 3 arguments"},
        {"call /Tina Talker Add 2", "takes 2 arguments (int, int), got 1"},
        {"call /Tina Talker dialogs.1.Skip 3", "dialogs.1.Skip takes 2 arguments"},
        {"call /Tina Talker dialogs.7.Skip 3 1", "out of range"},
        {"call /Tina Talker dialogs.1.Hop", "no operation \"Hop\""},
        {"call /Tina Talker speed.Hop", "has no operations"},
    };
    for (const Case& c : cases) {
        const std::string answer = Do(c.line);
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << c.line << " -> " << answer;
        EXPECT_NE(answer.find(c.mentions), std::string::npos) << c.line << " -> " << answer;
    }
    // Every argument has to convert before the operation is called, so even a line whose only bad
    // word is a later one must leave no trace.
    EXPECT_EQ(tina.placed, "");
    EXPECT_EQ(tina.dialogs[1].skipped, 0);
}

TEST_F(ConsoleFieldsTest, ReadOnlyFieldsReadButRefuseSetAndFiles) {
    EXPECT_EQ(Do("get /Tina Talker steps"), "3");
    EXPECT_EQ(Do("get /Tina Talker temper"), "calm");
    EXPECT_EQ(Do("set /Tina Talker steps 9"), "error: consoletest::Talker.steps: the field \"steps\" is read-only");
    EXPECT_NE(Do("set /Tina Talker temper angry").find("is read-only"), std::string::npos);
    EXPECT_EQ(tina.steps, 3);
    EXPECT_EQ(tina.temper, "calm");
    // A scene file cannot set one either.
    engine::ReadContext ctx;
    ctx.registry = &registry;
    const engine::TypeInfo* type = registry.FindType<consoletest::Talker>();
    ASSERT_NE(type, nullptr);
    // SetJson reports a refusal through its return value, so the field has to be checked as well
    // to show that nothing was written.
    EXPECT_FALSE(registry.SetJson(tina, *type, "steps", 9, ctx));
    EXPECT_EQ(tina.steps, 3);
    // fields lists them with their kinds, and the operations with theirs.
    const std::string fields = Do("fields Talker");
    EXPECT_NE(fields.find("field steps int read-only\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("field speed float\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("op Go(int, string)\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("op Add(int, int) -> int\n"), std::string::npos) << fields;
    EXPECT_EQ(fields.substr(fields.size() - 4), "\nend");
    EXPECT_NE(Do("fields Nothing").find("unknown component type"), std::string::npos);
}

TEST_F(ConsoleFieldsTest, ABoundCallGivesSeveralArgumentsAsAList) {
    engine::ReadContext ctx;
    ctx.registry = &registry;
    engine::BoundCall call;
    call.target = "/Tina";
    call.component = "Talker";
    call.operation = "Go";
    // A JSON list is spread over the parameters in order and, like the words of a command, its
    // length picks the form: two entries choose Go(int, string). A plain value, as further down,
    // is a single argument.
    call.argument = engine::json::array({4, "the yard"});
    EXPECT_EQ(call.Resolve(ctx), "");
    EXPECT_TRUE(call.Invoke());
    EXPECT_EQ(tina.placed, "go 4 to the yard");
    call.argument = 6;  // the one-argument form
    EXPECT_EQ(call.Resolve(ctx), "");
    EXPECT_TRUE(call.Invoke());
    EXPECT_EQ(tina.placed, "go 6");
    // Resolve is called again after each change, because it matches the operation's name and
    // argument to a form. A mismatch is reported there as text, before Invoke would run anything.
    call.operation = "Add";
    call.argument = engine::json::array({1});
    EXPECT_NE(call.Resolve(ctx).find("takes 2 arguments"), std::string::npos);
}

// The registry is given the addresses of these two variables, so they live at namespace scope and
// stay valid for as long as they are registered.
int g_currentLevel = 2;
std::vector<std::string> g_names{"a", "b"};

TEST_F(ConsoleFieldsTest, StaticReadsAndWritesProcessWideState) {
    engine::StaticFields& statics = engine::StaticFields::Global();
    // The dot belongs to the registered name, while a further dot goes into the value.
    // LevelObjectsController.Names.1 is therefore the second entry of the list and not a field of
    // that name.
    statics.Register("LevelState.CurrentLevel", &g_currentLevel);
    statics.Register("LevelObjectsController.Names", &g_names);

    EXPECT_EQ(Do("static LevelState.CurrentLevel"), "2");
    EXPECT_EQ(Do("static LevelState.CurrentLevel = 5"), "ok");
    EXPECT_EQ(g_currentLevel, 5);
    EXPECT_EQ(Do("static LevelObjectsController.Names"), "a,b");
    // Assigning a list replaces it as a whole, length included: two names become three.
    EXPECT_EQ(Do("static LevelObjectsController.Names = c,d,e"), "ok");
    EXPECT_EQ(g_names, (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(Do("static LevelObjectsController.Names.1"), "d");

    EXPECT_NE(Do("static LevelState.Missing").find("unknown static field"), std::string::npos);
    EXPECT_EQ(Do("static LevelState.CurrentLevel = five").rfind("error: ", 0), 0u);
    EXPECT_EQ(g_currentLevel, 5);
    EXPECT_EQ(Do("static LevelState.CurrentLevel 5").rfind("error: usage", 0), 0u);
    EXPECT_EQ(Do("static").rfind("error: usage", 0), 0u);

    // The static fields belong to the process and not to the fixture, so these entries would
    // otherwise still be there for the cases that follow.
    statics.Remove("LevelState.CurrentLevel");
    statics.Remove("LevelObjectsController.Names");
}

int g_failCounter = 1;
engine::Ref<engine::GameObject> g_instance;

TEST_F(ConsoleFieldsTest, ReadOnlyStaticsReadTheirValueAndRefuseSet) {
    engine::StaticFields& statics = engine::StaticFields::Global();
    // A getter is called for every read, so the answer follows g_failCounter when it changes
    // below. With no address to write to, such a field can only be read.
    statics.RegisterGetter("LevelState.failCounter", [] { return g_failCounter; });
    statics.RegisterReadOnly("Manager.instance", &g_instance);
    // Builds a new list for each call. A path such as Items.1 goes into that result, and a write
    // to one entry is refused just like a write to the whole field.
    statics.RegisterGetter("Collection.Items", [] { return std::vector<std::string>{"bag", "tray"}; });

    EXPECT_EQ(Do("static LevelState.failCounter"), "1");
    g_failCounter = 0;  // read afresh every time
    EXPECT_EQ(Do("static LevelState.failCounter"), "0");
    EXPECT_EQ(Do("static Manager.instance"), "none");
    g_instance = world.Find("Other");
    EXPECT_EQ(Do("static Manager.instance"), "/Other");
    EXPECT_EQ(Do("static Collection.Items.1"), "tray");
    EXPECT_TRUE(statics.IsReadOnly("Manager.instance"));

    EXPECT_EQ(Do("static LevelState.failCounter = 5"), "error: LevelState.failCounter is read-only");
    EXPECT_EQ(Do("static Manager.instance = /Tina"), "error: Manager.instance is read-only");
    EXPECT_NE(Do("static Collection.Items.0 = box").find("read-only"), std::string::npos);
    EXPECT_EQ(g_failCounter, 0);
    EXPECT_EQ(g_instance->name, "Other");

    statics.Remove("LevelState.failCounter");
    statics.Remove("Manager.instance");
    statics.Remove("Collection.Items");
    // The reference outlives this case while the world it points into does not, so it is emptied
    // before the world goes away.
    g_instance.Reset();
}

TEST_F(ConsoleFieldsTest, TypesAndFindUseTheRegistry) {
    GameObject& loud = world.Create("Loud");
    loud.AddComponent<consoletest::LoudTalker>();
    world.Create("Plain").AddComponent<consoletest::Marker>();

    // Lists registered types only. Transform comes from RegisterEngineTypes; LoudTalker and Marker
    // are missing although objects carry them.
    EXPECT_EQ(Do("types"), "consoletest::Talker,consoletest::Unused,engine::Transform");
    EXPECT_EQ(Do("find Talker"), "/Tina,/Loud");  // the derived type counts as one
    EXPECT_EQ(Do("find LoudTalker"), "/Loud");    // not registered, but carried: matched by name
    EXPECT_EQ(Do("find Transform"), "/Tina,/Other,/Loud,/Plain");
    // The base type's name is enough to reach a component of the derived type, and its fields are
    // found through the registered base.
    EXPECT_EQ(Do("get /Loud Talker speed"), "1.5");
}

TEST_F(ConsoleFieldsTest, AFieldExtensionAnswersWhatTheRegistryDoesNotKnow) {
    std::string written;
    // The key is the full type name, and the pair is a reader and a writer. Returning nullopt
    // means the name is not theirs, which lets the console go on to its usual "no field" error, as
    // weather shows.
    console.RegisterFieldExtension("consoletest::Talker",
                                   {[](engine::Component&, const std::string& field) -> std::optional<std::string> {
                                        if (field == "mood") return "happy";
                                        return std::nullopt;
                                    },
                                    [&written](engine::Component&, const std::string& field,
                                               const std::string& value) -> std::optional<std::string> {
                                        if (field != "mood") return std::nullopt;
                                        written = value;
                                        return Console::Ok();
                                    }});
    EXPECT_EQ(Do("get /Tina Talker mood"), "happy");
    // The writer receives the rest of the line as one value, so both words arrive together, and
    // what it returns becomes the console's answer.
    EXPECT_EQ(Do("set /Tina Talker mood very sad"), "ok");
    EXPECT_EQ(written, "very sad");
    EXPECT_EQ(Do("get /Tina Talker speed"), "1.5");  // registered fields come first
    EXPECT_NE(Do("get /Tina Talker weather").find("no field"), std::string::npos);
}

TEST(ConsoleWithoutRegistry, FieldCommandsSaySoAndFindMatchesNames) {
    TestWorld world;
    world.CreateWith<consoletest::Marker>("M");
    Console console(world.engine());
    EXPECT_EQ(console.Execute("get /M Marker enabled"), "error: no type registry in this console");
    EXPECT_EQ(console.Execute("types"), "error: no type registry in this console");
    // Without a registry find compares the names of the components that objects carry. It cannot
    // tell an unknown type from an unused one, so Nothing gives "none" here and not an error.
    EXPECT_EQ(console.Execute("find Marker"), "/M");
    EXPECT_EQ(console.Execute("find Nothing"), "none");
}

// A content line that reads exactly end gets a space in front, so a reader can stop at the first
// bare end. The entries a, end and b therefore become four lines, of which only the last one
// closes the answer.
TEST(ConsoleLines, OnlyTheClosingLineReadsEnd) {
    EXPECT_EQ(Console::Lines({}), "end");
    EXPECT_EQ(Console::Lines({"a", "end", "b"}), "a\n end\nb\nend");
}

}  // namespace
