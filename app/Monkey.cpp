/*
 * Plays the game with seeded random input and stops at the first broken rule. Run draws one action
 * per event; the action finds its targets through the UI, queues input and advances the engine
 * through Frames, which calls Check after every frame. Check compares the log, the saved values
 * and the scene with those of the frame before, and Fail turns a breach into a report and sets the
 * flag that ends the loops. Allow must see a press before its frames run, because Check accepts a
 * fall in coins or saved progress only with that permission. The draws come from one seeded
 * generator, so their order is part of what makes a run repeatable.
 */
#include "app/Monkey.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"
#include "front_end/gameplay.h"

namespace app {

namespace {

constexpr std::size_t kEventsKept = 20;
constexpr std::size_t kLogKept = 30;
// Compared with the active scene's name to choose the action weights; a scene with any other name
// gets the menu weights.
constexpr const char* kPlayScene = "MainScene";
constexpr double kStuckSeconds = 60.0;  // of play with nothing moving on: a soft lock
constexpr long kStuckLookEvery = 15;    // frames between two looks for something to press

// Names as players type them, and as they should not: empty, accents, another script, quotes that would
// break a query built from text, format directives, a very long one.
const std::vector<std::string> kNames = {
    "Ada", "", "Zoë", "名前", "Robert'); DROP TABLE settings;--", "%s%n{}{0}", "  ", "Tina\tTab",
    std::string(300, 'x'), "O'Neil \"Q\"", "\xF0\x9F\x8E\x92 bag",
};

using engine::InputEvent;
using engine::Key;

// Finds the log line that describes a caught exception, so that Check can quote it. Both wordings
// must match what the engine logs: a changed prefix would leave the exception to be reported as an
// ordinary error line.
bool IsCaughtException(const engine::LogLine& line) {
    if (line.level != engine::LogLevel::Error) return false;
    const std::string& m = line.message;
    return m.starts_with("Exception in ") || (m.starts_with("bound call ") && m.find(" threw") != std::string::npos);
}

}  // namespace

// ---- the draws ----

std::uint32_t Monkey::Random::Below(std::uint32_t n) {
    // One possible outcome needs no draw, so the generator does not advance here. Changing that
    // would shift every later choice of a given seed.
    if (n <= 1) return 0;
    // Masking and drawing again keeps all results equally likely, where a remainder would favour
    // the low ones. For n = 1000 the mask is 1023, and a draw of 1000 to 1023 is thrown away.
    const std::uint32_t mask = std::bit_ceil(n) - 1u;  // n <= 2^31 in every use here
    for (;;) {
        const std::uint32_t r = static_cast<std::uint32_t>(bits_()) & mask;
        if (r < n) return r;
    }
}

int Monkey::Random::Between(int lo, int hi) {
    // An empty or reversed range gives lo, again without a draw.
    if (hi <= lo) return lo;
    // Both ends are included: Between(1, 3) asks for Below(3), gets 0 to 2 and returns 1 to 3.
    return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo) + 1u));
}

// Keeps the upper 24 of 32 bits, which a float holds exactly. The largest result is 16777215 /
// 16777216, so 1 is never reached by rounding.
float Monkey::Random::Unit() { return static_cast<float>(static_cast<std::uint32_t>(bits_()) >> 8) / 16777216.0f; }

// ---- the run ----

Monkey::Monkey(engine::Engine& engine, std::uint32_t seed)
    : engine_(engine),
      ui_(engine.GetSystem<engine::UiSystem>()),
      seed_(seed),
      random_(seed),
      watch_(engine.frameStep),
      stuckLimit_(std::max(1L, std::lround(kStuckSeconds / (engine.frameStep > 0.0f ? engine.frameStep : 1.0f / 60.0f)))) {}

