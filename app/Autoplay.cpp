/*
 * Turns an autoplay request into a played run and a table of results. The request text is checked
 * against the known plans, and a separate pass works out how far the saved progress must be raised
 * for the levels asked for. The run is one Runner that ticks a plan's steps between fixed engine
 * frames: a step looks and acts through the context and the hands, the hands queue input events,
 * and the next frame takes them in. The Runner lives through the whole request, so a level starts
 * from wherever the one before left the game.
 */
#include "app/Autoplay.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

#include "app/AutoplayPlan.h"
#include "app/LogWatch.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"

namespace app {

namespace {

constexpr int kLevels = 10;

// A level number, optionally followed by the letter of one of its alternative plans: "3", "3b".
bool ParseLevelNumber(std::string_view text, int& out, std::string& variant) {
    // from_chars stops at the first character that is not part of the number, and the rest is
    // taken as the variant: "3b" gives 3 and "b", while "3" gives an empty variant. The outputs
    // are written only after every check has passed, so a false return leaves them untouched.
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || value < 1 || value > kLevels) return false;
    const std::string letters(end, text.data() + text.size());
    if (!HasLevelPlan(value, letters)) return false;
    out = value;
    variant = letters;
    return true;
}

// Without an argument any call of the operation matches, whatever it carries. With one, the call
// must hold an integer number equal to it; the type is tested before the value is read, so a text
// or missing argument is simply no match.
bool CallMatches(const engine::BoundCall& call, std::string_view operation, std::optional<int> argument) {
    if (call.operation != operation) return false;
    if (!argument) return true;
    return call.argument.is_number_integer() && call.argument.get<int>() == *argument;
}

// One matching call is enough, even if the click runs others too; a button without calls matches
// nothing.
bool ButtonRuns(const engine::Button& button, std::string_view operation, std::optional<int> argument) {
    return std::any_of(button.onClick.calls.begin(), button.onClick.calls.end(),
                       [&](const engine::BoundCall& call) { return CallMatches(call, operation, argument); });
}

glm::vec3 Flat(glm::vec3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace

AutoplayRequest ParseAutoplayRequest(std::string_view text, std::string& error) {
    AutoplayRequest request;
    error.clear();
    if (text == "frontend") {
        request.frontEnd = true;
        return request;
    }
    if (text == "all") {
        for (int level = 1; level <= kLevels; ++level) request.levels.push_back(level);
        // Kept as long as the level list, since the two are read by the same position; the empty
        // string selects the primary plan.
        request.variants.assign(request.levels.size(), std::string());
        return request;
    }
    std::size_t start = 0;
    // The bound includes the end of the text so that an empty last entry is still looked at: for
    // "1," the start becomes 2, equal to the size, and the empty piece is refused. An empty
    // request is refused the same way.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        int level = 0;
        std::string variant;
        if (!ParseLevelNumber(text.substr(start, comma - start), level, variant)) {
            error = fmt::format("--autoplay needs 'all' or a level number (1 to {}, or one with the letter of an "
                                "alternative plan: {}), a comma list of them, or 'frontend'; '{}' is none of these",
                                kLevels, fmt::join(AlternativePlanNames(), ", "), text);
            // Entries before the bad one are already stored, as level 1 is for "1,x"; clearing
            // both lists means that an error never comes with half a request.
            request.levels.clear();
            request.variants.clear();
            return request;
        }
        request.levels.push_back(level);
        request.variants.push_back(std::move(variant));
        start = comma + 1;
    }
    return request;
}

// Walks the list in order as if each winning plan succeeds, tracking which level index would be
// open. With savedQuest 0 and levels 1, 4, 5: level 1 (index 0) is open and its win opens 1; level
// 4 (index 3) is locked, so needed and open become 3 and its win opens 4; level 5 (index 4) is
// then open. The result is 3, with only the second entry marked as prepared.
AutoplayPreparation PrepareProgress(const AutoplayRequest& request, int savedQuest) {
    AutoplayPreparation preparation;
    int open = savedQuest;  // the highest level index the level selection opens at this point of the run
    int needed = savedQuest;
    for (std::size_t i = 0; i < request.levels.size(); ++i) {
        const int index = request.levels[i] - 1;
        const std::string variant = i < request.variants.size() ? request.variants[i] : std::string();
        const bool locked = index > open;
        preparation.fromPreparedStore.push_back(locked);
        // open is never below needed, so a locked index is above both and this assignment can only
        // raise them.
        if (locked) needed = open = index;
        // A win opens the next level; a plan that stops at its hook leaves the level unwon.
        if (LevelPlan(request.levels[i], variant).winsLevel) open = std::max(open, index + 1);
    }
    if (needed > savedQuest) preparation.savedQuest = needed;
    return preparation;
}

std::string FormatResultLine(const AutoplayResult& r) {
    // The won flag means that every step was done; winsLevel then decides the word, so a plan that
    // stops at its hook prints "done" and gets no reason.
    const char* outcome = r.won ? (r.winsLevel ? "won" : "done") : "lost";
    std::string line = fmt::format("{}: {} sim {:.1f} s frames {} coins {} -> {} wall {:.0f} ms", r.name, outcome,
                                   r.simSeconds, r.frames, r.coinsBefore, r.coinsAfter, r.wallMs);
    if (r.fromPreparedStore) line += " (from a prepared store)";
    if (!r.won) line += " reason: " + (r.reason.empty() ? std::string("unknown") : r.reason);
    return line;
}

std::string FormatTotalLine(const std::vector<AutoplayResult>& results) {
    AutoplayResult total;
    int won = 0;
    for (const AutoplayResult& r : results) {
        won += r.won ? 1 : 0;
        total.simSeconds += r.simSeconds;
        total.frames += r.frames;
        total.wallMs += r.wallMs;
    }
    // Coins are the balance at both ends of the run, not a sum, because one level's balance
    // carries over to the next: 1500 -> 3000 followed by 3000 -> 4000 totals 1500 -> 4000. With no
    // results both are 0.
    const int before = results.empty() ? 0 : results.front().coinsBefore;
    const int after = results.empty() ? 0 : results.back().coinsAfter;
    return fmt::format("total: {} of {} won sim {:.1f} s frames {} coins {} -> {} wall {:.0f} ms", won,
                       results.size(), total.simSeconds, total.frames, before, after, total.wallMs);
}

// ---- hands ----

const std::vector<engine::UiElement>& AutoplayHands::ElementsNow() const {
    // The frame number is the key of this cache. Without a UI system an empty list is stored for
    // the frame, so callers need no case of their own for it.
    if (elementsFrame_ != engine::Time::frameCount) {
        const engine::UiSystem* ui = engine_.GetSystem<engine::UiSystem>();
        elements_ = ui ? ui->Elements() : std::vector<engine::UiElement>{};
        elementsFrame_ = engine::Time::frameCount;
    }
    return elements_;
}

bool AutoplayHands::AnyActiveButtonRuns(std::string_view operation, std::optional<int> argument) const {
    // Two caches sit behind this look: all buttons of the loaded scenes, kept until the structure
    // or the scenes change, and the active ones among them, kept for one frame. The reset count is
    // part of the key as well, so an equal frame number from before a reset does not pass for the
    // same frame.
    const bool sameFrame = activeFrame_ == engine::Time::frameCount && activeResets_ == engine::Time::resets;
    // A scene loaded or let go between two looks in one frame makes or frees objects, and that shows
    // in the structure version; the list of scenes is compared once a frame.
    if (!sameFrame || buttonsVersion_ != engine::GameObject::structureVersion()) {
        std::vector<engine::Scene*> scenes = engine_.scenes().loadedScenes();
        if (buttonsScenes_.empty() || buttonsVersion_ != engine::GameObject::structureVersion() ||
            scenes != buttonsScenes_) {
            buttons_.clear();
            for (engine::Scene* scene : scenes)
                scene->ForEachObject([&](engine::GameObject& o) {
                    for (const engine::Ref<engine::Button>& b : o.GetComponents<engine::Button>()) buttons_.push_back(b);
                });
            buttonsVersion_ = engine::GameObject::structureVersion();
            buttonsScenes_ = std::move(scenes);
            // The active list holds plain pointers taken from the old button list, so it must be
            // rebuilt even when the frame has not changed.
            activeStale_ = true;
        }
    }
    if (activeStale_ || !sameFrame) {
        activeButtons_.clear();
        for (const engine::Ref<engine::Button>& ref : buttons_)
            if (const engine::Button* button = ref.TryGet(); button && button->gameObject().activeInHierarchy())
                activeButtons_.push_back(button);
        activeFrame_ = engine::Time::frameCount;
        activeResets_ = engine::Time::resets;
        activeStale_ = false;
    }
    // The same structure version as when the list was made: none of these buttons has been freed.
    for (const engine::Button* button : activeButtons_)
        if (ButtonRuns(*button, operation, argument)) return true;
    return false;
}

// Runs the cheap test on active buttons first and asks for the laid-out elements only when it
// passes. A matching button that cannot be pressed does not end the search, since another one for
// the same operation may be reachable below it.
engine::Ref<engine::GameObject> AutoplayHands::FindButton(std::string_view operation,
                                                          std::optional<int> argument) const {
    const engine::UiSystem* ui = engine_.GetSystem<engine::UiSystem>();
    if (!ui) return {};
    // A button pressable now is on an active object (UiSystem::CanPress asks that first).
    if (!AnyActiveButtonRuns(operation, argument)) return {};
    const std::vector<engine::UiElement>& elements = ElementsNow();
    // Topmost first, as the eye finds it.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        engine::GameObject* object = it->object.TryGet();
        if (!object) continue;
        const engine::Ref<engine::Button> button = object->GetComponent<engine::Button>();
        if (!button || !ButtonRuns(*button, operation, argument)) continue;
        if (ui->CanPress(*object).ok) return it->object;
    }
    return {};
}

