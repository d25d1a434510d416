#pragma once
// The automatic playthrough: plays levels (or a whole first launch) the way a player does, through the
// devices' events alone — taps on the on-screen rectangles of buttons, typed text, the gamepad's left stick —
// steering over the navmesh towards the goal the guidance arrow shows. It reads what is on screen and
// where things are; it never moves an object or calls a game component.
#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Ref.h"
#include "engine/input/InputEvent.h"
#include "engine/ui/UiSystem.h"

namespace engine {
class Button;
class Engine;
class GameObject;
class Scene;
class Transform;
}  // namespace engine

namespace app {

// What `--autoplay` asked for: the first-launch flow, or levels by number (1..10) in the order given, each
// by its primary plan or by one of its alternative plans ("3b": level 3's plan "b").
struct AutoplayRequest {
    bool frontEnd = false;
    std::vector<int> levels;
    std::vector<std::string> variants;  // one per entry of `levels`: "" for the primary plan, else its letter
    // One per entry of `levels`: the level is open only because the store was prepared for it before the game
    // started (see PrepareProgress); its line says so.
    std::vector<bool> fromPreparedStore;
};

// "all", "frontend", "3", "3b" or "1,4,7,9b". Empty `error` when the text made sense.
AutoplayRequest ParseAutoplayRequest(std::string_view text, std::string& error);

// The progress a store needs before the game starts so that every level asked for can be chosen on the level
// selection in turn: a level stays locked until the one before it is won ("SavedQuest" counts the highest open
// level index), so a list that leaves levels out, or does not start at an open one, is played from a store
// whose "SavedQuest" is raised as far as its furthest level needs. Nothing else is written: coins, name and
// the rest stay as the store has them.
struct AutoplayPreparation {
    std::optional<int> savedQuest;  // the "SavedQuest" to write; none when the store opens every level in turn
    std::vector<bool> fromPreparedStore;  // per entry of `levels`: open only through that write
};
AutoplayPreparation PrepareProgress(const AutoplayRequest& request, int savedQuest);

// One line of the table.
struct AutoplayResult {
    std::string name;  // "level 3", "frontend"
    bool won = false;
    double simSeconds = 0.0;  // real (unscaled) game seconds the run simulated
    std::int64_t frames = 0;
    int coinsBefore = 0, coinsAfter = 0;
    double wallMs = 0.0;
    std::string reason;  // why it was not won: the step it stopped in
    std::vector<std::string> logProblems;  // errors and lines logged every frame (app/LogWatch.h)
    bool winsLevel = true;  // false for a plan that only reaches a hook: its line says "done", not "won"
    bool fromPreparedStore = false;  // reached only through the store prepared before the game started
};

// "level 3: won sim 84.2 s frames 5052 coins 1500 -> 3000 wall 131 ms" (lost lines end in "reason: ...";
// a plan that only reaches a hook says "done"; a level open only through the prepared store has
// " (from a prepared store)" after "ms").
std::string FormatResultLine(const AutoplayResult& result);
// "total: 9 of 10 won sim ... frames ... coins A -> B wall ... ms".
std::string FormatTotalLine(const std::vector<AutoplayResult>& results);

// The player's hands on the devices. Everything goes into the engine's input stream as events and is
// taken in at the start of the next frame, exactly as the window's events are.
class AutoplayHands {
public:
    explicit AutoplayHands(engine::Engine& engine) : engine_(engine) {}

    // The button on screen whose click runs `operation` (and carries `argument`, when given) and that a tap
    // at its centre would reach now: shown, interactable, not covered. None when there is no such button.
    engine::Ref<engine::GameObject> FindButton(std::string_view operation, std::optional<int> argument = {}) const;
    // Why no button for `operation` can be tapped now ("not on screen", "covered by /X", ...), for reports.
    std::string WhyNotPressable(std::string_view operation, std::optional<int> argument = {}) const;
    // The input field on screen that a tap would reach; none when there is none.
    engine::Ref<engine::GameObject> FindInputField() const;