// Returns true when all events ran without a breach. The values read first are the baseline for
// Check, so they must be taken before any frame runs; otherwise the first comparison would be
// against stale numbers.
bool Monkey::Run(long events) {
    engine::SettingsStore& store = engine::SettingsStore::Current();
    lastLevel_ = store.GetInt("Level");
    lastSavedQuest_ = store.GetInt("SavedQuest");
    lastCoins_ = store.GetInt("TotalScore");
    // The engine's counter may already be above zero, so Check looks for a change from this value
    // rather than for a nonzero count.
    caughtBefore_ = engine::Engine::caughtExceptions;
    lastScene_ = &engine_.activeScene();
    lastSceneName_ = lastScene_->name();
    // What the first scene logged as it loaded is the run's too.
    const std::vector<engine::LogLine> loading = engine::Log::Take();
    for (const engine::LogLine& line : loading) {
        lastLog_.push_back(fmt::format("{} {}", engine::Log::LevelName(line.level), line.message));
        if (lastLog_.size() > kLogKept) lastLog_.pop_front();
    }
    // The loading lines go through the watch as a frame of their own, so an error logged while
    // loading fails the run before the first event.
    if (const std::vector<std::string> logged =
            watch_.Frame(loading, [this] { return fmt::format("the start (scene {})", lastSceneName_); });
        !logged.empty()) {
        Fail("the log: " + logged.front());
        return false;
    }
    // The actions use the UI pointer without testing it, so a run without a UI system has to end
    // here.
    if (!ui_) {
        Fail("the engine has no UI system to press");
        return false;
    }
    for (event_ = 1; event_ <= events && !failed_; ++event_) {
        // Permissions last for one event at most: a purchase allowed by an earlier press must not
        // excuse a loss of coins now.
        purchaseAllowed_ = resetAllowed_ = false;
        // Per mille of each action: press, type, stick, drag, back, wait, tap anywhere, then the clock. In
        // the play scene the stick and the waits count for more, as they do for a player.
        static constexpr std::uint32_t kMenus[] = {420, 80, 160, 60, 40, 200, 38};
        // Each row adds up to 998, which leaves 2 in 1000 for the clock jump. A changed weight has
        // to be balanced by another, or the clock's share changes with it.
        static constexpr std::uint32_t kPlay[] = {300, 20, 350, 40, 10, 250, 28};
        const std::uint32_t* mix = engine_.activeScene().name() == kPlayScene ? kPlay : kMenus;
        // The loop below takes each weight off the draw until the rest fits. With the menu
        // weights, 510 becomes 90 after the presses and 10 after the typing; 10 is below 160, so
        // the stick is chosen. A draw of 999 passes all seven weights and reaches the clock.
        std::uint32_t pick = random_.Below(1000);
        int action = 0;
        while (action < 7 && pick >= mix[action]) pick -= mix[action++];
        switch (action) {
            case 0: PressSomething(); break;
            case 1: TypeName(); break;
            case 2: PushStick(); break;
            case 3: DragSomething(); break;
            case 4: HoldBack(); break;
            case 5: Wait(); break;
            case 6: TapAnywhere(); break;
            default: JumpClock(); break;
        }
    }
    --event_;  // the loop counted one past the last event run
    return !failed_;
}

std::string Monkey::Summary() const {
    std::string scenes;
    // The number beside each scene is the frames spent in it, as Check counts one per frame, not
    // the times it was entered.
    for (const auto& [name, frames] : scenes_) scenes += fmt::format("{}{}:{}", scenes.empty() ? "" : ",", name, frames);
    return fmt::format("monkey seed {} events {} frames {} scenes {}: {}", seed_, event_, frames_, scenes,
                       failed_ ? "FAILED" : "ok");
}

// Lists what a tap can act on at this moment. The list is made afresh for each use, because any
// frame may move, cover or remove an element.
std::vector<Monkey::Target> Monkey::Targets() const {
    std::vector<Target> out;
    std::vector<const engine::Component*> seen;
    const glm::vec2 screen(ui_->screenSize());
    for (const engine::UiElement& e : ui_->Elements()) {
        if (!e.raycastTarget || e.box.Empty() || !e.object) continue;
        // Boxes are in canvas units while the pointer events and the raycast take screen pixels,
        // so the centre is converted before the bounds test.
        const glm::vec2 centre = ui_->CanvasToScreen(e.box.center());
        if (centre.x < 0 || centre.y < 0 || centre.x >= screen.x || centre.y >= screen.y) continue;
        // Only what a tap at the centre reaches, once per handler (a button's label is the button).
        const engine::Ref<engine::Component> handler = engine::UiSystem::HandlerFor(ui_->Raycast(centre));
        const engine::Component* h = handler.TryGet();
        // The handler must sit on this very element's object. A covered element finds another
        // object's handler, and a label finds its button's; both are dropped here, and the button
        // enters the list through its own element.
        if (!h || &h->gameObject() != e.object.TryGet()) continue;
        // Several elements can belong to one object and lead to the same handler; listing it twice
        // would double its chance of being drawn.
        if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
        seen.push_back(h);
        // A greyed-out button takes the tap and does nothing; taps anywhere still try those.
        if (const auto* button = dynamic_cast<const engine::Button*>(h); button && !button->interactable) continue;
        out.push_back({e.object, centre, dynamic_cast<const engine::InputField*>(h) != nullptr});
    }
    return out;
}

