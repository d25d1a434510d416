// The level behaviours record driven directly: every story step and callback, level by level and
// counter by counter, on a small play scene (the cast from the character prefabs, the bike prefab,
// and in code the game manager, level manager, sound manager and the HUD pieces they switch).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "characters/AIController.h"
#include "characters/JoystickEvent.h"
#include "characters/PickItem.h"
#include "characters/PlayerController.h"
#include "characters/PlayerSwitching.h"
#include "characters/UseIK.h"
#include "effects/Pointer.h"
#include "effects/RotateAroundObject.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/kits/BikeCamera.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "game_flow/SoundManager.h"
#include "level_scripting/LevelBehaviours.h"
#include "npc/HumanAIMovement.h"
#include "selfies/TakeSelfie.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleCamera.h"

using engine::Animator;
using engine::GameObject;
using engine::Ref;
using engine::Transform;
using testing_support::TestWorld;

namespace {

// The static local runs its initialiser on the first call only, so both fixtures can call this
// from SetUpTestSuite and the types are still registered a single time per process. The cast to
// void just marks the flag as used.
void AddTypesOnce() {
    static const bool added = [] {
        TestWorld::AddTypes([](engine::TypeRegistry& r) {
            engine::RegisterRenderTypes(r);
            RegisterGameTypes(r);
        });
        return true;
    }();
    (void)added;
}

// These values are process-wide statics that a TestWorld does not own, so they outlive it.
// StoryScene's constructor calls this as well as both TearDowns, because the table builds many
// scenes within one test. A cleared flag left over from one row would make WonWithin return true
// in the next.
void ResetProcessState() {
    Utility::LevelState::CurrentLevel = 0;
    Utility::LevelState::levelUncleared();
    Utility::LevelState::resetfailCounter();
    Utility::LevelObjectsController::Names.clear();
    engine::Time::timeScale = 1.0f;
}

// Twenty children give the indexes 0 to 19. Tina's walk goal in level two is Group(19), the last
// one, so a smaller number would break those checks.
constexpr int kGroupChildren = 20;  // the scripts reach up to child 19

// The play scene the story hooks act on.
struct StoryScene {
    // The scene borrows the world and does not own it: the raw pointers below lead to objects that
    // live in it. Declare the world before the scene, so that the scene goes first.
    TestWorld& world;
    // Load messages are kept here for the test to check, because a gtest ASSERT cannot be used
    // inside a constructor.
    std::vector<std::string> problems;
    Managers::LevelManager* lm = nullptr;
    Managers::GameManagerMaster* gm = nullptr;
    Managers::SoundManager* sounds = nullptr;
    GameObject* player = nullptr;
    GameObject* joystick = nullptr;
    GameObject* talkButton = nullptr;
    GameObject* dialogPanel = nullptr;
    GameObject* filling = nullptr;
    GameObject* camera = nullptr;
    GameObject* placer = nullptr;  // level one's trolley zone
    engine::Text* talkText = nullptr;
    engine::Text* instruction = nullptr;
    // Indexed by level minus one and filled for all ten levels, whichever one is current.
    GameObject* groups[10] = {};

    // Builds in a fixed order: process state and level, loaded objects, cast, managers, HUD, the
    // references between them, the ten goal groups, and level one's trolley zone. One frame then
    // runs, so a test starts with a scene whose components have started and are fully wired.
    explicit StoryScene(TestWorld& w, int level) : world(w) {
        ResetProcessState();
        // Has to come after the reset, which puts the level back to 0, and before the first frame,
        // so that code run at start-up can already read the level.
        Utility::LevelState::CurrentLevel = level;

        nlohmann::json objects = nlohmann::json::array();
        // nlohmann::json turns a brace list into an object when every element is a pair that
        // begins with a string, so this entry becomes an object with the keys "prefab" and "name".
        objects.push_back({{"prefab", "Bike"}, {"name", "Bike"}});
        // With its centre at x 10, z 5 and a size of 40 by 40, the collider spans x from -10 to 30
        // and z from -15 to 25. That holds the cast and bike (x 2 to 22), the player (z -6) and
        // the goals (x 0 to 19, z 10 to 19). Its centre lies 0.1 below a 0.2 thick box, so the top
        // is at height 0.
        objects.push_back(
            {{"name", "Floor"},
             {"position", {10, 0, 5}},
             {"components",
              {{{"type", "engine::NavMeshSource"}, {"fields", {{"shape", "Plane"}, {"size", {40, 0, 40}}}}},
               {{"type", "engine::BoxCollider"}, {"fields", {{"center", {0, -0.1, 0}}, {"size", {40, 0.2, 40}}}}}}}});
        problems = world.LoadSceneJson({{"objects", objects}});
        player = &Body("Player", "Player");
        // Made after Body has filled children 0 to 6, so the phone comes behind them and child 6
        // remains the camera view point. It starts hidden.
        auto& phone = world.Create("Phone", player);
        phone.SetActive(false);
        auto& controller = player->AddComponent<PlayerController>();
        controller.m_InHandItems = {HandItem(*player)};
        player->AddComponent<TakeSelfie>().Mobile = &phone;
        player->transform().SetPosition({0.0f, 0.0f, -6.0f});
        // x is raised before each use, so Tina stands at 2, MissJean at 4 and so on up to Thomas
        // at 20, and the bike at 22. Rows that check positions rely on these places, so a new name
        // in the middle of the list shifts everyone after it.
        float x = 0.0f;
        for (const char* npc :
             {"Tina", "MissJean", "Tim", "Timmy", "Petter", "Rose", "Principal", "Mother", "Baby", "Thomas"}) {
            GameObject& body = Body(npc, "AI");
            body.AddComponent<engine::NavMeshAgent>();
            body.AddComponent<Hearth::AI::HumanAIMovement>();
            body.AddComponent<Hearth::AI::AIController>().m_InHandItems = {HandItem(body)};
            // The markers start off, so a marker found on later was switched on by the code under
            // test.
            body.AddComponent<engine::MiniMapMarker>().isActive = false;
            body.transform().SetPosition({x += 2.0f, 0.0f, 0.0f});
        }
        world.Find("/Bike")->transform().SetPosition({x += 2.0f, 0.0f, 0.0f});

        auto& lmObject = world.Create("LevelManager");
        lmObject.AddComponent<engine::AudioSource>().playOnAwake = false;
        lm = &lmObject.AddComponent<Managers::LevelManager>();
        auto& gmObject = world.Create("GameManager");
        auto& switching = gmObject.AddComponent<PlayerSwitching>();
        gm = &gmObject.AddComponent<Managers::GameManagerMaster>();
        gm->SetEnabled(false);  // no level set-up: the tests place the story themselves
        auto& soundObject = world.Create("SoundManager");
        soundObject.AddComponent<engine::AudioSource>().playOnAwake = false;
        sounds = &soundObject.AddComponent<Managers::SoundManager>();
        // Each clip is named after its index, cue0 to cue2, which is how CuePlayed recognises it
        // in the backend's record. The rows ask for cues 0 and 2, so at least three clips are
        // needed.
        for (int i = 0; i < 3; ++i)
            sounds->clips.push_back(std::make_shared<engine::AudioClip>(fmt::format("cue{}", i),
                                                                        std::vector<std::int16_t>(22050, 500)));

        auto& canvas = world.Create("Canvas");
        // Makes an object that starts inactive, so that finding it active later proves that a hook
        // showed it. The world owns the object; the lambda hands back a plain pointer.
        auto hidden = [&](const char* name, GameObject* parent) {
            auto& o = world.Create(name, parent);
            o.SetActive(false);
            return &o;
        };
        joystick = &world.Create("New_joystick", &canvas);
        auto& stick = joystick->AddComponent<engine::Joystick>();
        // With the keyboard off, only the scripts and the test can change what the stick reports.
        stick.useKeyboard = false;
        auto* insPanel = hidden("Instructions", &canvas);
        instruction = &world.Create("InstructionText", insPanel).AddComponent<engine::Text>();
        auto* talkPanel = hidden("TalkPanel", &canvas);
        talkText = &world.Create("Line", talkPanel).AddComponent<engine::Text>();
        talkButton = hidden("TalkButton", &canvas);
        dialogPanel = hidden("DialogPanel", &canvas);
        world.Create("Line", dialogPanel).AddComponent<engine::Text>();
        // Unlike the other panels this one starts visible, because level three's GenericTrigger
        // row expects it to be hidden afterwards.
        filling = &world.Create("FillingPanel", &canvas);
        auto& timerPanel = world.Create("TimerPanel", &canvas);
        auto& timeText = world.Create("Time", &timerPanel).AddComponent<engine::Text>();
        camera = &world.Create("PlayerCamera");
        camera->AddComponent<engine::BikeCamera>().SetEnabled(false);
        camera->AddComponent<RotateAroundObject>().SetEnabled(false);
        // The follow camera stays enabled while the two camera components above are off: level
        // one's cut-scene row expects the hook to switch it off and a delay to switch it back on.
        camera->AddComponent<CameraRelated::VehicleCamera>().target = Ref<Transform>(&player->transform());

        // The managers are wired by hand and in both directions: the game manager knows the level
        // manager, and the level manager knows the game manager's object. The hooks reach the
        // panels, the joystick and the camera through these fields, so one left out shows up as a
        // logged error.
        gm->m_TalkPanel = talkPanel;
        gm->joystick = joystick;
        gm->m_LevelManager = lm;
        gm->m_InsPanel = insPanel;
        gm->m_InstructionText = instruction;
        switching.joystick = &stick;
        switching.cam = camera;
        switching.levelManager = lm;

        lm->m_GameManager = &gmObject;
        lm->m_Joystick = joystick;
        lm->m_PlayerCamera = camera;
        lm->m_TimerPanel = &timerPanel;
        lm->m_TimeText = &timeText;
        lm->m_FillingPanel = filling;
        lm->m_BikeCanas = hidden("BikeCanvas", &canvas);
        lm->m_Player = player;

        // Taken by reference on purpose: the record must stay the one inside the level manager,
        // since PlaySequence refuses a record that the level manager does not hold.
        Serialized::LevelBehaviours& b = lm->lbehaviours;
        // Field names and object names differ in places: m_Friend is Tina and m_Son is Thomas. The
        // rows look people up by object name, through Cast.
        b.m_Friend = world.Find("/Tina");
        b.m_MissJean = world.Find("/MissJean");
        b.m_Tim = world.Find("/Tim");
        b.m_Timmy = world.Find("/Timmy");
        b.m_MrPetter = world.Find("/Petter");
        b.m_MissRose = world.Find("/Rose");
        b.m_Principal = world.Find("/Principal");
        b.m_Mother = world.Find("/Mother");
        b.m_Baby = world.Find("/Baby");
        b.m_Son = world.Find("/Thomas");
        b.m_Bike = world.Find("/Bike");
        b.m_TalkButton = talkButton;
        // This is a different panel from the game manager's field of the same name. Hints appear
        // in the game manager's panel and are read through talkText, while two-person dialogs use
        // dialogPanel.
        b.m_TalkPanel = dialogPanel;
        // Four dialogs cover the indexes 0 to 3 that the rows expect: 0 with the principal in
        // level five, 1 with the mother in level seven, 2 with Thomas in level eight and 3 with
        // the mother in level nine.
        b.dialogs.resize(4);
        for (auto& d : b.dialogs) d.dialogs = {"Hello.", "Hello to you."};

        // Level three's selfie list as its set-up leaves it (the level is won when it runs empty).
        if (level == 3) Utility::LevelObjectsController::Names = {"Tina", "Rose", "Petter"};

        // The teacher's patrol route, so that her patrol can start.
        Cast("MissJean").GetComponent<Hearth::AI::HumanAIMovement>()->patrolPoints = {{0, 0, 5}, {5, 0, 5}};

        // Entry i belongs to level i + 1, the same numbering as groups, so the loop below can fill
        // both at once.
        Ref<GameObject>* groupFields[10] = {&lm->m_l1Specifics, &lm->m_l2Specifics, &lm->m_l3Specifics,
                                            &lm->m_l4Specifics, &lm->m_l5Specifics, &lm->m_l6Specifics,
                                            &lm->m_l7Specifics, &lm->m_l8Specifics, &lm->m_l9Specifics,
                                            &lm->m_l10Specifics};
        for (int i = 0; i < 10; ++i) {
            auto& g = world.Create(fmt::format("L{}Specifics", i + 1), &lmObject);
            // Child c of level i + 1 stands at x = c, z = 10 + i, so no two goals share a place.
            // In level three (i = 2), child 6 is at (6, 0, 12).
            for (int c = 0; c < kGroupChildren; ++c)
                world.Create(fmt::format("Goal{}", c), &g).transform().SetPosition({1.0f * c, 0.0f, 10.0f + i});
            // Every group's child 1 gets a hidden child of its own. Level four's Generic2Trigger
            // is expected to show it, and one of the missing-piece cases detaches it.
            hidden("Seat", &g.transform().GetChild(1).gameObject());
            groups[i] = &g;
            *groupFields[i] = &g;
        }
        // A level outside 1 to 10 falls back to the first group here. Group() has no such
        // fallback, so it may be used only with a level from 1 to 10.
        lm->CLevelSpecifics = groups[level >= 1 && level <= 10 ? level - 1 : 0];

        // Level one's trolley zone, its two next states (each a zone with an item) and the list.
        placer = &world.Create("TrollyPlacer");
        // The zone starts with no item and no next state of its own. Level one's AIItemPlaceAction
        // fills both from the list built below, which makes the hand-out visible.
        placer->AddComponent<PickItem>();
        placer->AddComponent<engine::MiniMapMarker>();
        Serialized::NextItem list;
        list.level = 1;
        for (int k = 0; k < 2; ++k) {
            auto& state = world.Create(fmt::format("NextState{}", k));
            state.AddComponent<PickItem>().item = &world.Create(fmt::format("Item{}", k));
            state.AddComponent<engine::MiniMapMarker>();
            list.things.push_back(Ref<Transform>(&state.transform()));
        }
        b.m_TrollyPlacer = placer;
        b.next = {list};

        world.Step();  // every Start has run
        // Must follow the frame above: it drops whatever the start-up played, so CuePlayed reports
        // only sounds that come after the scene is built.
        silent().ClearPlayed();
    }