std::string AutoplayHands::WhyNotPressable(std::string_view operation, std::optional<int> argument) const {
    const engine::UiSystem* ui = engine_.GetSystem<engine::UiSystem>();
    if (!ui) return "no UI";
    // This text stands when no laid-out element matches. Otherwise each blocked match overwrites
    // it, and as the elements are walked from the bottom up, the report ends with the topmost one.
    std::string why = fmt::format("no button for '{}' on screen", operation);
    if (!AnyActiveButtonRuns(operation, argument)) return why;  // shown elements are on active objects
    for (const engine::UiElement& e : ElementsNow()) {
        engine::GameObject* object = e.object.TryGet();
        if (!object) continue;
        const engine::Ref<engine::Button> button = object->GetComponent<engine::Button>();
        if (!button || !ButtonRuns(*button, operation, argument)) continue;
        const engine::PressCheck check = ui->CanPress(*object);
        if (check.ok) return "pressable";
        why = fmt::format("{} is {}", object->Path(), check.reason);
    }
    return why;
}

engine::Ref<engine::GameObject> AutoplayHands::FindInputField() const {
    const engine::UiSystem* ui = engine_.GetSystem<engine::UiSystem>();
    if (!ui) return {};
    const std::vector<engine::UiElement>& elements = ElementsNow();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        engine::GameObject* object = it->object.TryGet();
        if (!object || it->box.Empty()) continue;
        const engine::Ref<engine::InputField> field = object->GetComponent<engine::InputField>();
        if (!field || !field->isActiveAndEnabled() || !field->interactable) continue;
        const auto box = ui->ScreenBoxOf(*object);
        if (!box) continue;
        // Casts at the same centre point that Tap uses and asks who would handle the hit. The
        // field counts only if it is the handler itself, so one covered by something else at its
        // centre is passed over.
        const engine::Ref<engine::Component> handler = engine::UiSystem::HandlerFor(ui->Raycast(box->center()));
        if (handler == field.TryGet()) return it->object;
    }
    return {};
}