// Presses one target and then lets the game run up to ten more frames, so that what the press
// started can show before the next event.
void Monkey::PressSomething() {
    const std::vector<Target> targets = Targets();
    if (targets.empty()) {
        Note("press: nothing on screen to press; wait 10 frames");
        Frames(10);
        return;
    }
    // Half the time the button pressed least so far, so that the run goes on to the screens behind the
    // ones it knows (the first of them on a tie); else any.
    std::size_t index = random_.Below(static_cast<std::uint32_t>(targets.size()));
    if (random_.OneIn(2)) {
        // Counts are kept by object path rather than by object, so a button that is built again
        // under the same path keeps its history.
        auto timesPressed = [this](const Target& t) {
            const auto it = presses_.find(t.object ? t.object->Path() : std::string());
            return it == presses_.end() ? 0L : it->second;
        };
        // The search starts from the random index and moves only to a strictly smaller count. With
        // counts 3, 1, 1 it goes from index 0 to 1, but stays at index 2 if it started there.
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (timesPressed(targets[i]) < timesPressed(targets[index])) index = i;
    }
    const Target& t = targets[index];
    // Counted before the click, whose frames may load another scene and take the object away.
    if (t.object) ++presses_[t.object->Path()];
    // Mostly taps; now and then a long hold, as on a pedal.
    const int hold = random_.OneIn(8) ? random_.Between(10, 90) : random_.Between(1, 3);
    // Noted before the input is queued, so that a failure during the press finds it as the last
    // event in the report.
    Note(fmt::format("press {} (hold {} frames)", t.object ? t.object->Path() : "?", hold));
    Click(t.centre, hold);
    Frames(random_.Between(1, 10));
}

// Types into the focused field, or first clicks a field on screen to focus it. Whether the click
// really gave focus is not checked; the text is sent either way.
void Monkey::TypeName() {
    if (!ui_->focusedField()) {
        std::vector<Target> fields = Targets();
        std::erase_if(fields, [](const Target& t) { return !t.inputField; });
        if (fields.empty()) {
            // Typing where nothing takes it: the keys still reach the game (WASD is the stick's).
            const std::string& name = kNames[random_.Below(static_cast<std::uint32_t>(kNames.size()))];
            Note(fmt::format("type '{}' with no field focused", name));
            Queue(InputEvent::TextTyped(name));
            if (Frames(1)) Frames(1);
            return;
        }
        const Target& t = fields[random_.Below(static_cast<std::uint32_t>(fields.size()))];
        Note(fmt::format("focus the field {}", t.object ? t.object->Path() : "?"));
        Click(t.centre, 1);
        if (failed_) return;
    }
    // Name, backspaces and confirmation are all drawn before the typing begins, so the note can
    // state the whole plan.
    std::string name = kNames[random_.Below(static_cast<std::uint32_t>(kNames.size()))];
    const int backspaces = random_.OneIn(3) ? random_.Between(1, 4) : 0;
    const bool confirm = !random_.OneIn(4);
    Note(fmt::format("type '{}', {} backspaces, {}", name, backspaces, confirm ? "return" : "no return"));
    // A few characters a frame, as fingers type.
    for (std::size_t at = 0; at < name.size() && !failed_;) {
        // Takes 1 to 6 bytes a frame, never past the end. The name of 300 letters thus needs
        // between 50 and 300 frames, and the empty one skips the loop and goes straight to the
        // keys.
        const std::size_t n = std::min<std::size_t>(name.size() - at, static_cast<std::size_t>(random_.Between(1, 6)));
        Queue(InputEvent::TextTyped(name.substr(at, n)));
        at += n;
        Frames(1);
    }
    // Down and up go into separate frames, so each backspace is a full press of its own; the
    // return key below is handled the same way.
    for (int i = 0; i < backspaces && !failed_; ++i) {
        Queue(InputEvent::KeyDown(Key::Backspace));
        Frames(1);
        Queue(InputEvent::KeyUp(Key::Backspace));
        Frames(1);
    }
    if (confirm && !failed_) {
        Queue(InputEvent::KeyDown(Key::Return));
        Frames(1);
        Queue(InputEvent::KeyUp(Key::Return));
        Frames(1);
    }
}

