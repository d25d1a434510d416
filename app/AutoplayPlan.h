#pragma once
// The automatic playthrough's plans: per level a short list of steps that reads like the level's way to its
// win ("walk to the arrow's goal", "board the bike", "ride to the goal", "talk until the dialog closes").
// Each step is ticked once a frame until it reports done; a step that runs past its own time limit stops the
// plan, and its description becomes the reason in the table.
#include <glm/glm.hpp>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "engine/Ref.h"

namespace engine {
class Engine;
class GameObject;
class Scene;
class Transform;
}  // namespace engine

namespace app {

// What a step sees and uses: the engine to read the screen and the world, the hands to act.
class AutoplayContext {
public:
    AutoplayContext(engine::Engine& engine, AutoplayHands& hands) : engine_(engine), hands_(hands) {}

    engine::Engine& engine() const { return engine_; }
    AutoplayHands& hands() const { return hands_; }
    double stepSeconds = 0.0;  // unscaled seconds since the current step began
    int stepFrames = 0;        // frames since the current step began

    // What the current step last saw, for a report when it is stuck. It is read only for a report,
    // so a step may leave it as a function of values taken now, to be formatted if it is ever read.
    const std::string& note() const;
    void Note(std::string text);
    void NoteLater(std::function<std::string()> make);
    // Puts `prefix` before the note (as it will read).
    void PrefixNote(std::string prefix);
    void ClearNote() { Note({}); }
    // The note "why no button for `operation` can be tapped" (AutoplayHands::WhyNotPressable).
    void NoteWhyNotPressable(const std::string& operation, std::optional<int> argument = {});

    // The active scene's name.
    std::string SceneName() const;
    // The played character: the active object tagged "Player" (none while she sits in a car).
    engine::Ref<engine::GameObject> Player() const;
    // The vehicle she rides or drives now: the one whose boarding component says it is being driven.
    engine::Ref<engine::GameObject> RiddenVehicle() const;
    // The goal the guidance arrow points at: the ridden vehicle's arrow, else the player's. None when no
    // arrow is shown or it points at nothing.
    engine::Ref<engine::Transform> ArrowGoal() const;
    // The nearest bike (or car) she can board.
    engine::Ref<engine::GameObject> FindVehicle(bool bike) const;
    // An active scene object by name anywhere in the loaded scenes.
    engine::Ref<engine::GameObject> FindByName(const std::string& name) const;
    // Whether an object at this path is shown.
    bool Shown(const std::string& path) const;
    // A pop-up's button for `operation` can be tapped now.
    bool CanPress(const std::string& operation) const { return static_cast<bool>(hands_.FindButton(operation)); }
    // An advert covers the screen (the player waits for it to close).
    bool AdvertShowing() const;

    // Drives the mover (the player on foot, or the ridden vehicle) one frame towards `goal` over the navmesh.
    // Returns the ground distance left.
    float SteerTo(const glm::vec3& goal);

private:
    // Who plays and what she rides, looked up once a frame: nothing a step does changes them before
    // the next frame.
    void Refresh() const;
    // Every object of the loaded scenes, those tagged "Player", those with a vehicle's boarding
    // component and the doors, in hierarchy order, gathered again when objects, components, tags,
    // hierarchies or scenes change; names, whether each is active, and what its components say, are
    // read when asked.
    void IndexScenes() const;

    engine::Engine& engine_;
    AutoplayHands& hands_;
    mutable std::int64_t seenFrame_ = -1;
    mutable engine::Ref<engine::GameObject> player_, vehicle_;
    mutable std::vector<engine::Ref<engine::GameObject>> objects_, tagged_, vehicles_, doors_;
    mutable std::uint64_t indexVersion_ = 0;
    mutable std::vector<engine::Scene*> indexScenes_;
    mutable std::string note_;
    mutable std::function<std::string()> pendingNote_;  // formats note_ when it is read
    std::vector<glm::vec3> path_;
    glm::vec3 pathGoal_{1e9f};
    glm::vec3 lastPosition_{0.0f};
    int replanIn_ = 0;
    const bool trace_ = std::getenv("AUTOPLAY_TRACE") != nullptr;  // the walk's path in the note too
};

enum class StepState { Running, Done };

struct AutoplayStep {
    std::string what;         // "walk to the arrow's goal (the school parking)"
    double timeLimit = 60.0;  // unscaled seconds
    std::function<StepState(AutoplayContext&)> tick;
};

struct AutoplayPlan {
    std::string name;
    std::vector<AutoplayStep> steps;
    bool winsLevel = true;  // false: the plan ends once its hook has shown that it worked, the level unwon
    bool endsOnFailure = true;  // a level's plan stops when the failure pop-up opens; the way out of it does not
};

using Condition = std::function<bool(AutoplayContext&)>;

// ---- the step library ----
// Waits until `operation`'s button can be tapped (no advert over it), taps it, and is done a few frames
// later, once the tap has been taken in.
AutoplayStep Press(std::string what, std::string operation, std::optional<int> argument = {}, double limit = 30.0);
// Waits until the condition holds.
AutoplayStep WaitUntil(std::string what, Condition done, double limit = 30.0);
// Lets time pass (unscaled seconds).
AutoplayStep WaitSeconds(std::string what, double seconds);
// Taps the input field on screen, types the text and presses Return.
AutoplayStep TypeIntoField(std::string what, std::string text, double limit = 10.0);
// Steers to the arrow's goal (walking or riding, whichever she does now) until `done` holds. While she is
// at the goal and nothing happens yet, she stands still.
AutoplayStep GoToArrowGoal(std::string what, Condition done, double limit = 120.0);
// Steers to a named object until within `radius` metres (ground distance) or until `done` holds.
AutoplayStep GoToObject(std::string what, std::string objectName, float radius, Condition done = {},
                        double limit = 120.0);
// Walks to the nearest bike (or car) until `done` holds (its get-on button shows).
AutoplayStep GoToVehicle(std::string what, bool bike, Condition done, double limit = 90.0);
// Talks a dialog through: presses the talk button each time it shows, and is done once she has pressed it
// and neither the button nor the dialog's line panel has shown for a while (the lines are over).
AutoplayStep TalkThrough(std::string what, double limit = 90.0);

// ---- conditions ----
Condition SceneIs(std::string name);
Condition ButtonShown(std::string operation);
// The arrow points at something other than what it points at when the step begins.
Condition ArrowMoved();
Condition Riding();
Condition OnFoot();
Condition Either(Condition a, Condition b);

// Pop-ups that can open in the middle of any step and that a player simply closes: the rating prompt
// ("later"), the tutorial pages, the instruction panel.
bool CloseInterruptions(AutoplayContext& context);

// The plans.
AutoplayPlan FrontEndToLevelSelection();  // first launch: video logo ... shop, up to the level selection
AutoplayPlan FrontEndBackWithLevelTwo();  // after level one's Next: level two's button is open
// From wherever the game is to the level selection, by the buttons a player takes: the start-up screens
// (privacy notice, name), the main menu's Play and the shop's Play; from the play scene the pause menu's (or
// the failure pop-up's) Home, declining a skip offer first.
AutoplayPlan WayToLevelSelection();
// From the level selection's button to the success pop-up's Next: the level's primary plan (variant ""), or
// one of its alternative plans, which take the story's other ways through the level ("3b").
AutoplayPlan LevelPlan(int level, const std::string& variant = {});
bool HasLevelPlan(int level, const std::string& variant = {});
// The alternative plans by name ("1b", "3b", ...), in level order.
std::vector<std::string> AlternativePlanNames();

}  // namespace app