bool AutoplayHands::Tap(const engine::GameObject& object) {
    const engine::UiSystem* ui = engine_.GetSystem<engine::UiSystem>();
    const auto box = ui ? ui->ScreenBoxOf(object) : std::nullopt;
    if (!box || box->Empty()) return false;
    const glm::vec2 centre = box->center();
    // The order matters: the pointer has to be at the centre before the button goes down, and down
    // must come before up. Nothing is queued when the object has no usable box.
    engine::Input::Queue(engine::InputEvent::MouseMove(centre));
    engine::Input::Queue(engine::InputEvent::MouseDown(centre));
    engine::Input::Queue(engine::InputEvent::MouseUp(centre));
    return true;
}

void AutoplayHands::Type(const std::string& text) { engine::Input::Queue(engine::InputEvent::TextTyped(text)); }

void AutoplayHands::PressKey(engine::Key key) {
    engine::Input::Queue(engine::InputEvent::KeyDown(key));
    engine::Input::Queue(engine::InputEvent::KeyUp(key));
}

void AutoplayHands::Stick(glm::vec2 value) {
    // A value that is not finite becomes a centred stick, since clamping would not remove a NaN,
    // and a NaN would also never compare equal to the last value sent.
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) value = glm::vec2(0.0f);
    value = glm::clamp(value, glm::vec2(-1.0f), glm::vec2(1.0f));
    // Compared after clamping, so holding (3, 0) queues (1, 0) once and then nothing. stick_ is
    // the last value queued, and both axes are sent whenever either changes.
    if (value == stick_) return;
    stick_ = value;
    engine::Input::Queue(engine::InputEvent::PadAxis(engine::GamepadAxis::LeftX, value.x));
    engine::Input::Queue(engine::InputEvent::PadAxis(engine::GamepadAxis::LeftY, value.y));
}