// Steers with one held key in a third of the cases, else with the gamepad's left stick.
void Monkey::PushStick() {
    const int frames = random_.Between(5, 60);
    if (random_.OneIn(3)) {
        static constexpr Key kKeys[] = {Key::W, Key::A, Key::S, Key::D, Key::UpArrow, Key::DownArrow, Key::LeftArrow,
                                        Key::RightArrow};
        const Key key = kKeys[random_.Below(8)];
        Note(fmt::format("hold the key {} for {} frames", engine::KeyName(key), frames));
        Queue(InputEvent::KeyDown(key));
        Frames(frames);
        // The key is let go in the same event, so that it does not stay held through later ones.
        // After a failure the release is still queued, but Frames then runs nothing.
        Queue(InputEvent::KeyUp(key));
        Frames(1);
        return;
    }
    // Stretches the range from 0..1 to -1..1: a draw of 0.75 becomes 0.5. The axes are drawn
    // apart, so diagonal pushes can reach the corners.
    const float x = random_.Unit() * 2.0f - 1.0f, y = random_.Unit() * 2.0f - 1.0f;
    Note(fmt::format("push the stick to ({:.2f}, {:.2f}) for {} frames", x, y, frames));
    Queue(InputEvent::PadAxis(engine::GamepadAxis::LeftX, x));
    Queue(InputEvent::PadAxis(engine::GamepadAxis::LeftY, y));
    Frames(frames);
    // An axis keeps its last value until a new one arrives, so both are set back to the middle to
    // end the push.
    Queue(InputEvent::PadAxis(engine::GamepadAxis::LeftX, 0.0f));
    Queue(InputEvent::PadAxis(engine::GamepadAxis::LeftY, 0.0f));
    Frames(1);
}

void Monkey::DragSomething() {
    const std::vector<Target> targets = Targets();
    if (targets.empty()) {
        Note("drag: nothing on screen; wait 10 frames");
        Frames(10);
        return;
    }
    const Target& t = targets[random_.Below(static_cast<std::uint32_t>(targets.size()))];
    const int steps = random_.Between(3, 60);
    // The end lies up to 300 pixels away on each axis and is not clamped, so a drag may leave the
    // screen.
    const glm::vec2 to = t.centre + glm::vec2(random_.Unit() * 600.0f - 300.0f, random_.Unit() * 600.0f - 300.0f);
    Note(fmt::format("drag {} by ({:.0f}, {:.0f}) in {} frames", t.object ? t.object->Path() : "?",
                     to.x - t.centre.x, to.y - t.centre.y, steps));
    // The start may be a button, so its permission is needed before the pointer goes down.
    Allow(engine::UiSystem::HandlerFor(ui_->Raycast(t.centre)).TryGet());
    Queue(InputEvent::MouseDown(t.centre));
    if (!Frames(1)) return;
    for (int i = 1; i <= steps; ++i) {
        // Moves in equal parts: with 4 steps the first goes a quarter of the way, and the last has
        // the factor 1 and arrives at the end point.
        Queue(InputEvent::MouseMove(t.centre + (to - t.centre) * (static_cast<float>(i) / static_cast<float>(steps))));
        if (!Frames(1)) return;
    }
    // Looked up again for the release, since the pointer is now elsewhere and the screen may have
    // changed during the drag.
    Allow(engine::UiSystem::HandlerFor(ui_->Raycast(to)).TryGet());
    Queue(InputEvent::MouseUp(to));
    Frames(1);
}

void Monkey::HoldBack() {
    const int frames = random_.Between(1, 30);
    // Drawn once and used for both halves, so the device that pressed is the one that releases.
    const bool pad = random_.OneIn(3);
    Note(fmt::format("hold the back key ({}) for {} frames", pad ? "gamepad B" : "escape", frames));
    Queue(pad ? InputEvent::PadDown(engine::GamepadButton::B) : InputEvent::KeyDown(Key::Escape));
    Frames(frames);
    Queue(pad ? InputEvent::PadUp(engine::GamepadButton::B) : InputEvent::KeyUp(Key::Escape));
    Frames(1);
}

void Monkey::Wait() {
    // Mostly short; sometimes long enough for timers: logo screens, hints, the level's countdown.
    const int frames = random_.OneIn(150) ? random_.Between(600, 3600) : random_.Between(1, 90);
    Note(fmt::format("wait {} frames", frames));
    Frames(frames);
}