    // A character body: capsule, mover, animator with the shared controller, locomotion, hand IK, the
    // "Arrow" child with its pointer, and enough children that child 6 (a camera view point) exists.
    GameObject& Body(const std::string& name, const std::string& tag) {
        GameObject& body = world.Create(name);
        body.SetTag(tag);
        body.AddComponent<engine::CapsuleCollider>();
        body.AddComponent<engine::CharacterController>();
        body.AddComponent<Animator>().SetController("character");
        // The stick handler and the hand IK start disabled. The level six row that hands the baby
        // a bottle relies on this when it checks that the IK has been enabled.
        body.AddComponent<JoystickEvent>().SetEnabled(false);
        auto& ik = body.AddComponent<UseIK>();
        ik.SetEnabled(false);
        // One default hand pair, so that index 0 exists.
        ik.bodyTransform = {HandPair{}};
        auto& arrow = world.Create("Arrow", &body);
        arrow.AddComponent<Pointer>();
        // Hidden at first, so PlayerArrowShown turns true only after something has shown it.
        arrow.SetActive(false);
        // The arrow is child 0, so the loop starts at 1 and adds Part1 to Part6, seven children in
        // all. Counting from childCount keeps child 6 in place even if another child is added
        // above.
        for (int c = body.transform().childCount(); c < 7; ++c) world.Create(fmt::format("Part{}", c), &body);
        return body;
    }
    // The first hand item, hidden, with its two grips (the hand goals of a held bottle).
    Ref<GameObject> HandItem(GameObject& body) {
        // The order matters: the left grip becomes child 0 and the right grip child 1, and the
        // level six row compares the hand goals with those indexes. Body must have run before
        // this, or the item would take one of the first seven places.
        auto& item = world.Create("HandItem", &body);
        world.Create("LeftGrip", &item);
        world.Create("RightGrip", &item);
        item.SetActive(false);
        return &item;
    }