// ---- steering ----

float GroundDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(Flat(b - a)); }

float HeadingError(const engine::Transform& mover, const glm::vec3& aim) {
    const glm::vec3 to = Flat(aim - mover.position());
    const glm::vec3 forward = Flat(mover.forward());
    const glm::vec3 right = Flat(mover.right());
    // The angle has no meaning when the aim is straight above, below or at the mover, or when the
    // mover faces straight up or down; 0 is returned, which reads as "dead ahead".
    if (glm::length(to) < 1e-4f || glm::length(forward) < 1e-6f) return 0.0f;
    // Taking the sideways part first gives the sign: an aim one metre ahead and one to the right
    // gives 45, the same to the left gives -45, and straight behind gives 180 in size.
    return glm::degrees(std::atan2(glm::dot(to, right), glm::dot(to, forward)));
}

// Turning is full from 25 degrees on. An error of 10 gives turn 0.4 and full stride; 40 gives turn
// 1 and forward 1 - 20/55, about 0.64; from 58.5 up to 75 forward stays at 0.3, and beyond that it
// is 0. An aim at the mover's own spot has error 0 and so gives full stride: stopping at the goal
// is up to the caller.
glm::vec2 SteerTowards(const engine::Transform& mover, const glm::vec3& aim) {
    const float error = HeadingError(mover, aim);
    const float turn = std::clamp(error / 25.0f, -1.0f, 1.0f);
    const float off = std::abs(error);
    // Far off to the side: turn on the spot; roughly ahead: full stride, easing off as the angle grows.
    const float forward = off > 75.0f ? 0.0f : std::clamp(1.0f - (off - 20.0f) / 55.0f, 0.3f, 1.0f);
    return {turn, forward};
}

// With corners (0,0,0), (10,0,0), (10,0,10), a mover at (8,0,1) and a lookahead of 5, the first
// segment is nearest and the foot is (8,0,0). The corner is 2 away, which leaves 3 along the
// second segment, so the point is (10,0,3).
glm::vec3 PursuitPoint(const std::vector<glm::vec3>& corners, const glm::vec3& from, float lookahead) {
    if (corners.empty()) return from;
    if (corners.size() == 1) return corners.front();
    // The segment nearest to where the mover is now.
    std::size_t nearest = 0;
    float best = 1e30f;
    glm::vec3 foot = corners.front();
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const glm::vec3 a = Flat(corners[i]), b = Flat(corners[i + 1]), p = Flat(from);
        const glm::vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        // A segment of almost no ground length, such as a doubled corner, counts as its start
        // point, which avoids dividing by zero.
        const float t = len2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const glm::vec3 q = a + ab * t;
        const float d = glm::length(p - q);
        if (d < best) {
            best = d;
            nearest = i;
            // Nearness is measured on the ground, but the foot is taken on the real corners, so
            // the returned point keeps the path's height.
            foot = corners[i] + (corners[i + 1] - corners[i]) * t;
        }
    }
    // Walk the path from the foot point on.
    float left = lookahead;
    glm::vec3 at = foot;
    for (std::size_t i = nearest + 1; i < corners.size(); ++i) {
        const float seg = GroundDistance(at, corners[i]);
        // The second test keeps a zero-length piece from being divided by when nothing is left to
        // walk.
        if (seg >= left && seg > 1e-6f) return at + (corners[i] - at) * (left / seg);
        left -= seg;
        at = corners[i];
    }
    return corners.back();
}

// ---- the runner ----

AutoplayDataDir::AutoplayDataDir() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and afterwards it holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "schoolday-autoplay-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch settings folder");
    path_ = pattern;
}

