// The plans themselves: the first launch up to the level selection, and each level's way to its win as a
// player finds it — the arrow, the buttons that show up, the people she is sent to.
#include <fmt/format.h>

#include <memory>
#include <string>

#include "app/AutoplayPlan.h"
#include "doors/DoubleCheck.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SettingsStore.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "front_end/CLManager.h"

namespace app {

namespace {

constexpr const char* kAutoplayName = "Autoplay";

Condition Won() { return ButtonShown("Next"); }

// Walk to the bike standing in the street, get on, and wait until she rides.
void BoardBike(std::vector<AutoplayStep>& steps, const std::string& why) {
    steps.push_back(GoToVehicle("walk to the bike " + why + " until its get-on button shows", true,
                                ButtonShown("DriveVehicle")));
    steps.push_back(Press("press the bike's get-on button", "DriveVehicle"));
    steps.push_back(WaitUntil("wait until she sits on the bike", Riding(), 10.0));
}

void GetOff(std::vector<AutoplayStep>& steps) {
    steps.push_back(Press("press the get-off button", "LeaveVehicle", {}, 20.0));
    steps.push_back(WaitUntil("wait until she stands beside the bike", OnFoot(), 10.0));
}

// Take a selfie with the person the arrow leads to: walk there, phone out, selfie mode, shutter, phone away.
void SelfieWith(std::vector<AutoplayStep>& steps, const std::string& who) {
    steps.push_back(GoToObject("walk to " + who, who, 1.2f, {}, 90.0));
    steps.push_back(Press("take the phone out", "UseMobile"));
    steps.push_back(Press("switch to selfie mode", "SelfieMode"));
    steps.push_back(Press("press the shutter with " + who + " beside her", "Take"));
    steps.push_back(WaitSeconds("look at the picture", 1.0));
    steps.push_back(Press("leave selfie mode", "SelfieMode"));
    steps.push_back(Press("put the phone away", "UseMobile"));
}

std::vector<AutoplayStep> LevelSteps(int level) {
    std::vector<AutoplayStep> s;
    switch (level) {
        case 1:  // "Take your bag, get on bike and go to school!"
            s.push_back(GoToArrowGoal("walk to the bag in her room and pick it up (the arrow's goal)", ArrowMoved()));
            BoardBike(s, "in front of the house");
            s.push_back(GoToArrowGoal("ride to the school parking (the bike arrow's goal)", ArrowMoved(), 150.0));
            GetOff(s);
            s.push_back(GoToArrowGoal("walk to Tina (the arrow's goal) until the level is won", Won(), 90.0));
            break;
        case 2:  // "Go to your class! you are already late."
            s.push_back(GoToArrowGoal("walk to the classroom door and knock (the arrow's goal)", ArrowMoved()));
            s.push_back(GoToArrowGoal("walk down the aisle to her seat until the level is won", Won(), 120.0));
            break;
        case 3:  // "Today is your Birthday, Take Selfie with your friends and Teachers marked on map!"
            for (const char* who : {"Tina", "Rose", "Petter"}) SelfieWith(s, who);
            s.push_back(WaitUntil("wait for the level to be won", Won(), 20.0));
            break;
        case 4:  // "Time to lunch! … Go to Cafeteria."
            s.push_back(GoToArrowGoal("walk to the friends' table in the cafeteria (the arrow's goal)", ArrowMoved()));
            s.push_back(GoToArrowGoal("fetch the food from the counter (the arrow's goal)", ArrowMoved()));
            s.push_back(GoToArrowGoal("carry the food to the table, then sit until the level is won", Won(), 120.0));
            break;
        case 5:  // "Some boys are fighting with your friend! Call Principal to end the fight!"
            s.push_back(GoToArrowGoal("walk to the fight in the yard (the arrow's goal)", ArrowMoved()));
            s.push_back(GoToArrowGoal("run to the principal's office (the arrow's goal)", ButtonShown("Talk")));
            s.push_back(TalkThrough("talk with the principal until the dialog closes"));
            s.push_back(GoToArrowGoal("lead him back to the yard until the level is won", Won(), 120.0));
            break;
        case 6:  // "Your school time is over. … Tina need lift to her home!"
            BoardBike(s, "by the school, Tina following");
            s.push_back(WaitSeconds("wait for Tina to mount behind her", 3.0));
            s.push_back(GoToArrowGoal("ride to Tina's house until the level is won", Won(), 180.0));
            break;
        case 7:  // "Mom's car got broken she need a ride to go home!"
            s.push_back(WaitUntil("wait for Mom's call (its talk button shows)", ButtonShown("Talk"), 20.0));
            s.push_back(TalkThrough("answer the phone call until the dialog closes", 60.0));
            BoardBike(s, "by the house");
            s.push_back(GoToArrowGoal("ride to Mom's place (the arrow's goal)", ArrowMoved(), 180.0));
            s.push_back(WaitSeconds("wait for Mom to sit behind her", 3.0));
            s.push_back(GoToArrowGoal("ride home until the level is won", Won(), 180.0));
            break;
        case 8:  // "Tina need help, Email her today's lecture but Thomas lost your tab, Ask him about Tab."
            s.push_back(GoToArrowGoal("walk to Thomas and ask him about the tab (the arrow's goal)", ArrowMoved()));
            s.push_back(GoToArrowGoal("look on her desk (the arrow's goal)", ArrowMoved()));
            s.push_back(GoToArrowGoal("pick the tab up in the lounge until the level is won", Won(), 120.0));
            break;
        case 9:  // "Mom is calling for you go to kitchen!"
            s.push_back(GoToArrowGoal("walk to Mom in the kitchen and listen (the arrow's goal)", ArrowMoved()));
            s.push_back(GoToArrowGoal("go where the arrow sends her until the level is won", Won(), 120.0));
            break;
        case 10:  // "Take your bag, get on bike and go to school!" — with Mom's thanks on the way
            s.push_back(GoToArrowGoal("walk to Mom (the arrow's goal) for her thanks", ArrowMoved()));
            s.push_back(GoToArrowGoal("walk to the arrow's new goal until the level is won", Won(), 150.0));
            break;
        default: break;
    }
    return s;
}

// A UI text reads `text` now (shown or not: the instruction panel opens on the player's tap).
Condition TextReads(std::string path, std::string text) {
    return [path, text](AutoplayContext& c) {
        for (engine::Scene* scene : c.engine().scenes().loadedScenes()) {
            const engine::Ref<engine::GameObject> o = scene->Find(path);
            if (!o) continue;
            if (const engine::Ref<engine::Text> t = o->GetComponent<engine::Text>(); t && t->text == text) return true;
        }
        c.Note("'" + path + "' does not read \"" + text + "\"");
        return false;
    };
}

// An object by this name stands, shown, within `radius` metres of `at`.
Condition ObjectAt(std::string name, glm::vec3 at, float radius) {
    return [name, at, radius](AutoplayContext& c) {
        const engine::Ref<engine::GameObject> o = c.FindByName(name);
        if (o && glm::distance(o->transform().position(), at) <= radius) return true;
        if (!o) c.Note(name + " is not shown");
        else {
            const glm::vec3 p = o->transform().position();
            c.Note(fmt::format("{} is not where it belongs: at ({:.2f}, {:.2f}, {:.2f})", name, p.x, p.y, p.z));
        }
        return false;
    };
}

Condition Not(Condition a) {
    return [a](AutoplayContext& c) { return !a(c); };
}

Condition Both(Condition a, Condition b) {
    return [a, b](AutoplayContext& c) { return a(c) && b(c); };
}

Condition Shown(std::string path) {
    return [path](AutoplayContext& c) { return c.Shown(path); };
}

// The front door armed the hall's double check as she came in, and its countdown is spent: the hall's content
// is on if she walked on into the hall within the 10 s, and off if she did not.
Condition HallCheckSpent() {
    return [](AutoplayContext& c) {
        engine::Ref<engine::GameObject> check;
        for (engine::Scene* scene : c.engine().scenes().loadedScenes())
            if (!check) check = scene->Find("/World/House/HallDecor/DoubleCheck");
        const engine::Ref<DoubleCheck> d = check ? check->GetComponent<DoubleCheck>() : engine::Ref<DoubleCheck>();
        const bool spent = d && !d->enabled() && (d->PlayerEntered || d->time < 0.0f);
        if (spent && c.Shown("/World/House/HallDecor") == d->PlayerEntered) return true;
        c.Note(d ? fmt::format("the hall's double check is not spent as it should be (entered {}, counting {}, {} s "
                               "left, {}, the hall's content {})",
                               d->PlayerEntered, d->count, d->time, d->enabled() ? "on" : "off",
                               c.Shown("/World/House/HallDecor") ? "on" : "off")
                 : std::string("no double check in the hall"));
        return false;
    };
}

// Level one's item behind the school van's tailgate can be picked up (its box collider is on), or not.
Condition TailItemReachable(bool reachable) {
    return [reachable](AutoplayContext& c) {
        const engine::Ref<engine::GameObject> item = c.FindByName("TailItem1");
        const engine::Ref<engine::BoxCollider> box = item ? item->GetComponent<engine::BoxCollider>()
                                                          : engine::Ref<engine::BoxCollider>();
        if (box && box->enabled() == reachable) return true;
        c.Note(box ? std::string("the item behind the tailgate is ") + (reachable ? "out of reach" : "reachable")
                   : std::string("no item behind the tailgate"));
        return false;
    };
}

// Pushes the trolley she holds to a named object with the stick alone: none of the buttons that show on the
// way is tapped (a pick-up would make her let go of the trolley first).
AutoplayStep PushTo(std::string what, std::string objectName, double limit) {
    return {std::move(what), limit, [objectName](AutoplayContext& c) {
                const engine::Ref<engine::GameObject> target = c.FindByName(objectName);
                if (!target) {
                    c.hands().ReleaseStick();
                    c.Note("no active object named " + objectName);
                    return StepState::Running;
                }
                if (c.SteerTo(target->transform().position()) > 0.4f) return StepState::Running;
                c.hands().ReleaseStick();
                return StepState::Done;
            }};
}

// The story's other ways through a level, each taken by a player who leaves the arrow's path: the hooks
// that the primary plans never reach. Empty for a variant that does not exist.
std::vector<AutoplayStep> AlternativeSteps(int level, const std::string& variant) {
    std::vector<AutoplayStep> s;
    if (level == 1 && variant == "b") {  // Mom's trolley and the street tour first, then the way to school
        constexpr const char* kGroup = "/LevelManager/L1Specifics/";
        s.push_back(GoToObject("go down to Mom's shopping trolley in the kitchen until its hook button shows",
                               "Trolley", 0.0f, ButtonShown("HookItem"), 90.0));
        s.push_back(Press("take hold of the trolley's handle", "HookItem"));
        s.push_back(PushTo("push the trolley to Mom at the counter", "TrolleyPlace", 30.0));
        s.push_back(Press("let go of the trolley", "UnHook"));
        s.push_back(GoToObject("help Mom unpack, until both shelf spots are handed out", "TrolleyPlace", 0.0f,
                               Both(Shown(std::string(kGroup) + "ShelfZone1"),
                                    Shown(std::string(kGroup) + "ShelfZone2")),
                               90.0));
        s.push_back(WaitUntil("the trolley stands before the counter, let go of",
                              Both(ObjectAt("Trolley", {7.2f, 0.0f, 11.5f}, 0.4f), Not(ButtonShown("UnHook"))), 5.0));
        s.push_back(Press("watch the street tour", "PlayFromTimelines"));
        s.push_back(WaitUntil("the tour ends: Tina's trigger is on and the tour's props are gone",
                              Both(Shown(std::string(kGroup) + "MeetTina"),
                                   Not(Shown(std::string(kGroup) + "CutSceneProps"))),
                              20.0));
        s.push_back(GoToObject("go back up to her room and take the bag (the arrow moves on)", "BagZone", 0.0f,
                               ArrowMoved(), 90.0));
        std::vector<AutoplayStep> rest = LevelSteps(1);
        for (std::size_t i = 1; i + 1 < rest.size(); ++i) s.push_back(std::move(rest[i]));  // the bag and Tina left
        s.push_back(GoToObject("off the bike, step behind the school van until its tailgate's button shows",
                               "VanTailgateStand", 0.0f, ButtonShown("OpenTail"), 30.0));
        s.push_back(Press("open the van's tailgate", "OpenTail"));
        s.push_back(WaitUntil("what lies behind it can be reached", TailItemReachable(true), 5.0));
        s.push_back(Press("close it again", "CloseTail"));
        s.push_back(WaitUntil("what lies behind it is out of reach again", TailItemReachable(false), 5.0));
        s.push_back(std::move(rest.back()));  // then on to Tina
    } else if (level == 3 && variant == "b") {  // the bedtime chain at home instead of the selfies
        s.push_back(GoToObject("walk home, to the front of the house", "HouseFront", 0.8f, {}, 120.0));
        s.push_back(GoToObject("in by the front door and up to the baby's bottle on her dresser; take it (the arrow "
                               "moves on)",
                               "BabyBottleZone", 0.0f, ArrowMoved(), 90.0));
        s.push_back(GoToArrowGoal("carry the bottle to the crib and put it down (the arrow's goal)", ArrowMoved()));
        s.push_back(GoToArrowGoal("take Thomas's tab off his toys (the arrow's goal)", ArrowMoved()));
        s.push_back(GoToArrowGoal("tuck Thomas in at his bed (the arrow's goal) until the level is won", Won(), 60.0));
        s.push_back(WaitUntil("the bottle stands on the crib", ObjectAt("bottle", {7.2f, 4.5f, 14.0f}, 0.3f), 5.0));
        s.push_back(WaitUntil("the hall's double check, armed by the front door, is spent", HallCheckSpent(), 5.0));
    } else if (level == 3 && variant == "c") {  // out of the school's front door, then by car to the picnic
        s.push_back(GoToObject("walk out of the school by its front door until the instruction says to take the car",
                               "SchoolExitDoor", 0.0f,
                               TextReads("/Hud/InstructionPanel/InstructionText", "Take Car to Picnic Point!"), 60.0));
        s.push_back(GoToObject("walk home, round the car's side", "TailgateApproach", 0.5f, {}, 120.0));
        s.push_back(GoToObject("step behind the car until the tailgate's button shows", "TailgateStand", 0.0f,
                               ButtonShown("OpenTail"), 20.0));
        s.push_back(Press("open the tailgate", "OpenTail"));
        s.push_back(Press("close it again", "CloseTail"));
        s.push_back(GoToVehicle("walk to the car's door until its get-in button shows", false,
                                ButtonShown("DriveVehicle")));
        s.push_back(Press("get into the car", "DriveVehicle"));
        s.push_back(WaitUntil("wait until she sits at the wheel", Riding(), 10.0));
        s.push_back(GoToObject("drive to the picnic point (shown since she left the school), collecting the friend "
                               "waiting by the way, until the car is stopped there",
                               "PicnicGoal", 0.0f,
                               Both(Not(Shown("/Hud/New_joystick")), Shown("/LevelManager/L3Specifics/PicnicDropOff")),
                               150.0));
    } else if (level == 9 && variant == "b") {  // Mom's call, then the baby's bottle put away instead of bed
        s.push_back(GoToArrowGoal("walk to Mom in the kitchen and listen (the arrow's goal)", ArrowMoved()));
        s.push_back(GoToObject("fetch the baby's bottle from the lounge until the arrow points away from it",
                               "BottleZone", 0.0f, ArrowMoved(), 90.0));
        s.push_back(GoToArrowGoal("put the bottle on the kitchen counter (the arrow's goal) until the level is won",
                                  Won(), 120.0));
        s.push_back(WaitUntil("the bottle stands on the counter", ObjectAt("bottle", {2.0f, 0.92f, 15.1f}, 0.3f), 5.0));
    }
    return s;
}

struct Alternative {
    int level;
    const char* variant;
    bool wins;  // the plan wins the level; otherwise it ends once its hook has shown that it worked
};
// Every alternative plan, in level order.
constexpr Alternative kAlternatives[] = {{1, "b", true}, {3, "b", true}, {3, "c", false}, {9, "b", true}};

bool AlternativeWins(int level, const std::string& variant) {
    for (const Alternative& a : kAlternatives)
        if (a.level == level && variant == a.variant) return a.wins;
    return true;
}

// Level two's button shows its own picture now rather than the lock (level three's stays locked), and the
// store agrees that it is open.
bool LevelTwoUnlocked(AutoplayContext& c) {
    if (c.SceneName() != "CrazyLevelScene") return false;
    if (engine::SettingsStore::Current().GetInt("SavedQuest") < 1) return false;
    const engine::Ref<engine::GameObject> two = c.hands().FindButton("setLevel", 1);
    const engine::Ref<engine::GameObject> three = c.FindByName("Level3");
    if (!two) return false;
    const engine::Ref<engine::Image> twoImage = two->GetComponent<engine::Image>();
    const engine::Ref<engine::Image> threeImage = three ? three->GetComponent<engine::Image>() : engine::Ref<engine::Image>();
    return twoImage && (!threeImage || twoImage->sprite != threeImage->sprite);
}

// The level's button on the level selection shows its own picture, not the lock: a locked button does
// nothing when pressed. Looked at once the button has been on screen a few frames, as the selection sets the
// pictures when it starts.
Condition LevelOpen(int level) {
    auto seen = std::make_shared<int>(0);
    return [level, seen](AutoplayContext& c) {
        const engine::Ref<engine::GameObject> button = c.hands().FindButton("setLevel", level - 1);
        if (!button) {
            *seen = 0;
            c.NoteWhyNotPressable("setLevel", level - 1);
            return false;
        }
        if (++*seen < 3) return false;
        const engine::Ref<engine::Image> image = button->GetComponent<engine::Image>();
        engine::Ref<CLManager> selection;
        for (engine::Scene* scene : c.engine().scenes().loadedScenes())
            scene->ForEachObject([&](engine::GameObject& o) {
                if (!selection) selection = o.GetComponent<CLManager>();
            });
        if (image && selection && image->sprite == selection->lockImage) {
            c.Note(fmt::format("level {}'s button shows the lock: level {} is not won", level, level - 1));
            return false;
        }
        return true;
    };
}

// The screens' buttons that lead on towards the level selection, looked for in this order each time the
// last one has been taken; a button that leaves its scene is followed by the wait for the next one. A press
// whose button a pop-up has covered meanwhile (the start pop-up over the pause button) is given up after its
// few seconds, and the screen looked at again.
AutoplayStep FindTheWay(double limit) {
    struct Way {
        std::vector<AutoplayStep> steps;
        std::size_t next = 0;
        double since = 0.0;  // when the current one began
    };
    auto way = std::make_shared<Way>();
    return {"find the way to the level selection through the screens' buttons", limit, [way](AutoplayContext& c) {
                if (way->next < way->steps.size()) {
                    const AutoplayStep& step = way->steps[way->next];
                    if (step.tick(c) == StepState::Done) {
                        ++way->next;
                        way->since = c.stepSeconds;
                    } else if (c.stepSeconds - way->since > step.timeLimit) {
                        way->steps.clear();
                    }
                    return StepState::Running;
                }
                const std::string scene = c.SceneName();
                if (scene == "CrazyLevelScene") return StepState::Done;
                way->steps.clear();
                way->next = 0;
                way->since = c.stepSeconds;
                auto take = [&](const std::string& what, const char* operation, bool leaves) {
                    way->steps.push_back(Press(what, operation, {}, 5.0));
                    if (leaves)
                        way->steps.push_back(WaitUntil("wait until " + scene + " is left", Not(SceneIs(scene)), 60.0));
                };
                if (c.CanPress("SkipNoButton"))
                    take("decline the skip offer", "SkipNoButton", false);
                else if (c.CanPress("Home"))
                    take("press Home", "Home", true);
                else if (c.CanPress("startok"))
                    take("press OK on the start pop-up", "startok", false);
                else if (c.CanPress("PauseMenu"))
                    take("open the pause menu", "PauseMenu", false);
                else if (c.CanPress("AcceptPolicy"))
                    take("accept the privacy notice", "AcceptPolicy", false);
                else if (c.CanPress("AddName")) {
                    way->steps.push_back(TypeIntoField("type her name into the name field", kAutoplayName));
                    take("confirm the name", "AddName", false);
                } else if (c.CanPress("PlayLevel"))
                    take("press Play on the main menu", "PlayLevel", true);
                else if (c.CanPress("playlevel"))
                    take("press Play in the shop", "playlevel", true);
                else
                    c.Note("on " + scene + ", nothing to press that leads on yet");
                return StepState::Running;
            }};
}

}  // namespace

AutoplayPlan WayToLevelSelection() {
    AutoplayPlan plan{"the way to the level selection", {}};
    plan.steps.push_back(FindTheWay(120.0));
    plan.endsOnFailure = false;
    return plan;
}

bool HasLevelPlan(int level, const std::string& variant) {
    if (variant.empty()) return level >= 1 && level <= 10;
    for (const Alternative& a : kAlternatives)
        if (a.level == level && variant == a.variant) return true;
    return false;
}

std::vector<std::string> AlternativePlanNames() {
    std::vector<std::string> names;
    for (const Alternative& a : kAlternatives) names.push_back(std::to_string(a.level) + a.variant);
    return names;
}

AutoplayPlan LevelPlan(int level, const std::string& variant) {
    AutoplayPlan plan{"level " + std::to_string(level) + variant, {}};
    auto& s = plan.steps;
    s.push_back(WaitUntil("see level " + std::to_string(level) + "'s button open on the level selection",
                          LevelOpen(level), 10.0));
    s.push_back(Press("press level " + std::to_string(level) + "'s button on the level selection", "setLevel",
                      level - 1));
    s.push_back(WaitUntil("wait through the loading screen for the play scene", SceneIs("MainScene"), 60.0));
    s.push_back(Press("press OK on the start pop-up", "startok", {}, 20.0));
    for (AutoplayStep& step : variant.empty() ? LevelSteps(level) : AlternativeSteps(level, variant))
        s.push_back(std::move(step));
    if (!variant.empty() && !AlternativeWins(level, variant)) {
        plan.winsLevel = false;  // the level goes on unwon
        return plan;
    }
    s.push_back(Press("press Next on the success pop-up", "Next", {}, 30.0));
    s.push_back(WaitUntil("wait for the level selection", SceneIs("CrazyLevelScene"), 60.0));
    return plan;
}

AutoplayPlan FrontEndToLevelSelection() {
    AutoplayPlan plan{"frontend", {}};
    auto& s = plan.steps;
    s.push_back(WaitUntil("watch the video logo until the privacy notice shows", ButtonShown("AcceptPolicy"), 20.0));
    s.push_back(Press("accept the privacy notice", "AcceptPolicy"));
    s.push_back(WaitUntil("watch the logo screen's loading bar until the name screen shows", ButtonShown("AddName"),
                          20.0));
    s.push_back(TypeIntoField("type her name into the name field", kAutoplayName));
    s.push_back(Press("confirm the name", "AddName"));
    s.push_back(Press("press Play on the main menu (it shows 4 s after the menu)", "PlayLevel", {}, 20.0));
    s.push_back(WaitUntil("wait for the shop", SceneIs("InAppPurchase"), 30.0));
    s.push_back(Press("look at the next item in the shop", "nextteam"));
    s.push_back(Press("step back to the free bike", "backteam"));
    s.push_back(Press("press Play in the shop with the free bike on show", "playlevel"));
    s.push_back(WaitUntil("wait for the level selection", SceneIs("CrazyLevelScene"), 30.0));
    return plan;
}

AutoplayPlan FrontEndBackWithLevelTwo() {
    AutoplayPlan plan{"frontend", {}};
    plan.steps.push_back(WaitUntil("back on the level selection, level two's button is unlocked", LevelTwoUnlocked,
                                   10.0));
    return plan;
}

}  // namespace app