    Serialized::LevelBehaviours& b() { return lm->lbehaviours; }
    // The leading slash looks the name up among the root objects. The result is dereferenced
    // without a check, so the name must be one that the constructor created.
    GameObject& Cast(const std::string& name) { return *world.Find("/" + name); }
    // Gives child k of the current level's group, with k from 0 to 19. The level is read from the
    // process-wide state and not from the scene: in level seven, Group(5) is child 5 of groups[6].
    GameObject& Group(int k) { return groups[Utility::LevelState::CurrentLevel - 1]->transform().GetChild(k).gameObject(); }
    Animator& Anim(const std::string& name) { return *Cast(name).GetComponent<Animator>(); }
    Animator& PlayerAnim() { return *player->GetComponent<Animator>(); }
    Hearth::AI::HumanAIMovement& Mover(const std::string& name) {
        return *Cast(name).GetComponent<Hearth::AI::HumanAIMovement>();
    }
    engine::NavMeshAgent& Agent(const std::string& name) { return *Cast(name).GetComponent<engine::NavMeshAgent>(); }
    // Reads the audio system of this scene's own world. It needs the silent backend, which records
    // the clips played instead of sounding them.
    engine::SilentAudioBackend& silent() { return *engine::AudioSystem::Of(world.engine()).silent(); }
    // Tells whether the cue has been played at any time since the record was last cleared, not
    // when. Once true it stays true, so a check that a cue has not played yet must come before the
    // step that plays it.
    bool CuePlayed(int cue) {
        for (const auto& p : silent().played())
            if (p.clip == fmt::format("cue{}", cue)) return true;
        return false;
    }
    // The target can be read even while the arrow is hidden, so tests that care about both also
    // ask PlayerArrowShown.
    Ref<Transform> PlayerArrowPoint() {
        return player->transform().Find("Arrow")->gameObject().GetComponent<Pointer>()->point;
    }
    bool PlayerArrowShown() { return player->transform().Find("Arrow")->gameObject().activeSelf(); }
    // Checks that the walk has been ordered, not that anybody has arrived. The destination must be
    // the very same transform, not just one at the same place. The distance is compared exactly,
    // so the caller must pass the same value that the hook sets.
    bool WalksTo(const std::string& who, const Transform& target, float stoppingDistance) {
        return Mover(who).destination == &target && Agent(who).stoppingDistance == stoppingDistance;
    }
    bool Marker(const std::string& who) { return Cast(who).GetComponent<engine::MiniMapMarker>()->isActive; }
    // The level manager's success sequence ends with the level-cleared flag 7 s after it starts.
    bool WonWithin(double seconds) {
        // The time is spent even if the flag is already set, and calls add up: WonWithin(1.5)
        // followed by WonWithin(7.5) ends 9 s after the hook. Checks on the state right after a
        // hook must therefore come first.
        world.Advance(seconds);
        return Utility::LevelState::levelCleared();
    }
    // True when a dialog has been prepared but not yet held: it is the current one, the talk
    // button is showing, a finish callback is set, and both speakers, the button and the panel
    // have been handed over. The index must exist in dialogs, since it is used without a range
    // check.
    bool DialogStarted(int index, const std::string& first, const std::string& second) {
        const auto& d = b().dialogs[static_cast<std::size_t>(index)];
        return b().dialog == index && talkButton->activeSelf() && d.onFinish && d.firstPerson == &Anim(first) &&
               d.SecondPerson == &Anim(second) && d.talkButton == talkButton && d.panel == dialogPanel;
    }
};

// ---------------------------------------------------------------- the table

enum class Hook {
    // A new value needs a case in both HookName and RunHook. Without one in RunHook no hook would
    // be called, and a row that expects Nothing would pass without testing anything.
    Generic,
    Generic2,
    GeneralPurpose,
    PickUp,
    AIPickUp,
    Place,
    AIPlace,
    Animation,
    AIAnimation,
    Uncarry,
    StateChange,
    Dialog,
    SitOnBike,
    Sound,
    Arrival,
    CutScene,
};

// Gives the name of the record's method for the failure messages. There is no default case, so a
// compiler that warns about switches can point out a value without one; the question mark is
// reached only by such a value.
const char* HookName(Hook h) {
    switch (h) {
        case Hook::Generic: return "GenericTrigger";
        case Hook::Generic2: return "Generic2Trigger";
        case Hook::GeneralPurpose: return "GeneralPurposeMethod";
        case Hook::PickUp: return "PickUpAction";
        case Hook::AIPickUp: return "AIPickUpAction";
        case Hook::Place: return "ItemPlaceAction";
        case Hook::AIPlace: return "AIItemPlaceAction";
        case Hook::Animation: return "PerformAnimationAction";
        case Hook::AIAnimation: return "AIPerformAnimationAction";
        case Hook::Uncarry: return "UncarryAction";
        case Hook::StateChange: return "ItemStatechangeAction";
        case Hook::Dialog: return "DialogClosed";
        case Hook::SitOnBike: return "PlayerSitOnVehicle";
        case Hook::Sound: return "AfterSoundPlayed";
        case Hook::Arrival: return "AIMeetDestination";
        case Hook::CutScene: return "AfterCutSceneLogic";
    }
    return "?";
}

// One table entry. The last two fields have defaults and are left out in most rows; a row that
// needs prepare has to write the empty item name before it.
struct Row {
    int level;
    Hook hook;
    // Written after prepare has run, so nothing that prepare does can change the starting counter.
    int acBefore;
    // Compared after effects has run, including the time it spends. Level two's greeting leaves
    // the counter at 0, its delay raises it to 1 while effects waits, and so the row says 1.
    int acAfter;
    // What the scene shows afterwards (the hook has run, no time has passed); may advance time itself.
    std::function<void(StoryScene&, const std::string& what)> effects;
    std::string item = "";  // the item handed to item callbacks (a scene object of that name)
    std::function<void(StoryScene&)> prepare = nullptr;  // the scene before the hook, where it matters
};

// Calls the one method that belongs to the hook. A named item is created fresh as a root object
// for the call, and an empty name hands over a null reference. In level six the name decides the
// outcome: "bottle" wins and "cup" does not.
void RunHook(StoryScene& s, Hook hook, const std::string& itemName) {
    auto& b = s.b();
    Ref<GameObject> item = itemName.empty() ? Ref<GameObject>() : Ref<GameObject>(&s.world.Create(itemName));
    switch (hook) {
        case Hook::Generic: b.GenericTrigger(); break;
        case Hook::Generic2: b.Generic2Trigger(); break;
        case Hook::GeneralPurpose: b.GeneralPurposeMethod(); break;
        case Hook::PickUp: b.PickUpAction(item); break;
        case Hook::AIPickUp: b.AIPickUpAction(item); break;
        case Hook::Place: b.ItemPlaceAction(item); break;
        case Hook::AIPlace: b.AIItemPlaceAction(item); break;
        case Hook::Animation: b.PerformAnimationAction(); break;
        case Hook::AIAnimation:
            // A fixed pose, away from Timmy's starting place at x 8. Level four's row checks for
            // exactly this position and for 45 degrees about the vertical axis.
            b.AIPerformAnimationAction(&s.Cast("Timmy"), {3, 0, 4}, glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
            break;
        case Hook::Uncarry: b.UncarryAction(item); break;
        case Hook::StateChange: b.ItemStatechangeAction(item); break;
        case Hook::Dialog: b.DialogClosed(); break;
        case Hook::SitOnBike: b.PlayerSitOnVehicle(); break;
        case Hook::Sound: b.AfterSoundPlayed(); break;
        case Hook::Arrival: b.AIMeetDestination(); break;
        case Hook::CutScene: b.AfterCutSceneLogic(); break;
    }
}

// Compares the whole text of the hint line, so wording, capitals and punctuation all count.
void Talked(StoryScene& s, const std::string& text, const std::string& what) {
    EXPECT_EQ(s.talkText->text, text) << what;
}
// Waits 7.5 s, half a second more than the success sequence takes. The signature matches
// Row::effects, so a row can name Won or Nothing directly in place of a lambda.
void Won(StoryScene& s, const std::string& what) { EXPECT_TRUE(s.WonWithin(7.5)) << what << ": the level is won"; }
// Waits as long as Won does, so a win started by the hook would have shown by then.
void NotWon(StoryScene& s, const std::string& what) {
    EXPECT_FALSE(s.WonWithin(7.5)) << what << ": the level goes on";
}
// Nothing visible happens: no hint, no dialog, no win.
void Nothing(StoryScene& s, const std::string& what) {
    // The hint and the button are checked before NotWon lets 7.5 s pass, so they describe the
    // moment right after the hook. The empty text also relies on a fresh scene or on a test that
    // has cleared the line. The row's counter is compared only after that wait, so a late step
    // would show there too.
    EXPECT_EQ(s.talkText->text, "") << what;
    EXPECT_FALSE(s.talkButton->activeSelf()) << what;
    NotWon(s, what);
}

struct LevelBehavioursTable : ::testing::Test {
    // This fixture holds no world, because the table needs a new one for every row.
    static void SetUpTestSuite() { AddTypesOnce(); }
    void TearDown() override { ResetProcessState(); }
};

}  // namespace

// Every row of the story-step and callback tables, each on a fresh scene: the hook runs at the level
// and counter given, then the row checks what changed and where the counter stands.
TEST_F(LevelBehavioursTable, EveryHookActsAsItsLevelAndCounterSay) {
    // The order of the rows has no effect, since every row gets its own world and scene. Several
    // rows may share a level and hook and differ only in the counter or the item, because those
    // decide which step is taken.
    const std::vector<Row> rows = {
        // ---- level 1
        {1, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) {
             Talked(s, "Park Bike here, Go meet your firend, she is waiting for you.", w);
             auto pointer = s.Cast("Bike").transform().Find("Arrow")->gameObject().GetComponent<Pointer>();
             EXPECT_TRUE(pointer->point == &s.Group(5).transform()) << w;
             EXPECT_TRUE(s.Group(3).activeSelf()) << w;
             EXPECT_FALSE(s.Group(7).activeSelf()) << w;
         }},
        {1, Hook::AIPlace, 0, 0,
         [](StoryScene& s, const std::string& w) {
             auto zone = s.placer->GetComponent<PickItem>();
             EXPECT_TRUE(zone->nextState == s.world.Find("/NextState0")) << w;
             EXPECT_TRUE(zone->isNextState) << w;
             EXPECT_TRUE(zone->item == s.world.Find("/Item0")) << w;
             // The list entry is chosen by placingActions and not by actionCount, which is why
             // this row expects the counter to stay at 0.
             EXPECT_EQ(s.b().placingActions, 1) << w;
             EXPECT_TRUE(s.world.ErrorLogged("Character is null")) << w;  // nobody stands in the zone
         }},
        {1, Hook::CutScene, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Group(10).activeSelf()) << w;
             EXPECT_TRUE(s.Group(3).activeSelf()) << w;
             // The follow camera holds still for half a second.
             auto follow = s.camera->GetComponent<CameraRelated::VehicleCamera>();
             EXPECT_FALSE(follow->enabled()) << w;
             s.world.Advance(0.6);
             EXPECT_TRUE(follow->enabled()) << w;
         }},
        {1, Hook::Generic2, 0, 0, Nothing},
        {1, Hook::GeneralPurpose, 0, 0, Nothing},
        // ---- level 2
        {2, Hook::Animation, 0, 1,
         [](StoryScene& s, const std::string& w) {
             EXPECT_EQ(s.b().actionCount, 0) << w << ": the greeting itself does not count";
             EXPECT_FALSE(s.Anim("MissJean").GetBool("carry")) << w;
             // She walks to the player at 2.5 and patrols at 1.0, so the two speed checks in this
             // row tell the two phases apart.
             EXPECT_FLOAT_EQ(s.Agent("MissJean").speed, 2.5f) << w;
             EXPECT_TRUE(s.WalksTo("MissJean", s.player->transform(), 3.0f)) << w;
             Talked(s, "Miss Jean: Look who has arrived! take your seats.", w);
             s.world.Advance(3.1);  // the delay: her patrol starts
             // The counter moves only when the delayed patrol starts. GenericTrigger needs it at
             // 1, so the next story step cannot begin during the greeting.
             EXPECT_EQ(s.b().actionCount, 1) << w;
             EXPECT_TRUE(s.Mover("MissJean").isPetrolling) << w;
             EXPECT_FLOAT_EQ(s.Agent("MissJean").speed, 1.0f) << w;
         },
         "", [](StoryScene& s) {
             // She must really be carrying something, or the check that "carry" is off would prove
             // nothing. The wait is needed because the animator gets its flag with a delay; the
             // GeneralPurposeMethod row waits the same 1.1 s before it finds the flag on.
             s.Cast("MissJean").GetComponent<Hearth::AI::AIController>()->Carry(2);
             s.world.Advance(1.1);
         }},
        {2, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.joystick->GetComponent<engine::Joystick>()->enabled()) << w;
             s.world.Advance(1.0);
             EXPECT_EQ(s.b().actionCount, 0) << w;
             EXPECT_FALSE(s.CuePlayed(2)) << w;
         }},
        {2, Hook::Generic, 1, 2,
         [](StoryScene& s, const std::string& w) {
             // The hook itself leaves the counter at 1. The delayed fall raises it to 2, the value
             // that the row compares at the end.
             EXPECT_EQ(s.b().actionCount, 1) << w;
             EXPECT_FALSE(s.joystick->GetComponent<engine::Joystick>()->enabled()) << w;
             // The animator enters the new state when it updates, so one frame has to pass before
             // the state name can be read.
             s.world.Step();
             EXPECT_EQ(s.Anim("Tim").currentStateName(), "Flex") << w;
             // Just past the fall at 0.3 s, but well before the player gets up 0.5 s after that.
             // The counter is therefore still 2 when the row ends.
             s.world.Advance(0.35);  // the fall
             EXPECT_TRUE(s.CuePlayed(2)) << w;
         }},
        {2, Hook::Generic, 2, 2, [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.joystick->GetComponent<engine::Joystick>()->enabled()) << w;
             s.world.Advance(1.0);
             EXPECT_FALSE(s.CuePlayed(2)) << w;
         }},
        {2, Hook::GeneralPurpose, 0, 1,
         [](StoryScene& s, const std::string& w) {
             auto npc = s.Cast("MissJean").GetComponent<Hearth::AI::AIController>();
             EXPECT_EQ(npc->carryAnimation(), 1) << w;
             EXPECT_FLOAT_EQ(s.Agent("MissJean").speed, 1.0f) << w;
             EXPECT_TRUE(s.Mover("MissJean").isPetrolling) << w;
             s.world.Advance(1.1);
             EXPECT_TRUE(s.Anim("MissJean").GetBool("carry")) << w;
         }},
        {2, Hook::GeneralPurpose, 1, 3,
         [](StoryScene& s, const std::string& w) {
             // This row crosses two steps: the call raises the counter from 1 to 2, and the
             // delayed step raises it to 3 during the 0.6 s wait. The next row enters at 2 and
             // sees the second step alone.
             EXPECT_EQ(s.b().actionCount, 2) << w;
             EXPECT_TRUE(s.PlayerAnim().applyRootMotion()) << w;
             EXPECT_TRUE(s.CuePlayed(2)) << w;
             EXPECT_FLOAT_EQ(s.PlayerAnim().GetFloat("Vertical"), 0.0f) << w;
             s.world.Advance(0.6);  // its own delay runs the next step
             EXPECT_TRUE(s.CuePlayed(0)) << w;
         }},
        {2, Hook::GeneralPurpose, 2, 3,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.CuePlayed(0)) << w;
             EXPECT_TRUE(s.joystick->GetComponent<engine::Joystick>()->enabled()) << w;
             EXPECT_FALSE(s.PlayerAnim().applyRootMotion()) << w;
             EXPECT_TRUE(s.WalksTo("Tina", s.Group(19).transform(), 0.0f)) << w;
         }},
        {2, Hook::GeneralPurpose, 3, 3, Nothing},
        {2, Hook::Generic2, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.PlayerAnim().GetBool("sitting")) << w;
             Won(s, w);
         }},
        // ---- level 3
        {3, Hook::PickUp, 0, 1,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Agent("Baby").enabled()) << w;
             EXPECT_FALSE(s.Mover("Baby").isPetrolling) << w;
         }},
        {3, Hook::AIPickUp, 0, 1,
         [](StoryScene& s, const std::string& w) { EXPECT_FALSE(s.Agent("Baby").enabled()) << w; }},
        {3, Hook::Uncarry, 1, 2,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Agent("Baby").enabled()) << w;
             EXPECT_TRUE(s.Anim("Baby").GetBool("Sleeping")) << w;
             Talked(s, "Now take Thomas to his room!", w);
         }},
        {3, Hook::Uncarry, 0, 0, Nothing},
        {3, Hook::PickUp, 2, 3,
         [](StoryScene& s, const std::string& w) {
             // Thomas was placed at z 0, so -1 shows that he was moved by one unit before he set
             // off after the player. The prepare step seats him first, which gives the "sitting"
             // check something to see change.
             EXPECT_NEAR(s.Cast("Thomas").transform().position().z, -1.0f, 1e-4f) << w;
             EXPECT_TRUE(s.WalksTo("Thomas", s.player->transform(), 2.0f)) << w;
             EXPECT_FALSE(s.Anim("Thomas").GetBool("sitting")) << w;
             Talked(s, "Come on thomas. its time to sleep! Come With Me", w);
         },
         "", [](StoryScene& s) { s.b().actions.SitDown(&s.Cast("Thomas"), 0); }},
        {3, Hook::AIPickUp, 2, 3,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.WalksTo("Thomas", s.player->transform(), 2.0f)) << w;
         }},
        {3, Hook::PickUp, 1, 1, Nothing},
        {3, Hook::Animation, 3, 4,
         [](StoryScene& s, const std::string& w) {
             Transform& son = s.Cast("Thomas").transform();
             // In level three, child 6 stands at (6, 0, 12), so Thomas must end up at (6, 0.7,
             // 13).
             const glm::vec3 expected = s.Group(6).transform().position() + glm::vec3(0.0f, 0.7f, 1.0f);
             EXPECT_NEAR(glm::length(son.position() - expected), 0.0f, 1e-3f) << w;
             EXPECT_NEAR(son.eulerAngles().y, 90.0f, 1e-2f) << w;
             EXPECT_FALSE(s.Agent("Thomas").enabled()) << w;
             EXPECT_TRUE(s.Anim("Thomas").GetBool("Sleeping")) << w;
             EXPECT_FALSE(s.WonWithin(1.5)) << w;  // 2 s later, then the success sequence
             EXPECT_TRUE(s.WonWithin(7.5)) << w;
         }},
        {3, Hook::Animation, 2, 2, Nothing},
        {3, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Group(7).activeSelf()) << w;
             EXPECT_TRUE(s.Group(8).activeSelf()) << w;
             EXPECT_FALSE(s.filling->activeSelf()) << w;
             EXPECT_EQ(s.instruction->text, "Take Car to Picnic Point!") << w;
         }},
        {3, Hook::Generic2, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.joystick->activeSelf()) << w;
             EXPECT_FLOAT_EQ(s.PlayerAnim().GetFloat("Vertical"), 0.0f) << w;
             EXPECT_FALSE(s.PlayerAnim().GetBool("Run")) << w;
         }},
        {3, Hook::GeneralPurpose, 0, 0, Won},
        // ---- level 4
        {4, Hook::Animation, 0, 1,
         [](StoryScene& s, const std::string& w) {
             Talked(s, "Julia bring us the food, We are hungry and waiting for you.", w);
         }},
        {4, Hook::Animation, 1, 1, Nothing},
        {4, Hook::AIAnimation, 0, 0,
         [](StoryScene& s, const std::string& w) {
             Transform& t = s.Cast("Timmy").transform();
             EXPECT_NEAR(glm::length(t.position() - glm::vec3(3, 0, 4)), 0.0f, 1e-4f) << w;
             EXPECT_NEAR(t.eulerAngles().y, 45.0f, 1e-2f) << w;
             EXPECT_TRUE(s.Anim("Timmy").GetBool("sitting")) << w;
         }},
        {4, Hook::Uncarry, 2, 2,
         [](StoryScene& s, const std::string& w) {
             // The log line is the one visible trace of this hook. The row starts at 2 rather than
             // 0 so that the number in the message must come from the counter.
             EXPECT_TRUE(s.world.LogHas(engine::LogLevel::Info, "actionCount 2")) << w;
             NotWon(s, w);
         }},
        {4, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.PlayerAnim().GetBool("sitting")) << w;
             Won(s, w);
         }},
        {4, Hook::Generic2, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.Group(1).transform().GetChild(0).gameObject().activeSelf()) << w;
         }},
        {4, Hook::CutScene, 0, 0, Won},
        // ---- level 5
        {5, Hook::Place, 0, 0,
         [](StoryScene& s, const std::string& w) {
             // With the 7.5 s in Won this gives the sequence 9.6 s, which leaves room for a delay
             // before the 7 s of success.
             s.world.Advance(2.1);
             auto hand = s.Cast("Thomas").GetComponent<Hearth::AI::AIController>()->m_InHandItems[0];
             EXPECT_TRUE(hand->activeSelf()) << w;
             Won(s, w);
         }},
        {5, Hook::AIPlace, 0, 0,
         [](StoryScene& s, const std::string& w) {
             s.world.Advance(2.1);
             Won(s, w);
         }},
        {5, Hook::Animation, 0, 0,
         [](StoryScene& s, const std::string& w) { Talked(s, "Bag is not here, find it in another room!", w); }},
        {5, Hook::Dialog, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.WalksTo("Principal", s.player->transform(), 3.0f)) << w;
         }},
        {5, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Anim("Principal").GetBool("sitting")) << w;
             EXPECT_TRUE(s.DialogStarted(0, "Principal", "Player")) << w;
         },
         "", [](StoryScene& s) { s.b().actions.SitDown(&s.Cast("Principal"), 1); }},
        {5, Hook::Generic2, 0, 0,
         [](StoryScene& s, const std::string& w) { Talked(s, "Julia Go run and call Principal for help! run! run!", w); }},
        // ---- level 6
        {6, Hook::Place, 0, 0,
         [](StoryScene& s, const std::string& w) {
             auto bottle = s.Cast("Baby").GetComponent<Hearth::AI::AIController>()->m_InHandItems[0];
             EXPECT_TRUE(bottle->activeSelf()) << w;
             auto ik = s.Cast("Baby").GetComponent<UseIK>();
             EXPECT_TRUE(ik->enabled() && ik->useHand) << w;
             EXPECT_TRUE(ik->m_LeftHPosition == &bottle->transform().GetChild(0)) << w;
             EXPECT_TRUE(ik->m_RightHPosition == &bottle->transform().GetChild(1)) << w;
             EXPECT_FALSE(s.WonWithin(1.5)) << w;
             EXPECT_TRUE(s.WonWithin(7.5)) << w;
         },
         "bottle"},
        {6, Hook::AIPlace, 0, 0,
         [](StoryScene& s, const std::string& w) {
             s.world.Advance(2.1);
             Won(s, w);
         },
         "bottle"},
        {6, Hook::Place, 0, 0,
         [](StoryScene& s, const std::string& w) {
             // Same level and hook as the bottle row, but with another item name: the baby's hand
             // item stays hidden and the level goes on.
             auto bottle = s.Cast("Baby").GetComponent<Hearth::AI::AIController>()->m_InHandItems[0];
             EXPECT_FALSE(bottle->activeSelf()) << w;
             NotWon(s, w);
         },
         "cup"},
        {6, Hook::Animation, 0, 1,
         [](StoryScene& s, const std::string& w) {
             Talked(s, "Seems like nothing is missing. OK come with me, i am going to show you way to the kitchen!", w);
         }},
        {6, Hook::Animation, 1, 1, Nothing},
        {6, Hook::SitOnBike, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Agent("Tina").enabled()) << w;
             EXPECT_TRUE(s.Anim("Tina").GetBool("bike")) << w;
         }},
        {6, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) { Talked(s, "Take bike and drop Tina to her House!", w); }},
        {6, Hook::Generic2, 0, 0, Won},
        {6, Hook::GeneralPurpose, 0, 0, Won},
        // ---- level 7
        {7, Hook::Animation, 0, 1,
         [](StoryScene& s, const std::string& w) { Talked(s, "Phone is not here I think it is up stairs!", w); }},
        {7, Hook::Animation, 1, 2,
         [](StoryScene& s, const std::string& w) {
             Talked(s, "Phone is still not here I think it is in launch down stairs!", w);
         }},
        {7, Hook::Animation, 2, 3,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.PlayerAnim().GetBool("phone")) << w;
             s.world.Step();
             EXPECT_EQ(s.PlayerAnim().currentStateName(), "Dial") << w;
             Talked(s, "Hello Officer! I am Emma from Mr. Rufus's Home, someone is trying to break into house. Help Us!",
                    w);
             // Taken together the waits bracket the 8 s: after about 7.5 s the button must still
             // be hidden, and 0.6 s later, at about 8.1 s, dialog 1 must be ready.
             s.world.Advance(7.5);
             EXPECT_FALSE(s.talkButton->activeSelf()) << w;
             s.world.Advance(0.6);  // 8 s: the dialog with the mother again
             EXPECT_TRUE(s.DialogStarted(1, "Player", "Mother")) << w;
         }},
        {7, Hook::Animation, 3, 3, Nothing},
        {7, Hook::Dialog, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.PlayerAnim().GetBool("phone")) << w;
             EXPECT_TRUE(s.joystick->activeSelf()) << w;
             EXPECT_FALSE(s.player->GetComponent<TakeSelfie>()->Mobile->activeSelf()) << w;
         }},
        {7, Hook::Generic, 0, 1,
         [](StoryScene& s, const std::string& w) { Talked(s, "Take bike to Mom's place and pick her up!", w); }},
        {7, Hook::Generic, 1, 2,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Agent("Mother").enabled()) << w;
             EXPECT_TRUE(s.Anim("Mother").GetBool("bike")) << w;
         }},
        {7, Hook::Generic, 2, 2, Nothing},
        {7, Hook::Generic2, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.joystick->activeSelf()) << w;
             auto follow = s.camera->GetComponent<CameraRelated::VehicleCamera>();
             // Read before any time passes, so that the later value of 1 shows that the switch
             // came from the delayed step and not from the call itself.
             EXPECT_EQ(follow->SwitchState(), 0) << w;  // 0.2 s later
             s.world.Advance(0.3);
             EXPECT_TRUE(follow->target == &s.player->transform()) << w;
             // Guards the index on the next line. Inside a lambda a failed ASSERT leaves only the
             // lambda, so the loop still goes on to the counter check.
             ASSERT_FALSE(follow->cameraSwitchView.empty()) << w;
             EXPECT_TRUE(follow->cameraSwitchView[0] == &s.player->transform().GetChild(6)) << w;
             EXPECT_EQ(follow->SwitchState(), 1) << w;
         }},
        {7, Hook::GeneralPurpose, 0, 0,
         [](StoryScene& s, const std::string& w) { EXPECT_TRUE(s.DialogStarted(1, "Player", "Mother")) << w; }},
        // ---- level 8
        {8, Hook::PickUp, 0, 0, Won},
        {8, Hook::Place, 0, 0, Won},
        {8, Hook::AIPlace, 0, 0, Won},
        {8, Hook::AIPickUp, 0, 0, Nothing},
        {8, Hook::Animation, 0, 1,
         [](StoryScene& s, const std::string& w) { EXPECT_TRUE(s.DialogStarted(2, "Player", "Thomas")) << w; }},
        {8, Hook::Animation, 1, 2,
         [](StoryScene& s, const std::string& w) {
             Talked(s, "It is not here, It would probably somewhere in the launch. Try there", w);
         }},
        {8, Hook::Animation, 2, 2, Nothing},
        {8, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) { Talked(s, "Leave Trolly and Put Items on Shelf", w); }},
        // ---- level 9
        {9, Hook::Place, 0, 0, Won},
        {9, Hook::AIPlace, 0, 0, Won},
        {9, Hook::Animation, 0, 1,
         [](StoryScene& s, const std::string& w) { EXPECT_TRUE(s.DialogStarted(3, "Player", "Mother")) << w; }},
        {9, Hook::Animation, 1, 2,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.world.LogHas(engine::LogLevel::Info, "Player is Sleeping Now!")) << w;
             Nothing(s, w);
         }},
        {9, Hook::Generic, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_TRUE(s.PlayerAnim().GetBool("Sleeping")) << w;
             Won(s, w);
         }},
        {9, Hook::Generic2, 0, 0, Nothing},
        // ---- level 10
        {10, Hook::Animation, 0, 1,
         [](StoryScene& s, const std::string& w) {
             Talked(s, "Thank you for your help, I will give you a good reward for that. You can go now.", w);
             EXPECT_TRUE(s.PlayerArrowShown()) << w;
             EXPECT_TRUE(s.PlayerArrowPoint() == &s.Group(5).transform()) << w;
             EXPECT_TRUE(s.joystick->GetComponent<engine::Joystick>()->enabled()) << w;
         }},
        {10, Hook::Animation, 1, 1, Nothing},
        {10, Hook::Generic2, 0, 0,
         [](StoryScene& s, const std::string& w) {
             EXPECT_FALSE(s.Group(2).activeSelf()) << w;
             Won(s, w);
         }},
        {10, Hook::Generic, 0, 0, Nothing},
        // ---- unscripted cases
        {4, Hook::GeneralPurpose, 0, 0, Nothing},
        {8, Hook::GeneralPurpose, 0, 0, Nothing},
        {9, Hook::GeneralPurpose, 0, 0, Nothing},
        {10, Hook::GeneralPurpose, 0, 0, Nothing},
        {8, Hook::Generic2, 0, 0, Nothing},
        {5, Hook::CutScene, 0, 0, Nothing},
        {7, Hook::SitOnBike, 0, 0,
         [](StoryScene& s, const std::string& w) {
             // The contrast to level six, where the same hook takes Tina's agent out of use and
             // puts her on the bike.
             EXPECT_TRUE(s.Agent("Tina").enabled()) << w;
             Nothing(s, w);
         }},
        {6, Hook::Uncarry, 0, 0, Nothing},
        {2, Hook::PickUp, 0, 0, Nothing},
        {4, Hook::AIPlace, 0, 0, Nothing},
        // ---- hooks that act in no level
        {2, Hook::StateChange, 0, 0, Nothing},
        {3, Hook::Sound, 0, 0, Nothing},
        {5, Hook::Arrival, 0, 0, Nothing},
    };

    // For each row the scene is built, prepared and given its counter; then the hook runs, the
    // effects are checked and the counter is compared. The text in `what` goes into every message,
    // since a failure inside a shared lambda would not otherwise tell which row it came from.
    for (const Row& row : rows) {
        const std::string what = fmt::format("level {} {} at ac {}{}", row.level, HookName(row.hook), row.acBefore,
                                             row.item.empty() ? "" : " with " + row.item);
        // World and scene are made anew for each row and destroyed at its end, so no object or
        // running sequence reaches the next one.
        TestWorld world;
        StoryScene s(world, row.level);
        // Stops the whole test, since the rows cannot be judged on a scene that did not load. The
        // front() call is evaluated only on failure, when the list is not empty.
        ASSERT_TRUE(s.problems.empty()) << s.problems.front();
        // A walking player, and a stick that is off where a hook turns it on.
        s.PlayerAnim().SetFloat("Vertical", 1.0f);
        if (row.level == 10) s.joystick->GetComponent<engine::Joystick>()->SetEnabled(false);
        if (row.prepare) row.prepare(s);
        // Set after prepare, because prepare may let time pass or run other actions.
        s.b().actionCount = row.acBefore;
        RunHook(s, row.hook, row.item);
        row.effects(s, what);
        EXPECT_EQ(s.b().actionCount, row.acAfter) << what;
        // The scene provides everything, so nothing is logged as missing (the trolley zone has nobody in it).
        for (const auto& line : engine::Log::Peek())
            if (line.level == engine::LogLevel::Error && line.message != "Character is null")
                ADD_FAILURE() << what << ": " << line.message;
    }
}