void Monkey::TapAnywhere() {
    const glm::vec2 screen(ui_->screenSize());
    const glm::vec2 at(random_.Unit() * screen.x, random_.Unit() * screen.y);
    Note(fmt::format("tap at ({:.0f}, {:.0f})", at.x, at.y));
    Click(at, 1);
    Frames(1);
}

void Monkey::JumpClock() {
    const int hours = random_.Between(1, 30);
    Note(fmt::format("move the device clock {} hours on", hours));
    // The callback takes seconds, so 30 hours are passed as 108000. Without a callback the clock
    // stays as it is and the event is just one frame.
    if (onClockJump) onClockJump(static_cast<std::int64_t>(hours) * 3600);
    Frames(1);
}

void Monkey::Click(glm::vec2 at, int holdFrames) {
    // Must come before the frames below: Check runs inside them and would report a purchase that
    // had not been allowed yet.
    Allow(engine::UiSystem::HandlerFor(ui_->Raycast(at)).TryGet());
    Queue(InputEvent::MouseDown(at));
    // At least one frame separates down from up, even for a hold of zero. After a failure the
    // release is left out, as no frame would read it.
    if (!Frames(std::max(1, holdFrames))) return;
    Queue(InputEvent::MouseUp(at));
    Frames(1);
}

// A press on the shop's buy button may spend coins; on the main menu's reset it may clear everything.
void Monkey::Allow(const engine::Component* handler) {
    // A null handler, from a tap on nothing, also ends here, as the cast of null gives null.
    const auto* button = dynamic_cast<const engine::Button*>(handler);
    if (!button) return;
    // Flags are only set here, never cleared, so the start and the end of a drag can each add a
    // permission.
    for (const engine::BoundCall& call : button->onClick.calls) {
        if (call.operation == "BUYCAR") purchaseAllowed_ = true;
        if (call.operation == "ResetData") resetAllowed_ = true;
    }
}

void Monkey::Queue(const InputEvent& e) const { engine::Input::Queue(e); }

// Advances up to count frames and checks after each one, so a breach is reported in the frame that
// caused it. Once the run has failed it does nothing and returns false, which lets callers go on
// to their end without harm.
bool Monkey::Frames(int count) {
    for (int i = 0; i < count && !failed_; ++i) {
        engine_.Frame(engine_.frameStep);
        ++frames_;
        Check();
    }
    return !failed_;
}

// Tests one finished frame. Exceptions come before the general log rules so that they get the more
// exact report, and the remembered values are updated only after all tests have passed.
bool Monkey::Check() {
    ++scenes_[engine_.activeScene().name()];
    std::string exception;
    const std::vector<engine::LogLine> lines = engine::Log::Take();
    for (const engine::LogLine& line : lines) {
        if (exception.empty() && IsCaughtException(line)) exception = line.message;
        lastLog_.push_back(fmt::format("{} {}", engine::Log::LevelName(line.level), line.message));
        if (lastLog_.size() > kLogKept) lastLog_.pop_front();
    }
    // The baseline never needs updating, because the first rise already ends the run.
    if (engine::Engine::caughtExceptions != caughtBefore_) {
        Fail(fmt::format("the engine's callback wrapper caught an exception{}{}", exception.empty() ? "" : ": ",
                         exception));
        return false;
    }
    // Covers exceptions that were logged without a rise in the engine's counter.
    if (!exception.empty()) {
        Fail("an exception was caught: " + exception);
        return false;
    }
    if (const std::vector<std::string> logged = watch_.Frame(lines,
                                                             [this] {
                                                                 return fmt::format("event {} (frame {}, scene {})",
                                                                                    event_, engine::Time::frameCount,
                                                                                    engine_.activeScene().name());
                                                             });
        !logged.empty()) {
        Fail("the log: " + logged.front());
        return false;
    }

    const engine::SettingsStore& store = engine::SettingsStore::Current();
    const int level = store.GetInt("Level"), savedQuest = store.GetInt("SavedQuest"),
              coins = store.GetInt("TotalScore");
    if (level < 0 || level > 10) {
        Fail(fmt::format("\"Level\" is {}, outside 0..10 (was {})", level, lastLevel_));
        return false;
    }
    // Saved progress may rise or stay, but falls only in an event that pressed the reset.
    if (savedQuest < lastSavedQuest_ && !resetAllowed_) {
        Fail(fmt::format("\"SavedQuest\" fell from {} to {} without the reset button", lastSavedQuest_, savedQuest));
        return false;
    }
    // A reset excuses any fall in coins, so the price test is skipped for it.
    if (coins < lastCoins_ && !resetAllowed_) {
        if (!purchaseAllowed_) {
            Fail(fmt::format("the coins fell from {} to {} without a purchase", lastCoins_, coins));
            return false;
        }
        // One press buys once, at the item's price: a double charge or a wrong price is a fault.
        if (lastCoins_ - coins != gameplay::kItem1Price) {
            Fail(fmt::format("the coins fell from {} to {} in the shop, by {} where the item costs {}", lastCoins_,
                             coins, lastCoins_ - coins, gameplay::kItem1Price));
            return false;
        }
        // The permission is used up by one purchase. A second fall in a later frame of the same
        // event is reported, unless another press has allowed it.
        purchaseAllowed_ = false;
    }
    // Reached by falls that were permitted above, so a purchase at the right price still fails if
    // the coins did not cover it.
    if (coins < 0) {
        Fail(fmt::format("the coins are {}, below zero (were {})", coins, lastCoins_));
        return false;
    }
    // Exact comparison is meant: the game is expected to be either paused or at normal speed, and
    // anything between breaks the rule.
    if (engine::Time::timeScale != 0.0f && engine::Time::timeScale != 1.0f) {
        Fail(fmt::format("the time scale is {}, neither 0 nor 1", engine::Time::timeScale));
        return false;
    }
    const engine::Scene* scene = &engine_.activeScene();
    // Worked out before the remembered values are overwritten. The name is compared as well as the
    // address, since a new scene may be placed where the old one was.
    const bool moved = scene != lastScene_ || scene->name() != lastSceneName_ || level != lastLevel_ ||
                       savedQuest != lastSavedQuest_ || coins != lastCoins_;
    lastScene_ = scene;
    if (scene->name() != lastSceneName_) lastSceneName_ = scene->name();
    if (!CheckStuck(moved)) return false;
    lastLevel_ = level;
    lastSavedQuest_ = savedQuest;
    lastCoins_ = coins;
    return true;
}