AutoplayDataDir::~AutoplayDataDir() {
    // Taking the error code makes a failed removal pass silently instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

constexpr double kLevelLimit = 420.0;  // unscaled seconds: the countdown (250 s) plus pop-ups and loading
// Frames during which neither pop-ups nor the step are looked at after a pop-up was closed, so
// that the queued input can take effect. With 3, four frames run between closing one pop-up and
// the next look: the one right after the close and the three counted down.
constexpr int kSettleFrames = 3;

class Runner {
public:
    Runner(engine::Engine& engine, AutoplayFrameWatch* frameWatch)
        : engine_(engine), hands_(engine), context_(engine, hands_), watch_(engine.frameStep), frameWatch_(frameWatch) {}

    // Plays the plan's steps on from where the game is now; the reason it stopped, empty when every step
    // was done.
    std::string Play(const AutoplayPlan& plan, double limit, AutoplayResult& result) {
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            const AutoplayStep& step = plan.steps[i];
            context_.stepSeconds = 0.0;
            context_.stepFrames = 0;
            context_.ClearNote();
            lastError_.clear();
            const std::string where = fmt::format("{} step {} of {} \"{}\"", plan.name, i + 1, plan.steps.size(),
                                                  step.what);
            where_ = where;
            // Each turn first looks for failure, then waits, closes a pop-up or ticks the step,
            // and only then runs a frame. A finished step leaves before the frame, so the next
            // step is ticked on the same state of the game. Time spent on pop-ups counts against
            // the step's limit too.
            for (;;) {
                if (plan.endsOnFailure && Failed())
                    return where + ": the countdown ran out (the failure pop-up is up)" + Seen();
                StepState state = StepState::Running;
                if (settle_ > 0)
                    --settle_;
                else if (CloseInterruptions(context_))
                    settle_ = kSettleFrames;
                else
                    state = step.tick(context_);
                if (trace_ && context_.stepFrames % 60 == 0)
                    fmt::print(stderr, "[{:.1f}] (time scale {}) {} | {}\n", result.simSeconds, engine::Time::timeScale,
                               step.what, context_.note());
                if (state == StepState::Done) break;
                if (context_.stepSeconds > step.timeLimit)
                    return fmt::format("{}: not done after {:.0f} s", where, step.timeLimit) + Seen();
                // simSeconds belongs to the result and is not reset here, so the limit is a mark
                // on the result's whole clock and not a span for this plan.
                if (result.simSeconds > limit)
                    return fmt::format("{}: over the {:.0f} s limit", where, limit) + Seen();
                Frame(result);
            }
        }
        return {};
    }

    AutoplayResult Level(int level, const std::string& variant, bool fromPreparedStore) {
        AutoplayResult result;
        result.name = "level " + std::to_string(level) + variant;
        result.fromPreparedStore = fromPreparedStore;
        const auto start = std::chrono::steady_clock::now();
        const engine::SettingsStore& store = engine::SettingsStore::Current();
        result.coinsBefore = store.GetInt("TotalScore");
        // The watch gathers problems over the whole run; remembering the count at the start lets
        // the level take just the entries added since.
        const std::size_t problemsBefore = watch_.problems().size();
        where_ = result.name + " before its first step";
        const AutoplayPlan plan = LevelPlan(level, variant);
        result.winsLevel = plan.winsLevel;
        // A level is played from its button on the level selection; from anywhere else (the launch, a level
        // left unwon) the way there goes through the screens' own buttons.
        if (context_.SceneName() != "CrazyLevelScene")
            result.reason = Play(WayToLevelSelection(), kLevelLimit, result);
        // Shares one limit with the way to the selection: if that took 30 s, 390 s of the 420 are
        // left for the level. If the way failed, the level is not tried and its reason is kept.
        if (result.reason.empty()) result.reason = Play(plan, kLevelLimit, result);
        result.won = result.reason.empty();
        result.logProblems.assign(watch_.problems().begin() + static_cast<long>(problemsBefore), watch_.problems().end());
        result.coinsAfter = store.GetInt("TotalScore");
        result.wallMs = Since(start);
        if (!result.won) Abandon();
        return result;
    }

    AutoplayResult FrontEnd() {
        AutoplayResult result;
        result.name = "frontend";
        const auto start = std::chrono::steady_clock::now();
        result.coinsBefore = engine::SettingsStore::Current().GetInt("TotalScore");
        const std::size_t problemsBefore = watch_.problems().size();
        where_ = "frontend at the launch";
        Frame(result);  // the launch's first frame: the screens wake and arrange themselves
        result.reason = Play(FrontEndToLevelSelection(), kLevelLimit, result);
        // Three plans run on one clock here, so each later limit is set from the time already
        // used: the level gets its full span from now, and the way back gets 30 s.
        if (result.reason.empty()) result.reason = Play(LevelPlan(1), result.simSeconds + kLevelLimit, result);
        if (result.reason.empty()) result.reason = Play(FrontEndBackWithLevelTwo(), result.simSeconds + 30.0, result);
        result.won = result.reason.empty();
        result.logProblems.assign(watch_.problems().begin() + static_cast<long>(problemsBefore), watch_.problems().end());
        result.coinsAfter = engine::SettingsStore::Current().GetInt("TotalScore");
        result.wallMs = Since(start);
        if (!result.won) Abandon();
        return result;
    }

private:
    static double Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    // The only place where the game advances. The frame watch brackets just the engine's frame,
    // and the counters go up afterwards, so a step's first tick sees 0 seconds and 0 frames.
    void Frame(AutoplayResult& result) {
        if (frameWatch_) frameWatch_->BeforeFrame();
        engine_.Frame(engine_.frameStep);
        if (frameWatch_) frameWatch_->AfterFrame();
        // Adds the fixed step whatever the time scale is, so the limits keep running while the
        // game itself is slowed or paused.
        result.simSeconds += engine_.frameStep;
        ++result.frames;
        context_.stepSeconds += engine_.frameStep;
        ++context_.stepFrames;
        const std::vector<engine::LogLine> lines = engine::Log::Take();
        for (const engine::LogLine& line : lines)
            if (line.level == engine::LogLevel::Error) lastError_ = line.message;
        // Handed over as a function, so the place is put into words only if the watch asks for it.
        watch_.Frame(lines, [&] {
            return fmt::format("{}, {:.2f} s into {} (frame {})", where_, result.simSeconds, result.name,
                               engine::Time::frameCount);
        });
    }

    // The scene is checked first because the button names alone could also match on other screens;
    // either the skip offer or the restart button being tappable counts as the failure pop-up.
    bool Failed() const {
        return context_.SceneName() == "MainScene" &&
               (context_.CanPress("SkipYesButton") || context_.CanPress("Restart"));
    }

    std::string Seen() const {
        std::string seen;
        if (!context_.note().empty()) seen += "; last seen: " + context_.note();
        if (!lastError_.empty()) seen += "; last error logged: " + lastError_;
        return seen;
    }

    // A lost level is left where it stopped; the next one finds its way from there to the level selection.
    void Abandon() {
        // The hands and the waiting count outlive the level: a stick left pushed would keep
        // steering into the next one, and leftover settle frames would delay its first step.
        hands_.ReleaseStick();
        settle_ = 0;
    }

    engine::Engine& engine_;
    AutoplayHands hands_;
    // Holds a reference to hands_ of this very object, so a copied Runner would still act through
    // the first one's hands.
    AutoplayContext context_;
    int settle_ = 0;
    // Cleared at the start of each step, so a failure report quotes only an error logged during
    // the step that stopped.
    std::string lastError_;
    LogWatch watch_;    // error-free play: every frame's log lines
    std::string where_;  // the step being played, for the watch's reports
    AutoplayFrameWatch* frameWatch_ = nullptr;
    const bool trace_ = std::getenv("AUTOPLAY_TRACE") != nullptr;  // read once: it does not change in a run
};

}  // namespace

