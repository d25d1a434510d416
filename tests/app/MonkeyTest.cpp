// The seeded random player on a canvas of its own: it presses what is on screen through the input stream,
// and the first frame that breaks one of the game's promises stops it with a report naming the seed and
// the event.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Monkey.h"
#include "engine/BoundCall.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiRect.h"
#include "engine/TypeRegistry.h"
#include "front_end/gameplay.h"
#include "support/TestWorld.h"

namespace monkeytest {

// What the shop's buy button and the menu's reset are bound to, doing nothing themselves: a test's
// listener on the button plays the fault.
class Till : public engine::Behaviour {
public:
    void BUYCAR() {}
    void ResetData() {}
    static void describe(engine::Fields& f) {
        f.op("BUYCAR", &Till::BUYCAR);
        f.op("ResetData", &Till::ResetData);
    }
};

// Logs its line in every frame once switched on.
class Chatter : public engine::Behaviour {
public:
    engine::LogLevel level = engine::LogLevel::Warning;
    std::string line;
    void Update() override {
        if (!line.empty()) engine::Log::Write(level, line);
    }
};

}  // namespace monkeytest

namespace {

using engine::Button;
using engine::GameObject;
using engine::SettingsStore;
using testing_support::TestWorld;

// Accepted command lines come first, with the parsed values checked, then refused ones with the
// complaint each must give.
TEST(MonkeyCommandLine, TheMonkeyAndTheRecordingsTakeTheirOptionsOrSayWhatIsMissing) {
    // 4294967295 is the largest 32-bit unsigned number, so this pins the top of the seed's range;
    // the first refused row below is one past it. Both spellings of an option's value are used:
    // `--events=50` and `--record r.txt`.
    const auto ok = app::ParseCommandLine({"--headless", "--monkey", "4294967295", "--events=50", "--record", "r.txt"});
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.options.monkey, 4294967295u);
    EXPECT_EQ(ok.options.events, 50);
    EXPECT_EQ(ok.options.record, std::filesystem::path("r.txt"));
    EXPECT_TRUE(app::ParseCommandLine({"--replay", "r.txt"}).ok());
    EXPECT_TRUE(app::ParseCommandLine({"--record", "r.txt"}).ok());  // the window's own input
    EXPECT_TRUE(app::ParseCommandLine({"--headless", "--autoplay", "3", "--record", "r.txt"}).ok());

    // Each row holds the words and a piece of the error they must produce. Where several options
    // clash, the row also pins which complaint wins: `--replay` together with `--headless
    // --monkey` is reported as the replay's conflict.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--headless", "--monkey", "4294967296"}, "--monkey needs a seed"},
        {{"--headless", "--monkey", "-1"}, "--monkey needs a seed"},
        {{"--headless", "--monkey"}, "--monkey needs a seed"},
        {{"--headless", "--monkey", "1", "--events", "0"}, "--events needs an event count"},
        {{"--headless", "--events", "5"}, "--events and --monkey-trace go with --monkey SEED"},
        {{"--monkey", "1"}, "--monkey plays without a window"},
        {{"--headless", "--monkey", "1", "--console"}, "--monkey runs on its own"},
        {{"--replay", "r.txt", "--headless", "--monkey", "1"}, "--replay runs on its own"},
        {{"--replay", "r.txt", "--record", "s.txt"}, "--replay runs on its own"},
        {{"--headless", "--record", "r.txt"}, "--record --headless needs an input source"},
        {{"--record"}, "--record needs a file name"},
        {{"--replay="}, "--replay needs a file name"},
    };
    for (const auto& [words, expected] : bad) {
        const auto parsed = app::ParseCommandLine(words);
        EXPECT_NE(parsed.error.find(expected), std::string::npos) << words.front() << ": " << parsed.error;
    }
}