// ---------------------------------------------------------------- scenarios

namespace {

// gtest creates a new fixture object for each test, so each story gets its own world. TearDown
// runs while that world still exists, and the world is destroyed after it.
struct LevelBehavioursStory : ::testing::Test {
    static void SetUpTestSuite() { AddTypesOnce(); }
    void TearDown() override { ResetProcessState(); }
    TestWorld world;
};

}  // namespace

// Plays the whole chain without ever setting the counter by hand, unlike the table. Each step has
// to leave the value that the next one needs: 0 for the greeting, 1 for the flex, 2 for the fall
// and 3 once the player is up.
TEST_F(LevelBehavioursStory, LevelTwoClassroomChainFromGreetingToSeat) {
    StoryScene s(world, 2);
    auto& b = s.b();
    auto& stick = *s.joystick->GetComponent<engine::Joystick>();

    b.PerformAnimationAction();  // the teacher's greeting
    EXPECT_EQ(b.actionCount, 0);
    b.GenericTrigger();  // too early: she is not patrolling yet
    EXPECT_TRUE(stick.enabled());
    world.Advance(3.1);
    EXPECT_EQ(b.actionCount, 1);
    EXPECT_TRUE(s.Mover("MissJean").isPetrolling);

    b.GenericTrigger();  // Tim flexes
    EXPECT_FALSE(stick.enabled());
    // Still short of the 0.3 s at which the fall begins, so the counter must not have moved yet.
    world.Advance(0.2);
    EXPECT_EQ(b.actionCount, 1);
    world.Advance(0.15);  // 0.3 s: the fall, with cue 2
    EXPECT_EQ(b.actionCount, 2);
    EXPECT_TRUE(s.CuePlayed(2));
    EXPECT_FALSE(s.CuePlayed(0));
    EXPECT_TRUE(s.PlayerAnim().applyRootMotion());
    b.GenericTrigger();  // during the fall: nothing
    // Now 0.2 + 0.15 + 0.55 = 0.9 s after the flex: past the fall at 0.3 s and past getting up at
    // 0.8 s.
    world.Advance(0.55);  // 0.5 s later the player gets up
    EXPECT_EQ(b.actionCount, 3);
    EXPECT_TRUE(s.CuePlayed(0));
    EXPECT_TRUE(stick.enabled());
    EXPECT_FALSE(s.PlayerAnim().applyRootMotion());
    EXPECT_TRUE(s.WalksTo("Tina", s.Group(19).transform(), 0.0f));
    b.GenericTrigger();  // after the fall: nothing
    EXPECT_TRUE(stick.enabled());
    EXPECT_EQ(b.actionCount, 3);

    // The seat does not depend on the counter: it wins here at 3 and in the table at 0.
    b.Generic2Trigger();
    EXPECT_TRUE(s.PlayerAnim().GetBool("sitting"));
    EXPECT_TRUE(s.WonWithin(7.5));
    EXPECT_EQ(world.ErrorCount(), 0);
}