int RunAutoplay(engine::Engine& engine, const AutoplayRequest& request, std::ostream& out,
                AutoplayFrameWatch* watch) {
    Runner runner(engine, watch);
    std::vector<AutoplayResult> results;
    auto report = [&](AutoplayResult r) {
        // Written and flushed as soon as a level ends, so the table grows during a long run; the
        // line is formatted before the result is moved into the list.
        out << FormatResultLine(r) << std::endl;
        results.push_back(std::move(r));
    };
    if (request.frontEnd) report(runner.FrontEnd());
    // The two side lists may be shorter than the levels, for example when no preparation was made;
    // a missing entry means the primary plan and an unprepared store.
    for (std::size_t i = 0; i < request.levels.size(); ++i)
        report(runner.Level(request.levels[i], i < request.variants.size() ? request.variants[i] : std::string(),
                            i < request.fromPreparedStore.size() && request.fromPreparedStore[i]));
    out << FormatTotalLine(results) << std::endl;
    // Error-free play: a run that logged an error, or one line every frame for a second, fails however it
    // ended; each such line follows the table with where it first came.
    bool clean = true;
    for (const AutoplayResult& r : results)
        for (const std::string& problem : r.logProblems) {
            out << r.name << ": " << problem << std::endl;
            clean = false;
        }
    // Stays true for an empty list, so a request without levels or front end prints a total of 0
    // of 0 and returns 0.
    const bool allWon = std::all_of(results.begin(), results.end(), [](const AutoplayResult& r) { return r.won; });
    return allWon && clean ? 0 : 1;
}

}  // namespace app