    // A tap (mouse button down and up) at the centre of the object's on-screen rectangle. False when the
    // object has no rectangle on screen.
    bool Tap(const engine::GameObject& object);
    void Type(const std::string& text);
    void PressKey(engine::Key key);
    // The gamepad's left stick (x right, y forward), sent only when it changes.
    void Stick(glm::vec2 value);
    void ReleaseStick() { Stick(glm::vec2(0.0f)); }
    glm::vec2 stick() const { return stick_; }

    // Whether a button for `operation` is on an active object at all. Most looks are for a pop-up's
    // button that is hidden, and that needs no layout to tell.
    bool AnyActiveButtonRuns(std::string_view operation, std::optional<int> argument) const;

private:
    // The UI's elements as laid out this frame: gathered once a frame, since every look at the screen
    // (a dozen a frame) would otherwise walk and lay out the whole UI again.
    const std::vector<engine::UiElement>& ElementsNow() const;

    engine::Engine& engine_;
    glm::vec2 stick_{0.0f};
    mutable std::vector<engine::UiElement> elements_;
    mutable std::int64_t elementsFrame_ = -1;
    // Every button of the loaded scenes, gathered again when objects, components or scenes change.
    mutable std::vector<engine::Ref<engine::Button>> buttons_;
    mutable std::uint64_t buttonsVersion_ = 0;
    mutable std::vector<engine::Scene*> buttonsScenes_;
    // Those of them on active objects this frame: between two frames the hands only queue events,
    // so nothing switches on or off while the steps look.
    mutable std::vector<const engine::Button*> activeButtons_;
    mutable std::int64_t activeFrame_ = -1;
    mutable std::uint64_t activeResets_ = 0;
    mutable bool activeStale_ = true;
};

// Steering: the stick a player pushes to go from `mover` towards `aim` on the ground. x turns (positive
// turns towards the mover's right), y goes forward; a goal far off to the side or behind is turned to with
// little forward push, so the mover does not circle it.
glm::vec2 SteerTowards(const engine::Transform& mover, const glm::vec3& aim);
// The signed angle in degrees on the ground from the mover's forward to the direction of `aim`
// (positive: to the right).
float HeadingError(const engine::Transform& mover, const glm::vec3& aim);
// The point `lookahead` metres along the path corners, starting from the corner segment nearest `from`;
// the last corner when the path is shorter.
glm::vec3 PursuitPoint(const std::vector<glm::vec3>& corners, const glm::vec3& from, float lookahead);
// Ground distance (ignoring height).
float GroundDistance(const glm::vec3& a, const glm::vec3& b);

// A settings folder of its own for one playthrough, so that the player's real progress is never touched;
// removed with everything in it at the end.
class AutoplayDataDir {
public:
    AutoplayDataDir();  // throws std::runtime_error when no folder can be made
    ~AutoplayDataDir();
    AutoplayDataDir(const AutoplayDataDir&) = delete;
    AutoplayDataDir& operator=(const AutoplayDataDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sees each frame the playthrough runs, just before and just after it: what changes in between is the
// playthrough's own doing (tests watch that it only queues input).
class AutoplayFrameWatch {
public:
    virtual ~AutoplayFrameWatch() = default;
    virtual void BeforeFrame() {}
    virtual void AfterFrame() {}
};

// Plays what was asked on an engine that has the game's types and scenes registered, the settings store open
// and its first scene loaded, writing one line per level and a total line to `out`. Every level is reached
// as a player reaches it: through the screens' buttons from wherever the game is (the start-up screens, the
// main menu, the shop, a level left unwon) to the level selection and the level's button. Frames are fixed
// steps run back to back. Returns 0 when everything was won, 1 when something was not.
int RunAutoplay(engine::Engine& engine, const AutoplayRequest& request, std::ostream& out,
                AutoplayFrameWatch* watch = nullptr);

}  // namespace app