TEST(MonkeyRandom, SameSeedSameDrawsAndEveryValueOfARangeComesUp) {
    // `a` and `b` share a seed and are drawn in step, so their lists must match draw by draw; `c`
    // differs from them by one in its seed.
    app::Monkey::Random a(42), b(42), c(43);
    std::vector<std::uint32_t> fromA, fromB, fromC;
    for (int i = 0; i < 50; ++i) {
        fromA.push_back(a.Below(1000));
        fromB.push_back(b.Below(1000));
        fromC.push_back(c.Below(1000));
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromC);

    // Ranges that are not powers of two: every value, and nothing outside.
    app::Monkey::Random r(7);
    // The ranges cover a negative low end, a single value (0..0) and one that starts well above
    // zero. The seed is fixed, so whether 400 draws reach every value comes out the same on each
    // run.
    for (const auto& [lo, hi] : {std::pair{-3, 3}, std::pair{1, 5}, std::pair{0, 0}, std::pair{10, 12}}) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            const int v = r.Between(lo, hi);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seen.insert(v);
        }
        // The two asserts in the loop keep each value inside the range, so this many distinct
        // values can only be the whole range: -3..3 needs 7, 0..0 needs 1.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(hi - lo + 1)) << lo << ".." << hi;
    }
    // The bound of `Below` is exclusive, which leaves 0 as the one possible result here.
    EXPECT_EQ(r.Below(1), 0u);
    for (int i = 0; i < 200; ++i) {
        const float u = r.Unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

// Throws in the frame after it was armed: a fault the engine's callback wrapper catches.
struct Bomb : engine::Behaviour {
    // Static, so a row of the fault table can arm it without holding the component. That also
    // means it is shared by all the worlds of this process.
    static inline bool armed = false;
    void Update() override {
        if (!armed) return;
        // Cleared before the throw, because nothing after the throw runs. Left set, it would throw
        // again in each later Update and carry over into the next row's world.
        armed = false;
        throw std::runtime_error("armed");
    }
};

// One big button in the middle of the screen; a bound call may name the operation the scenes bind it
// to (the shop's "BUYCAR", the menu's "ResetData").
Button& BigButton(TestWorld& world, const std::string& operation = "") {
    static const bool registered = [] {
        TestWorld::AddTypes([](engine::TypeRegistry& r) { r.Register<monkeytest::Till>(); });
        return true;
    }();
    (void)registered;
    GameObject& canvas = world.Create("Canvas");
    canvas.AddComponent<engine::Canvas>();
    GameObject& o = world.Create("Big", &canvas);
    o.AddComponent<engine::UiRect>().SetCentered({0.5f, 0.5f}, {0, 0}, {1600, 900});
    o.AddComponent<engine::Image>();
    Button& button = o.AddComponent<Button>();
    if (!operation.empty()) {
        o.AddComponent<monkeytest::Till>();
        engine::BoundCall call;
        call.target = "/Canvas/Big";
        call.component = "Till";
        call.operation = operation;
        EXPECT_EQ(call.Resolve(TestWorld::Registry()), "");
        button.onClick.calls.push_back(call);
    }
    return button;
}

// The world owns the button, so the pointer is good for as long as the fixture lives. One frame
// has already run when a test body starts.
struct MonkeyWorld : ::testing::Test {
    TestWorld world;
    Button* button = nullptr;
    void SetUp() override {
        button = &BigButton(world);
        world.Step();
    }
};

TEST_F(MonkeyWorld, PressesTheButtonOnScreenAndKeepsGoingWhileNothingBreaks) {
    int clicks = 0;
    // Each press adds 500 coins. The total only rises, so no promise about coins is broken and the
    // run can reach its last event.
    button->onClick.AddListener([&] {
        ++clicks;
        SettingsStore::Current().SetInt("TotalScore", SettingsStore::Current().GetInt("TotalScore") + 500);
    });
    app::Monkey monkey(world.engine(), 3);
    EXPECT_TRUE(monkey.Run(300)) << monkey.report();
    EXPECT_EQ(monkey.eventsRun(), 300);
    EXPECT_GT(clicks, 20);  // it presses through mouse events, not by calling the button
    // More frames than events: on average an event takes up more than one frame.
    EXPECT_GT(monkey.framesRun(), 300);
}

struct Fault {
    const char* name;
    std::function<void()> fault;
    const char* operation;  // bound on the button too ("" = none)
    const char* report;     // what the report must say; "" = no promise is broken
    int coins = 100;        // at the start
    const char* line = "";  // the logged line the report must name too
};

TEST(Monkey, EachBrokenPromiseStopsTheRunWithTheSeedTheEventAndTheLastEvents) {
    auto store = [] { return &SettingsStore::Current(); };
    constexpr int kPrice = gameplay::kItem1Price;
    auto charge = [&](int amount) {
        if (const int coins = store()->GetInt("TotalScore"); coins >= amount) store()->SetInt("TotalScore", coins - amount);
    };
    // Switches a chatter on: its line in every frame from now on.
    auto chatter = [](engine::LogLevel level, std::string line) {
        return [level, line] {
            auto& c = GameObject::Create("Chatter").AddComponent<monkeytest::Chatter>();
            c.level = level;
            c.line = line;
        };
    };
    const std::vector<Fault> faults = {
        {"a listener throws", [] { throw std::runtime_error("index 7 out of range"); }, "",
         "an exception was caught: Exception in a listener of a button's onClick: index 7 out of range"},
        {"an update throws", [] { Bomb::armed = true; }, "",
         "the engine's callback wrapper caught an exception: Exception in Update of"},
        {"coins fall", [&] { store()->SetInt("TotalScore", store()->GetInt("TotalScore") - 1); }, "",
         "the coins fell from 100 to 99 without a purchase"},
        {"the shop charges the price, press by press", [&] { charge(kPrice); }, "BUYCAR", "", 3000},
        {"the shop charges twice", [&] { charge(2 * kPrice); }, "BUYCAR",
         "the coins fell from 5000 to 2600 in the shop, by 2400 where the item costs 1200", 5000},
        {"the shop takes a wrong sum", [&] { charge(40); }, "BUYCAR",
         "the coins fell from 5000 to 4960 in the shop, by 40 where the item costs 1200", 5000},
        {"two charges in one press", [&] { charge(kPrice); charge(kPrice); }, "BUYCAR",
         "the coins fell from 5000 to 2600 in the shop, by 2400", 5000},
        {"a purchase overdraws", [&] { store()->SetInt("TotalScore", 100 - kPrice); }, "BUYCAR", "below zero"},
        {"progress falls", [&] { store()->SetInt("SavedQuest", 2); }, "", "\"SavedQuest\" fell from 3 to 2"},
        {"the reset clears all", [&] { store()->DeleteAll(); }, "ResetData", ""},
        {"level out of range", [&] { store()->SetInt("Level", 11); }, "", "\"Level\" is 11, outside 0..10"},
        {"half speed", [] { engine::Time::timeScale = 0.5f; }, "", "the time scale is 0.5"},
        {"an error is logged", [] { engine::Log::Error("the till is jammed"); }, "",
         "the log: ERROR first logged at event ", 100, ": the till is jammed"},
        {"a warning in every frame", chatter(engine::LogLevel::Warning, "the drawer is open"), "",
         "the log: WARN logged every frame for 60 frames, first at event ", 100, ": the drawer is open"},
        {"an expected line in every frame", chatter(engine::LogLevel::Debug, "score=100"), "", ""},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        TestWorld world;
        BigButton(world, f.operation).onClick.AddListener(f.fault);
        world.Create("Bomb").AddComponent<Bomb>();
        store()->SetInt("TotalScore", f.coins);
        store()->SetInt("SavedQuest", 3);
        world.Step();

        app::Monkey monkey(world.engine(), 11);
        const bool ok = monkey.Run(200);
        if (!*f.report) {
            EXPECT_TRUE(ok) << monkey.report();
            continue;
        }
        ASSERT_FALSE(ok);
        const std::string& r = monkey.report();
        EXPECT_NE(r.find(f.report), std::string::npos) << r;
        EXPECT_NE(r.find(f.line), std::string::npos) << r;
        EXPECT_NE(r.find("with seed 11 at event " + std::to_string(monkey.eventsRun()) + " "), std::string::npos)
            << r;
        EXPECT_NE(r.find("last events:\n  event "), std::string::npos) << r;
        EXPECT_NE(r.find(" /Canvas/Big"), std::string::npos) << r;  // pressed (or dragged and let go) there
        EXPECT_LT(monkey.eventsRun(), 200);
    }
}

// Counts the frames it ran and, when `every` is set, adds a coin each `every` frames: the progress moving on.
class Earner : public engine::Behaviour {
public:
    int every = 0;
    int frames = 0;
    void Update() override {
        if (every > 0 && ++frames % every == 0)
            SettingsStore::Current().SetInt("TotalScore", SettingsStore::Current().GetInt("TotalScore") + 1);
    }
};

// The only button hides itself when pressed and nothing is left to tap: a minute of play later that is a soft
// lock, reported with the command that plays the run again; a screen where the progress still moves on, or
// where the button stays, is not one.
TEST(Monkey, AMinuteWithNoSceneChangeNoProgressAndNothingToPressIsASoftLock) {
    struct Case {
        const char* name;
        bool hides;
        int earnEvery;  // frames; 0: never
        bool stuck;
    };
    const Case cases[] = {
        {"the button hides itself", true, 0, true},
        {"the button hides itself, but coins come in every 50 s", true, 50 * 60, false},
        {"the button stays", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        Button& button = BigButton(world);
        if (c.hides) button.onClick.AddListener([&button] { button.gameObject().SetActive(false); });
        world.Create("Earner").AddComponent<Earner>().every = c.earnEvery;
        world.Step();
        app::Monkey monkey(world.engine(), 11);
        const bool ok = monkey.Run(600);
        const std::string& r = monkey.report();
        if (!c.stuck) {
            EXPECT_TRUE(ok) << r;
            EXPECT_GT(monkey.framesRun(), 3 * 3600);  // long enough for a minute's lock several times over
            continue;
        }
        ASSERT_FALSE(ok);
        EXPECT_NE(r.find("soft lock: 60 s of play in " + world.scene().name() +
                         " with no scene change, no progress and nothing on screen to press, since event "),
                  std::string::npos)
            << r;
        EXPECT_NE(r.find("rerun: schoolday --headless --monkey 11 --events " + std::to_string(monkey.eventsRun()) +
                         "\n"),
                  std::string::npos)
            << r;
        EXPECT_LT(monkey.eventsRun(), 600);
    }
}

TEST(Monkey, TheSameSeedBreaksAtTheSameEventOfTheSameFrame) {
    // Builds the world and the press counter anew on each call, so the seed is the only thing that
    // two calls share.
    auto runOnce = [](std::uint32_t seed) {
        TestWorld world;
        int clicks = 0;
        BigButton(world).onClick.AddListener([&clicks] {
            if (++clicks == 5) throw std::logic_error("the fifth press");
        });
        world.Step();
        app::Monkey monkey(world.engine(), seed);
        EXPECT_FALSE(monkey.Run(1000));
        // Keeps only the first line, which holds the fault, the seed and the event.
        return monkey.report().substr(0, monkey.report().find('\n'));
    };
    const std::string first = runOnce(21);
    EXPECT_NE(first.find("the fifth press"), std::string::npos) << first;
    EXPECT_NE(first.find("with seed 21 at event "), std::string::npos) << first;
    EXPECT_EQ(runOnce(21), first);
}

TEST_F(MonkeyWorld, TypesNamesIntoAFieldItFocusedByTapping) {
    // The fixture's button is 1600 by 900 around the same centre as the field, so it is switched
    // off to leave the field as the target.
    button->gameObject().SetActive(false);
    GameObject& canvas = *world.Find("/Canvas");
    GameObject& fieldObject = world.Create("Name", &canvas);
    fieldObject.AddComponent<engine::UiRect>().SetCentered({0.5f, 0.5f}, {0, 0}, {800, 120});
    fieldObject.AddComponent<engine::Image>();
    engine::InputField& field = fieldObject.AddComponent<engine::InputField>();
    std::vector<std::string> ended;
    field.onEndEdit.AddListener([&](const std::string& text) { ended.push_back(text); });
    world.Step();

    app::Monkey monkey(world.engine(), 5);
    EXPECT_TRUE(monkey.Run(400)) << monkey.report();
    // One finished edit is enough; which text was typed is left open.
    EXPECT_FALSE(ended.empty());
}

}  // namespace