// Each selfie takes a name off the shared list, aims the player's arrow at the next person and
// shows a hint. The record does not end the level itself; the level manager does so when it finds
// the list empty on a frame.
TEST_F(LevelBehavioursStory, LevelThreeSelfiesInTheSetUpsOrderPointOnAndWin) {
    StoryScene s(world, 3);
    // A reference to the process-wide list, so it shows every removal made by the hook.
    auto& names = Utility::LevelObjectsController::Names;
    struct Step {
        const char* person;
        std::vector<std::string> left;
        const char* arrowAt;
        const char* hint;
        const char* markerOn;  // switched on inside the walk
    };
    const std::vector<Step> steps = {
        {"Tina", {"Rose", "Petter"}, "Rose", "Now Take Selfie With your English Teacher Miss. Rose", "Rose"},
        {"Rose", {"Petter"}, "Petter", "Now Take Selfie With your Science Teacher Mr. Petter", "Petter"},
    };
    for (const Step& step : steps) {
        // Switched on first, so that finding it off below proves that the selfie turned it off.
        s.Cast(step.person).GetComponent<engine::MiniMapMarker>()->isActive = true;
        s.b().SelfieTakenWith(&s.Cast(step.person));
        EXPECT_EQ(names, step.left) << step.person;
        EXPECT_TRUE(s.PlayerArrowPoint() == &s.Cast(step.arrowAt).transform()) << step.person;
        EXPECT_TRUE(s.PlayerArrowShown()) << step.person;
        EXPECT_EQ(s.talkText->text, step.hint) << step.person;
        EXPECT_TRUE(s.Marker(step.markerOn)) << step.person;
        EXPECT_FALSE(s.Marker(step.person)) << step.person;
        // Gives the level manager a frame to look at the list. With names still in it, the level
        // must not end.
        world.Step();
        EXPECT_FALSE(s.lm->islevelEnded) << step.person;
    }
    s.b().SelfieTakenWith(&s.Cast("Petter"));
    EXPECT_TRUE(names.empty());
    // Checked before the next frame: an empty list alone does not end the level.
    EXPECT_FALSE(s.lm->islevelEnded);
    world.Step();  // the level manager sees the empty list on its next frame
    EXPECT_TRUE(s.lm->islevelEnded);
    EXPECT_TRUE(s.WonWithin(7.5));
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(LevelBehavioursStory, LevelThreeSelfieWithRoseFirstLeavesTheArrowToTheHint) {
    StoryScene s(world, 3);
    // Taking Rose from the middle leaves Tina in front. In this test two names remain after each
    // of the two selfies, and the hint is about Rose both times, even right after the picture with
    // her.
    s.b().SelfieTakenWith(&s.Cast("Rose"));
    EXPECT_EQ(Utility::LevelObjectsController::Names, (std::vector<std::string>{"Tina", "Petter"}));
    EXPECT_FALSE(s.Marker("Petter"));  // the walk did not aim at Mr. Petter: the first entry is "Tina"
    EXPECT_TRUE(s.PlayerArrowPoint() == &s.Cast("Rose").transform());
    EXPECT_EQ(s.talkText->text, "Now Take Selfie With your English Teacher Miss. Rose");

    // Someone not on the list changes nothing in it but gets the hint all the same.
    s.talkText->text.clear();
    s.b().SelfieTakenWith(&s.Cast("Timmy"));
    EXPECT_EQ(Utility::LevelObjectsController::Names, (std::vector<std::string>{"Tina", "Petter"}));
    EXPECT_EQ(s.talkText->text, "Now Take Selfie With your English Teacher Miss. Rose");
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(LevelBehavioursStory, SelfiesOutsideLevelThreeLeaveTheListAlone) {
    StoryScene s(world, 4);
    // Filled by hand because the scene sets the list up for level three only. An empty list could
    // not show that nothing was removed.
    Utility::LevelObjectsController::Names = {"Tina", "Rose", "Petter"};
    s.b().SelfieTakenWith(&s.Cast("Tina"));
    EXPECT_EQ(Utility::LevelObjectsController::Names.size(), 3u);
    EXPECT_EQ(s.talkText->text, "");
}

TEST_F(LevelBehavioursStory, LevelSevenGenericTriggersShareTheCounter) {
    StoryScene s(world, 7);
    auto& b = s.b();
    // The first call gives the hint and the second puts the mother on the bike, each raising the
    // counter by one. From 2 on the trigger does nothing.
    b.GenericTrigger();
    EXPECT_EQ(s.talkText->text, "Take bike to Mom's place and pick her up!");
    EXPECT_FALSE(s.Anim("Mother").GetBool("bike"));
    b.GenericTrigger();
    EXPECT_TRUE(s.Anim("Mother").GetBool("bike"));
    EXPECT_FALSE(s.Agent("Mother").enabled());
    EXPECT_EQ(b.actionCount, 2);
    // Cleared so that silence can be told apart from an old hint that is still standing there.
    s.talkText->text.clear();
    b.GenericTrigger();
    EXPECT_EQ(b.actionCount, 2);
    EXPECT_EQ(s.talkText->text, "");

    // The animation jobs read the same counter: at 2 the next one is the police call.
    b.PerformAnimationAction();
    EXPECT_TRUE(s.PlayerAnim().GetBool("phone"));
    EXPECT_EQ(b.actionCount, 3);
}

TEST_F(LevelBehavioursStory, LevelOneHandsOutTwoNextStatesThenNothing) {
    StoryScene s(world, 1);
    auto& b = s.b();
    auto zone = s.placer->GetComponent<PickItem>();
    // The player stands in the trolley zone, so the next state reaches her controller.
    zone->Tags = {"Player"};
    zone->pickup = &world.Create("PickUpButton").AddComponent<engine::Button>();
    // The trigger callback is called directly, so the player need not be moved into the zone and
    // no physics step is needed.
    zone->OnTriggerEnter(*s.player->GetComponent<engine::CapsuleCollider>());
    // The checks on her controller below make sense only if the zone is really serving her, so the
    // test stops here otherwise.
    ASSERT_TRUE(zone->servedCharacter() == s.player);
    // A null item is enough: level one's hand-out goes by placingActions and the list. The log
    // check at the end confirms that the null is not reported as an error.
    b.AIItemPlaceAction(nullptr);
    EXPECT_TRUE(zone->nextState == s.world.Find("/NextState0"));
    EXPECT_TRUE(s.player->GetComponent<PlayerController>()->nextState() == s.world.Find("/NextState0"));
    EXPECT_FALSE(s.player->GetComponent<PlayerController>()->UpdateNext);
    b.AIItemPlaceAction(nullptr);
    EXPECT_TRUE(zone->nextState == s.world.Find("/NextState1"));
    EXPECT_TRUE(zone->item == s.world.Find("/Item1"));
    EXPECT_EQ(b.placingActions, 2);
    b.AIItemPlaceAction(nullptr);  // the third and later: nothing
    EXPECT_TRUE(zone->nextState == s.world.Find("/NextState1"));
    EXPECT_EQ(b.placingActions, 2);
    // The player's own placements and other levels' lists take no part.
    b.ItemPlaceAction(nullptr);
    // Only the AI placements count. The player's own placement leaves placingActions at 2.
    EXPECT_EQ(b.placingActions, 2);
    for (const auto& line : engine::Log::Peek())
        if (line.level == engine::LogLevel::Error) ADD_FAILURE() << line.message;
}

// A next-state list shorter than the placements it serves: the missing entry is reported and nothing
// is handed out (the list used to be read past its end).
TEST_F(LevelBehavioursStory, ShortNextStateListIsReportedAndHandsOutNothing) {
    StoryScene s(world, 1);
    auto& b = s.b();
    // One entry is left, so placement 0 can be served and placement 1 cannot.
    b.next[0].things.resize(1);
    Serialized::NextItem otherLevel;
    otherLevel.level = 2;  // ignored in level one
    // Put in front of level one's list, so the right list must be found by its level and not by
    // its position. It also moves level one's list to index 1, which the last part of this test
    // uses.
    b.next.insert(b.next.begin(), otherLevel);
    auto zone = s.placer->GetComponent<PickItem>();
    b.AIItemPlaceAction(nullptr);
    EXPECT_TRUE(zone->nextState == s.world.Find("/NextState0"));
    EXPECT_EQ(world.ErrorCount(), 1);  // "Character is null": nobody in the zone
    // The second placement asks for entry 1 of a list with one entry. It is reported and the zone
    // keeps NextState0, yet the placement is still counted, so placingActions ends at 2.
    b.AIItemPlaceAction(nullptr);
    EXPECT_TRUE(world.ErrorLogged("the next-state list of level 1 has no entry 1 (1 entries)"));
    EXPECT_TRUE(zone->nextState == s.world.Find("/NextState0"));
    EXPECT_EQ(b.placingActions, 2);

    // An unset entry is reported the same way.
    b.placingActions = 0;
    b.next[1].things[0] = nullptr;
    b.AIItemPlaceAction(nullptr);
    EXPECT_TRUE(world.ErrorLogged("entry 0 of level 1's next-state list is not set"));
    EXPECT_TRUE(zone->nextState == s.world.Find("/NextState0"));
}

TEST_F(LevelBehavioursStory, CutSceneEndRestoresWhatWasVisibleThenTheLevelsChange) {
    StoryScene s(world, 1);
    auto& shown = world.Create("Shown");
    auto& keptHidden = world.Create("KeptHidden");
    shown.SetActive(false);
    keptHidden.SetActive(false);
    // Covers three cases: an object to show again, an entry without an item, and an object that
    // was hidden before and must stay so. The faulty entry is in the middle, at index 1, which is
    // the index the error names.
    s.b().CutSceneInvisibles = {{&shown, true}, {nullptr, true}, {&keptHidden, false}};
    // The children start active, so this one is hidden first. Only then does finding it active
    // afterwards show that the hook switched it on.
    s.Group(3).SetActive(false);
    s.b().AfterCutSceneLogic();
    EXPECT_TRUE(shown.activeSelf());
    EXPECT_FALSE(keptHidden.activeSelf());
    EXPECT_TRUE(world.ErrorLogged("CutSceneInvisibles 1 has no item"));
    EXPECT_TRUE(s.Group(3).activeSelf());  // the walk goes on past the faulty entry
    EXPECT_FALSE(s.Group(10).activeSelf());
}

TEST_F(LevelBehavioursStory, TalkButtonRunsTheCurrentDialogInItsLongMode) {
    StoryScene s(world, 5);
    auto& b = s.b();
    // Has to come first: it picks the dialog, sets the two speakers and shows the button.
    // TalkWrapper2 then runs whichever dialog is current.
    b.GenericTrigger();  // dialog 0 with the principal
    ASSERT_TRUE(s.talkButton->activeSelf());
    b.TalkWrapper2();
    EXPECT_FALSE(s.talkButton->activeSelf());  // the exchange has begun
    // The panel is checked only after some time has passed, because the exchange runs as a
    // sequence and not within the call.
    world.Advance(0.1);
    EXPECT_TRUE(s.dialogPanel->activeSelf());
    EXPECT_EQ(world.ErrorCount(), 0);
}

// What the scene should provide but does not: one logged error naming the hook, the caller goes on,
// the counter stays, and a dialog that cannot be prepared leaves the talk button as it was.
TEST_F(LevelBehavioursStory, MissingScenePiecesAreLoggedNeverFollowed) {
    // One missing piece: the level and counter to start from, how to break the scene, the hook to
    // call, and the error expected in the log.
    struct Case {
        int level;
        int ac;
        std::function<void(StoryScene&)> breakScene;
        std::function<void(StoryScene&)> hook;
        std::string error;
        // Counters start at 0, so -1 cannot be mistaken for a real value. Some steps count even
        // though their piece is missing: level eight's animation goes from 0 to 1 although its
        // dialog cannot be prepared, and those cases give the value.
        int acAfter = -1;  // -1: as before
    };
    const std::vector<Case> cases = {
        {1, 0, [](StoryScene& s) { s.b().m_Bike = nullptr; }, [](StoryScene& s) { s.b().GenericTrigger(); },
         "Serialized::LevelBehaviours.GenericTrigger (level 1)"},
        {2, 0, [](StoryScene& s) { s.b().m_MissJean = nullptr; }, [](StoryScene& s) { s.b().GeneralPurposeMethod(); },
         "Serialized::LevelBehaviours.GeneralPurposeMethod (level 2): m_MissJean is not set"},
        {2, 1, [](StoryScene& s) { s.lm->lbehaviours.m_Tim = nullptr; }, [](StoryScene& s) { s.b().GenericTrigger(); },
         "Serialized::LevelBehaviours.GenericTrigger (level 2)"},
        {3, 0, [](StoryScene& s) { s.b().m_Baby = nullptr; }, [](StoryScene& s) { s.b().PickUpAction(nullptr); },
         "Serialized::LevelBehaviours.PickUpAction (level 3)"},
        {3, 0, [](StoryScene&) {}, [](StoryScene& s) { s.b().SelfieTakenWith(nullptr); }, "the selfie has no person"},
        {4, 0, [](StoryScene& s) { s.Group(1).transform().GetChild(0).SetParent(nullptr); },
         [](StoryScene& s) { s.b().Generic2Trigger(); }, "Transform child out of bounds"},
        {5, 0, [](StoryScene& s) { s.b().dialogs.clear(); }, [](StoryScene& s) { s.b().GenericTrigger(); },
         "StartDialog: there is no dialog 0 (0 dialogs)"},
        {8, 0, [](StoryScene& s) { s.b().m_Son = &s.world.Create("NoAnimator"); },
         [](StoryScene& s) { s.b().PerformAnimationAction(); }, "StartDialog: the second person", 1},
        {8, 0, [](StoryScene& s) { s.b().m_TalkPanel = nullptr; }, [](StoryScene& s) { s.b().PerformAnimationAction(); },
         "StartDialog: m_TalkPanel is not set", 1},
        {5, 0, [](StoryScene& s) { s.b().dialog = 7; }, [](StoryScene& s) { s.b().TalkWrapper2(); },
         "there is no dialog 7 (4 dialogs)"},
        {6, 0, [](StoryScene& s) { s.b().m_Bike = nullptr; }, [](StoryScene& s) { s.b().PlayerSitOnVehicle(); },
         "Serialized::LevelBehaviours.PlayerSitOnVehicle (level 6)"},
        {6, 0,
         [](StoryScene& s) {
             auto& hands = s.Cast("Baby").GetComponent<Hearth::AI::AIController>()->m_InHandItems;
             hands.clear();
         },
         [](StoryScene& s) { s.b().ItemPlaceAction(&s.world.Create("bottle")); }, "has no first hand item"},
        {7, 0, [](StoryScene& s) { s.lm->m_Joystick = nullptr; }, [](StoryScene& s) { s.b().Generic2Trigger(); },
         "the level manager has no joystick (m_Joystick)"},
        {2, 2, [](StoryScene&) { Managers::SoundManager::instance.Reset(); }, [](StoryScene& s) { s.b().GeneralPurposeMethod(); },
         "there is no sound manager for cue 0", 3},
    };
    for (const Case& c : cases) {
        // Every case breaks its scene for good, so each one gets a world of its own next to the
        // fixture's.
        TestWorld w;
        StoryScene s(w, c.level);
        s.b().actionCount = c.ac;
        // The scene is broken only after it has been built, because the constructor itself needs
        // all the pieces.
        c.breakScene(s);
        // Taken after the break and before the hook, so a difference can come only from the hook.
        const bool buttonBefore = s.talkButton->activeSelf();
        const std::string what = fmt::format("level {} ac {}: {}", c.level, c.ac, c.error);
        EXPECT_NO_THROW(c.hook(s)) << what;
        EXPECT_TRUE(w.ErrorLogged(c.error)) << what;
        EXPECT_EQ(s.talkButton->activeSelf(), buttonBefore) << what;
        EXPECT_EQ(s.b().actionCount, c.acAfter < 0 ? c.ac : c.acAfter) << what;
        // Steps that the hook has delayed may reach for the missing piece later, so a second is
        // played out as well.
        EXPECT_NO_THROW(w.Advance(1.0)) << what;
    }
}

TEST_F(LevelBehavioursStory, SequencesRunOnlyForTheRecordTheLevelManagerHolds) {
    StoryScene s(world, 6);
    Serialized::LevelBehaviours loose;  // not the level manager's: its sequence could outlive it
    loose.PlaySequence(loose.AddDelay(0.1f));
    EXPECT_TRUE(world.ErrorLogged("a story sequence belongs to a record the level manager does not hold"));
    // Long enough for the sequence to have run and won, had it been accepted.
    EXPECT_FALSE(s.WonWithin(7.5));

    // The same call on the record that the level manager holds. The delay of 0.1 s and the 7 s of
    // success fit within the 7.5 s.
    s.b().PlaySequence(s.b().AddDelay(0.1f));  // level 6: the delay ends in success
    EXPECT_TRUE(s.WonWithin(7.5));
}

TEST_F(LevelBehavioursStory, RecordAndItsListsReadFromASceneFile) {
    // References are written as scene paths with a leading slash. The two counters are left out of
    // the data on purpose, so that their defaults can be checked at the end.
    nlohmann::json behaviours = {
        {"m_Friend", "/Tina"},
        {"m_launch", "/Lounge"},
        {"m_TrollyPlacer", "/Zone"},
        {"CutSceneInvisibles", {{{"item", "/Lounge"}, {"preState", true}}, {{"item", "/Tina"}, {"preState", false}}}},
        {"next", {{{"level", 1}, {"things", {"/Zone", "/Lounge"}}}}},
        {"dialog", 2}};
    const auto problems = world.LoadSceneJson(
        {{"objects",
          {{{"name", "Tina"}},
           {{"name", "Lounge"}},
           {{"name", "Zone"}},
           {{"name", "LevelManager"},
            {"components", {{{"type", "Managers::LevelManager"}, {"fields", {{"lbehaviours", behaviours}}}}}}}}}});
    // Compared with an empty list instead of asked whether it is empty, so a failure prints the
    // messages themselves.
    ASSERT_EQ(problems, std::vector<std::string>{});
    auto& b = world.Find("/LevelManager")->GetComponent<Managers::LevelManager>()->lbehaviours;
    EXPECT_TRUE(b.m_Friend == world.Find("/Tina"));
    EXPECT_TRUE(b.m_launch == world.Find("/Lounge"));
    EXPECT_TRUE(b.m_TrollyPlacer == world.Find("/Zone"));
    ASSERT_EQ(b.CutSceneInvisibles.size(), 2u);
    EXPECT_TRUE(b.CutSceneInvisibles[0].item == world.Find("/Lounge"));
    EXPECT_TRUE(b.CutSceneInvisibles[0].preState);
    EXPECT_FALSE(b.CutSceneInvisibles[1].preState);
    ASSERT_EQ(b.next.size(), 1u);
    EXPECT_EQ(b.next[0].level, 1);
    ASSERT_EQ(b.next[0].things.size(), 2u);
    // The data names an object by its path, while the list holds transforms, so the path must
    // resolve to that object's transform.
    EXPECT_TRUE(b.next[0].things[1] == &world.Find("/Lounge")->transform());
    EXPECT_EQ(b.dialog, 2);
    // Neither counter appears in the data, so both must keep their starting value of 0.
    EXPECT_EQ(b.actionCount, 0);
    EXPECT_EQ(b.placingActions, 0);
}