// Counts frames in which neither scene, level, quest nor coins changed, and fails once they reach
// the limit.
bool Monkey::CheckStuck(bool moved) {
    if (moved) {
        stuckFrames_ = 0;
        return true;
    }
    // Only the first still frame writes this text, so the report names where the standstill began.
    if (stuckFrames_ == 0)
        stuckSince_ = fmt::format("event {} (frame {})", event_, engine::Time::frameCount);
    ++stuckFrames_;
    // Something a tap reaches is a way on; looked for now and then, as the screen changes slowly.
    if (stuckFrames_ % kStuckLookEvery == 0 && !Targets().empty()) {
        stuckFrames_ = 0;
        return true;
    }
    if (stuckFrames_ < stuckLimit_) return true;
    Fail(fmt::format("soft lock: {:.0f} s of play in {} with no scene change, no progress and nothing on screen to "
                     "press, since {}",
                     static_cast<double>(stuckFrames_) * engine_.frameStep, lastSceneName_, stuckSince_));
    return false;
}

void Monkey::Note(std::string what) {
    lastEvents_.push_back(fmt::format("event {} (frame {}, scene {}): {}", event_, engine::Time::frameCount,
                                      engine_.activeScene().name(), what));
    // Trimmed after adding, so the list keeps the newest 20 and the current event is always among
    // them.
    if (lastEvents_.size() > kEventsKept) lastEvents_.pop_front();
    if (trace) std::fprintf(stderr, "%s\n", lastEvents_.back().c_str());
}

// Stores the report and raises the flag; it does not unwind anything itself. Callers have to
// return at once, or a later breach in the same frame would replace the first report.
void Monkey::Fail(const std::string& why) {
    failed_ = true;
    std::string r = fmt::format("monkey: invariant broken with seed {} at event {} (frame {}, scene {}): {}\n", seed_,
                                event_, engine::Time::frameCount, engine_.activeScene().name(), why);
    r += "last events:\n";
    for (const std::string& e : lastEvents_) r += "  " + e + "\n";
    r += "last log lines:\n";
    for (const std::string& l : lastLog_) r += "  " + l + "\n";
    // The seed restores the draws and the event number is a sufficient length, since the run
    // stopped within that event.
    r += fmt::format("rerun: schoolday --headless --monkey {} --events {}\n", seed_, event_);
    report_ = std::move(r);
}

}  // namespace app
