// The ten levels' content in the play scene: the spawn groups and level groups of the level manager,
// the zones, story triggers and goals at the child indexes the level scripts address, the goal chains
// each level is played along, and the cast and dialogs of the level behaviours record. Only the level
// manager's own content is judged here; the world and the cast are somebody else's and are only
// looked at where a level object points at them.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "characters/HookItem.h"
#include "characters/PickItem.h"
#include "characters/PlayerController.h"
#include "engine/GameObject.h"
#include "engine/SettingsStore.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/navigation/NavMeshSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/Button.h"
#include "game_flow/LevelManager.h"
#include "game_flow/LevelState.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/GameRegistration.h"
#include "level_scripting/TransistionIntoState.h"
#include "level_scripting/TriggerLevelEnd.h"
#include "npc/HumanAIMovement.h"
#include "support/TestWorld.h"

using engine::GameObject;
using engine::Ref;
using testing_support::TestWorld;
using Story = Triggers::TransistionIntoState;
using LevelEnd = Triggers::TriggerLevelEnd;
using Job = PickItem::JOBTYPE;

namespace {

// What a level-group child is for.
enum class Role {
    Zone,        // an interaction zone with `job`
    Story,       // a story trigger running `method`
    End,         // a trigger that wins the level on entry
    Goal,        // an arrow goal with a map marker and nothing to trigger
    Place,       // only a place (its position matters), anything else is free
};

struct Child {
    int level;
    std::string path;  // child indexes below the level group, "1" or "1/0"
    Role role;
    bool activeAtStart;
    Job job = Job::PICKUP_ITEM;
    Story::MethodCall method = Story::MethodCall::GENERIC_TRIGGER;
    bool requirePosition = false;
    bool ridden = false;  // reached riding: the trigger sees the bike's frame (tag "PlayerCar"), not her
};

using M = Story::MethodCall;
const std::vector<Child> kChildren = {
    {1, "2", Role::Zone, true, Job::PICKUP_ITEM},
    {1, "3", Role::End, false},
    {1, "4", Role::Place, true},
    {1, "5", Role::Goal, false},
    {1, "6", Role::Story, false, {}, M::GENERIC_TRIGGER, false, true},
    {1, "7", Role::Goal, true},
    {1, "10", Role::Place, true},
    {2, "1", Role::Zone, true, Job::PLAY_ANIMATION},
    {2, "2", Role::Story, false, {}, M::GENERIC_TRIGGER},
    {2, "3", Role::Story, false, {}, M::GENERIC_2_TRIGGER, true},
    {2, "19", Role::Place, true},
    {3, "6", Role::Place, true},
    {3, "7", Role::Goal, true},
    {3, "8", Role::Goal, false},
    {4, "1", Role::Goal, true},
    {4, "1/0", Role::Story, false, {}, M::GENERIC_TRIGGER, true},
    {4, "1/1", Role::Zone, true, Job::PLAY_ANIMATION},
    {4, "2", Role::Zone, false, Job::PICKUP_ITEM},
    {4, "3", Role::Place, true},
    {4, "4", Role::Zone, false, Job::PLACE_ITEM},
    {4, "5", Role::Story, false, {}, M::GENERIC_2_TRIGGER},
    {4, "6", Role::Place, true},
    {5, "0", Role::Story, false, {}, M::GENERIC_TRIGGER},
    {5, "1", Role::Story, true, {}, M::GENERIC_2_TRIGGER},
    {5, "2", Role::End, false},
    {6, "0", Role::Story, true, {}, M::GENERIC_TRIGGER},
    {6, "1", Role::Story, false, {}, M::GENERIC_2_TRIGGER, false, true},
    {7, "1", Role::Story, false, {}, M::GENERIC_TRIGGER, false, true},
    {7, "2", Role::End, false, {}, {}, false, true},
    {7, "3", Role::Story, true, {}, M::GENERIC_TRIGGER},
    {8, "1", Role::Zone, true, Job::PLAY_ANIMATION},
    {8, "2", Role::Zone, false, Job::PLAY_ANIMATION},
    {8, "3", Role::Zone, false, Job::PICKUP_ITEM},
    {9, "1", Role::Zone, true, Job::PLAY_ANIMATION},
    {9, "2", Role::Story, false, {}, M::GENERIC_TRIGGER, true},
    {10, "2", Role::Zone, true, Job::PLAY_ANIMATION},
    {10, "5", Role::Story, false, {}, M::GENERIC_2_TRIGGER},
};

// Each level's primary path: the first goal, then every goal its chain hands on to, in order.
struct Chain {
    int level;
    std::vector<std::string> goals;
};
const std::vector<Chain> kChains = {
    {1, {"2", "6", "5"}},       {2, {"1", "2", "3"}}, {4, {"1/1", "2", "4", "5", "1/0"}},
    {5, {"1", "0", "2"}},       {6, {"0", "1"}},      {7, {"3", "1", "2"}},
    {8, {"1", "2", "3"}},       {9, {"1", "2"}},      {10, {"2", "5"}},
};

// Spawn children each set-up places someone on, and the set-up's first arrow goal in the group.
struct Level {
    int spawns;            // children 0 .. spawns-1 are used
    std::string firstGoal;  // empty: the goal is a character
};
const Level kLevels[10] = {{4, "2"}, {2, "1"}, {4, ""}, {3, "1"}, {2, "1"},
                           {4, ""},  {3, "3"}, {3, "1"}, {3, "1"}, {4, "2"}};

Ref<GameObject> ChildAt(Ref<GameObject> from, const std::string& path) {
    std::stringstream in(path);
    std::string step;
    while (from && std::getline(in, step, '/')) {
        const int index = std::stoi(step);
        if (index < 0 || index >= from->transform().childCount()) return {};
        from = Ref<GameObject>(from->transform().GetChild(index).gameObject());
    }
    return from;
}

// The object a goal hands on to: a zone's nextState or a chaining story trigger's m_NextState.
Ref<GameObject> NextOf(GameObject& goal) {
    if (auto zone = goal.GetComponent<PickItem>()) return zone->nextState;
    if (auto story = goal.GetComponent<Story>(); story && story->isNextState) return story->m_NextState;
    return {};
}

bool OnFloor(const glm::vec3& p) { return std::abs(p.y) < 1e-3f || std::abs(p.y - 3.5f) < 1e-3f; }

class LevelContentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterGameTypes); }

    void SetUp() override {
        Utility::LevelState::CurrentLevel = 0;
        Utility::LevelObjectsController::Names.clear();
        problems = world.LoadContentScene("MainScene");
        auto object = world.Find("/LevelManager");
        ASSERT_TRUE(object) << "no level manager in the play scene";
        lm = object->GetComponent<Managers::LevelManager>();
        ASSERT_TRUE(lm);
    }
    void TearDown() override {
        Utility::LevelState::CurrentLevel = 0;
        Utility::LevelObjectsController::Names.clear();
    }

    Ref<GameObject> Group(int level) const {
        const Ref<GameObject> groups[] = {lm->m_l1Specifics, lm->m_l2Specifics, lm->m_l3Specifics, lm->m_l4Specifics,
                                          lm->m_l5Specifics, lm->m_l6Specifics, lm->m_l7Specifics, lm->m_l8Specifics,
                                          lm->m_l9Specifics, lm->m_l10Specifics};
        return groups[level - 1];
    }
    Ref<GameObject> Spawn(int level) const {
        const Ref<GameObject> spawns[] = {lm->m_l1PlayerPosition, lm->m_l2PlayerPosition, lm->m_l3PlayerPosition,
                                          lm->m_l4PlayerPosition, lm->m_l5PlayerPosition, lm->m_l6PlayerPosition,
                                          lm->m_l7PlayerPosition, lm->m_l8PlayerPosition, lm->m_l9PlayerPosition,
                                          lm->m_l10PlayerPosition};
        return spawns[level - 1];
    }

    TestWorld world;
    std::vector<std::string> problems;
    Ref<Managers::LevelManager> lm;
};

TEST_F(LevelContentTest, TheLevelManagersFilesLoadWithoutProblems) {
    for (const std::string& p : problems) {
        const bool ours = p.find("prefabs/LevelManager.json") != std::string::npos ||
                          p.find("prefabs/levels/") != std::string::npos;
        EXPECT_FALSE(ours) << p;
    }
}

TEST_F(LevelContentTest, EveryLevelHasItsGroupsWithTheSpawnPointsItsSetUpUses) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Ref<GameObject> group = Group(level);
        Ref<GameObject> spawn = Spawn(level);
        ASSERT_TRUE(group);
        ASSERT_TRUE(spawn);
        EXPECT_TRUE(group->transform().IsChildOf(lm->transform())) << "story triggers find the level manager above them";
        const Level& l = kLevels[level - 1];
        ASSERT_GE(spawn->transform().childCount(), l.spawns);
        for (int k = 0; k < l.spawns; ++k) {
            const glm::vec3 p = spawn->transform().GetChild(k).position();
            EXPECT_TRUE(OnFloor(p)) << "spawn " << k << " is not on a floor: y " << p.y;
        }
        if (!l.firstGoal.empty()) {
            Ref<GameObject> goal = ChildAt(group, l.firstGoal);
            ASSERT_TRUE(goal) << "no first goal at " << l.firstGoal;
            EXPECT_TRUE(goal->activeSelf()) << "the first goal waits for nothing";
        }
    }
    // Level 6 places the bike on spawn 3, leaving 2 unused; level 2's friend walks to child 19.
    EXPECT_GE(Spawn(6)->transform().childCount(), 4);
    EXPECT_TRUE(ChildAt(Group(2), "19"));
}

TEST_F(LevelContentTest, EachAddressedChildHasWhatItsRoleNeeds) {
    for (const Child& c : kChildren) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " child " + c.path);
        Ref<GameObject> o = ChildAt(Group(c.level), c.path);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->activeSelf(), c.activeAtStart);
        if (c.role == Role::Place) continue;
        EXPECT_TRUE(o->GetComponent<engine::MiniMapMarker>()) << "goals show on the minimap (and chains retire them)";
        EXPECT_TRUE(OnFloor(o->transform().position())) << "y " << o->transform().position().y;
        if (c.role == Role::Goal) continue;

        auto box = o->GetComponent<engine::BoxCollider>();
        ASSERT_TRUE(box) << "no volume";
        EXPECT_TRUE(box->isTrigger);
        EXPECT_GE(std::min(box->size.x, box->size.z), 1.0f) << "a volume too small to walk into";

        if (c.role == Role::Zone) {
            auto zone = o->GetComponent<PickItem>();
            ASSERT_TRUE(zone);
            EXPECT_EQ(zone->jobtype, c.job);
            EXPECT_FALSE(zone->AI);
            EXPECT_EQ(zone->Tags, std::vector<std::string>{"Player"});
            ASSERT_GT(o->transform().childCount(), 0) << "no anchor";
            if (c.job == Job::PICKUP_ITEM || c.job == Job::PLACE_ITEM) {
                EXPECT_TRUE(zone->item) << "no item";
            }
            ASSERT_TRUE(zone->pickup) << "no pick-up button";
            const auto& calls = zone->pickup->onClick.calls;
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].component, "PlayerSwitching");
            EXPECT_EQ(calls[0].operation, "PickUp");
        } else if (c.role == Role::Story) {
            auto story = o->GetComponent<Story>();
            ASSERT_TRUE(story);
            EXPECT_EQ(story->callType, Story::CallType::LEVEL_MANAGER);
            EXPECT_EQ(story->methodCall, c.method);
            EXPECT_EQ(story->m_Tag, c.ridden ? "PlayerCar" : "Player");
            EXPECT_EQ(story->RequirePosition, c.requirePosition);
            if (c.requirePosition) {
                EXPECT_GT(o->transform().childCount(), 0) << "no spot to put her on";
            }
            EXPECT_TRUE(story->particles) << "no marker";
        } else {
            auto end = o->GetComponent<LevelEnd>();
            ASSERT_TRUE(end);
            EXPECT_EQ(end->callType, LevelEnd::CallType::LEVEL_END);
            EXPECT_EQ(end->m_Tag, c.ridden ? "PlayerCar" : "Player");
        }
    }
}

TEST_F(LevelContentTest, EachLevelsChainLeadsFromItsFirstGoalToItsEnd) {
    for (const Chain& chain : kChains) {
        SCOPED_TRACE("level " + std::to_string(chain.level));
        Ref<GameObject> group = Group(chain.level);
        std::vector<Ref<GameObject>> expected;
        for (const std::string& path : chain.goals) expected.push_back(ChildAt(group, path));
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(expected[i]) << "no goal at " << chain.goals[i];
            Ref<GameObject> next = NextOf(*expected[i]);
            if (i + 1 < expected.size()) {
                EXPECT_EQ(next ? next->Path() : "none", expected[i + 1]->Path()) << "from " << chain.goals[i];
                if (next) {
                    EXPECT_TRUE(next->transform().IsChildOf(group->transform())) << "a chain leaves its level";
                    EXPECT_FALSE(next->activeSelf()) << "a chained goal waits for its chain";
                }
            } else {
                EXPECT_FALSE(next) << "the chain goes on past its last goal " << chain.goals[i] << " to " << next->Path();
            }
        }
    }
}

TEST_F(LevelContentTest, ScriptSwitchedChildrenStartTheWayTheStepsExpect) {
    // Level 1's generic step shows 3 and hides 7; level 3's shows 8 and hides 7; level 4's second
    // shows child 0 of 1 while 1 itself stays up (its chain retires only its child 1).
    EXPECT_FALSE(ChildAt(Group(1), "3")->activeSelf());
    EXPECT_TRUE(ChildAt(Group(1), "7")->activeSelf());
    EXPECT_FALSE(ChildAt(Group(3), "8")->activeSelf());
    EXPECT_TRUE(ChildAt(Group(3), "7")->activeSelf());
    EXPECT_FALSE(ChildAt(Group(4), "1/0")->activeSelf());
    EXPECT_FALSE(Group(4)->GetComponent<PickItem>());
    EXPECT_FALSE(ChildAt(Group(4), "1")->GetComponent<PickItem>()) << "child 1 would retire the seat with it";
    // Level 4's table place zone is switched on around her: its story trigger must cover her spot.
    Ref<GameObject> place = ChildAt(Group(4), "4");
    Ref<GameObject> served = ChildAt(Group(4), "5");
    const glm::vec3 d = place->transform().position() - served->transform().position();
    const glm::vec3 half = served->GetComponent<engine::BoxCollider>()->size * 0.5f;
    EXPECT_LT(std::abs(d.x), half.x);
    EXPECT_LT(std::abs(d.z), half.z);
}

TEST_F(LevelContentTest, CarriedItemsMatchTheHandCopiesThatShowThem) {
    // A pick-up shows the hand copy of the same name; without one the item stays where it lay.
    Ref<GameObject> player = world.Find("/Player");
    ASSERT_TRUE(player);
    auto controller = player->GetComponent<PlayerController>();
    ASSERT_TRUE(controller);
    std::set<std::string> copies;
    for (const auto& copy : controller->m_InHandItems)
        if (copy) copies.insert(copy->name);
    for (const auto& [level, path, name] : {std::tuple{1, "2", "Bag"}, std::tuple{4, "2", "FoodTray"},
                                            std::tuple{4, "4", "FoodTray"}, std::tuple{8, "3", "Tab"}}) {
        SCOPED_TRACE(name);
        auto zone = ChildAt(Group(level), path)->GetComponent<PickItem>();
        ASSERT_TRUE(zone && zone->item);
        EXPECT_EQ(zone->item->name, name);
        EXPECT_TRUE(copies.count(name)) << "the player has no hand copy named " << name;
    }
}

TEST_F(LevelContentTest, TheRecordNamesTheCastAndHoldsTheFourDialogsInPairs) {
    const auto& b = lm->lbehaviours;
    struct Cast {
        const Ref<GameObject>& field;
        const char* name;
    };
    // Level three matches selfies by these names, so they are exact.
    for (const Cast& c : {Cast{b.m_Friend, "Tina"}, Cast{b.m_MissRose, "Rose"}, Cast{b.m_MrPetter, "Petter"},
                          Cast{b.m_MissJean, "MissJean"}, Cast{b.m_Tim, "Tim"}, Cast{b.m_Timmy, "Timmy"},
                          Cast{b.m_Principal, "Principal"}, Cast{b.m_Mother, "Mother"}, Cast{b.m_Baby, "Baby"},
                          Cast{b.m_Son, "Thomas"}, Cast{b.m_Bike, "Bike"}, Cast{b.m_launch, "Lounge"}}) {
        ASSERT_TRUE(c.field) << c.name << " is not set";
        EXPECT_EQ(c.field->name, c.name);
    }
    EXPECT_TRUE(b.m_Bike->transform().Find("Arrow")) << "the parking step turns the bike's arrow";

    // dialog 0: the principal with her (level 5); 1 and 3: her with Mom (7, 9); 2: her with Thomas (8).
    struct Talk {
        const char* first;
        const char* second;
    };
    const Talk talks[] = {{"Principal:", "Julia:"}, {"Julia:", "Mom:"}, {"Julia:", "Thomas:"}, {"Julia:", "Mom:"}};
    ASSERT_EQ(b.dialogs.size(), 4u);
    for (size_t d = 0; d < 4; ++d) {
        SCOPED_TRACE("dialog " + std::to_string(d));
        const auto& lines = b.dialogs[d].dialogs;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.size() % 2, 0u) << "lines come in pairs";
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string speaker = i % 2 == 0 ? talks[d].first : talks[d].second;
            EXPECT_EQ(lines[i].rfind(speaker, 0), 0u) << "line " << i << ": " << lines[i];
            EXPECT_GT(lines[i].size(), speaker.size() + 5);
        }
    }
}

TEST_F(LevelContentTest, LevelOnesBagZoneHandsTheGoalOnToTheSchoolParking) {
    // The saved level is unset, so the play scene starts level one; its start pop-up is confirmed.
    world.Advance(2.5);
    ASSERT_EQ(Utility::LevelState::CurrentLevel, 1);
    ASSERT_TRUE(Group(1)->activeInHierarchy());
    auto gm = world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>();
    ASSERT_TRUE(gm);
    gm->startok();

    Ref<GameObject> player = world.Find("/Player");
    Ref<GameObject> bagZone = ChildAt(Group(1), "2");
    Ref<GameObject> parking = ChildAt(Group(1), "6");
    Ref<GameObject> button = world.Find("/LevelManager/LevelHud/PickUpButton");
    ASSERT_TRUE(player && bagZone && parking && button);
    const glm::vec3 start = player->transform().position();
    world.MoveAlong(*player, start, bagZone->transform().position() + glm::vec3(0, 0.05f, 0), 20);
    world.Step(2);
    ASSERT_TRUE(button->activeInHierarchy()) << "walking into the bag's zone shows the pick-up button";

    std::string why;
    ASSERT_TRUE(world.Press(button->Path(), &why)) << why;
    world.Advance(2.0);
    EXPECT_TRUE(parking->activeSelf()) << "the chain switches the parking trigger on";
    EXPECT_TRUE(parking->GetComponent<engine::MiniMapMarker>()->isActive);
    EXPECT_FALSE(bagZone->activeSelf()) << "the bag's zone retires";
    EXPECT_FALSE(ChildAt(bagZone, "2")->activeSelf()) << "the bag left the floor";
}

// Mom's trolley in the kitchen: refused while her hands are full, then hooked with the hook button, pushed
// by the stick with her hands held on its grips, and let go before the counter where Mom unpacks.
TEST_F(LevelContentTest, LevelOnesTrolleyIsHookedAndPushedToTheCounterWithTheStick) {
    world.Advance(2.5);
    ASSERT_EQ(Utility::LevelState::CurrentLevel, 1);
    world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
    // Level one opens the tutorial: its pages are read through with their OK buttons.
    for (int page = 0; page < 3; ++page) {
        const std::string ok = "/LevelManager/LevelHud/TutorialPanel/Page" + std::to_string(page) + "/Ok";
        if (world.Find(ok) && world.Find(ok)->activeInHierarchy()) world.Press(ok);
        world.Step(2);
    }
    ASSERT_FALSE(world.Find("/LevelManager/LevelHud/TutorialPanel")->activeInHierarchy());
    Ref<GameObject> player = world.Find("/Player");
    Ref<GameObject> trolley = ChildAt(Group(1), "11");
    Ref<GameObject> place = ChildAt(Group(1), "12");
    Ref<GameObject> hookButton = world.Find("/Hud/HookButton");
    Ref<GameObject> unhookButton = world.Find("/Hud/UnHookButton");
    ASSERT_TRUE(player && trolley && place && hookButton && unhookButton);
    ASSERT_EQ(trolley->name, "Trolley");
    auto pc = player->GetComponent<PlayerController>();
    auto hook = player->GetComponent<Hearth::Trolly::HookItem>();
    auto mover = player->GetComponent<engine::CharacterController>();
    auto animator = player->GetComponent<engine::Animator>();
    auto stick = world.Find("/Hud/New_joystick")->GetComponent<engine::Joystick>();
    ASSERT_TRUE(pc && hook && mover && animator && stick);

    // Up to the trolley from the kitchen door's side, once with her hands full and once empty.
    const glm::vec3 away{5.0f, 0.05f, 9.0f}, at{6.9f, 0.05f, 9.0f};
    pc->b_PickedUp = true;
    world.MoveAlong(*player, away, at, 10);
    world.Step(2);
    EXPECT_FALSE(hookButton->activeSelf()) << "no trolley for full hands";
    world.MoveAlong(*player, at, away, 10);
    pc->b_PickedUp = false;
    world.MoveAlong(*player, away, at, 10);
    world.Step(2);
    ASSERT_TRUE(hookButton->activeSelf()) << "the trolley offers itself to empty hands";
    EXPECT_FALSE(world.Find("/LevelManager/LevelHud/PickUpButton")->activeInHierarchy())
        << "the counter's zone is not on the way to the trolley";

    std::string why;
    ASSERT_TRUE(world.Press(hookButton->Path(), &why)) << why;
    world.Step(2);
    EXPECT_TRUE(hook->attached());
    EXPECT_FALSE(hookButton->activeSelf());
    EXPECT_TRUE(unhookButton->activeSelf());
    EXPECT_EQ(trolley->transform().parent(), &world.Find("/Player/TrolleyHook")->transform());
    EXPECT_FLOAT_EQ(mover->radius, 1.0f) << "her shape covers the trolley";
    EXPECT_FLOAT_EQ(stick->speed.x, 40.0f) << "she turns slowly while pushing";
    const glm::vec3 stand = ChildAt(trolley, "0")->transform().position();
    EXPECT_LT(glm::distance(glm::vec2(player->transform().position().x, player->transform().position().z),
                            glm::vec2(stand.x, stand.z)),
              0.05f)
        << "she stands behind the handle";
    for (auto [goal, grip] : {std::pair{engine::AvatarIKGoal::LeftHand, "LeftGrip"},
                              std::pair{engine::AvatarIKGoal::RightHand, "RightGrip"}}) {
        const glm::vec3 g = trolley->transform().Find(std::string("Handle/") + grip)->position();
        EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(goal), 1.0f) << grip;
        EXPECT_LT(glm::distance(animator->GetIKPosition(goal), g), 0.05f) << grip << " holds the grip";
    }

    // The stick pushes her and the trolley north, to the counter.
    const glm::vec3 from = trolley->transform().position();
    world.PushJoystick(0.0f, 1.0f);
    for (int i = 0; i < 300 && glm::distance(player->transform().position(), place->transform().position()) > 0.4f;
         ++i)
        world.Step();
    world.ReleaseJoystick();
    world.Step(2);
    const glm::vec3 pushed = trolley->transform().position();
    EXPECT_GT(pushed.z - from.z, 1.5f) << "the trolley went with her";
    EXPECT_TRUE(world.Find("/LevelManager/LevelHud/PickUpButton")->activeInHierarchy())
        << "at the counter Mom's unpacking can begin; she is at " << player->transform().position().x << ", "
        << player->transform().position().y << ", " << player->transform().position().z;

    ASSERT_TRUE(world.Press(unhookButton->Path(), &why)) << why;
    world.Advance(0.5);
    EXPECT_FALSE(hook->attached());
    EXPECT_EQ(trolley->transform().parent(), nullptr);
    EXPECT_LT(glm::distance(trolley->transform().position(), pushed), 0.05f) << "let go, it stays put";
    EXPECT_FLOAT_EQ(mover->radius, 0.3f);
    EXPECT_FLOAT_EQ(stick->speed.x, 80.0f);
    EXPECT_FALSE(unhookButton->activeSelf());
    world.PushJoystick(0.0f, -1.0f);  // and she steps back from it
    world.Advance(0.5);
    world.ReleaseJoystick();
    world.Step(2);
    EXPECT_NEAR(player->transform().position().y, 0.0f, 0.03f) << "she stands on the floor again";
    EXPECT_FALSE(world.ErrorLogged("HookItem")) << "the hook found all it needs in the scene";
}

// The school van's tailgate on the parking lot, in the two levels that store something behind a tailgate:
// standing behind it she opens it with its HUD button, which makes the stored item reachable; its close
// button shuts it and pulls the item out of reach at once, leaving the pick-up button to the zones.
TEST_F(LevelContentTest, TheSchoolVansTailgateOpensTheStoredItemInLevelsOneAndFour) {
    struct Case {
        int level;
        const char* item;  // the stored item's child index in the level group
    };
    for (const Case c : {Case{1, "4"}, Case{4, "3"}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Utility::LevelState::levelUncleared();
        engine::SettingsStore::Current().SetInt("Level", c.level - 1);
        world.LoadContentScene("MainScene");
        world.Advance(2.5);
        lm = world.Find("/LevelManager")->GetComponent<Managers::LevelManager>();
        ASSERT_EQ(Utility::LevelState::CurrentLevel, c.level);
        world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
        world.Find("/LevelManager/LevelHud/TutorialPanel")->SetActive(false);
        Ref<GameObject> player = world.Find("/Player");
        Ref<GameObject> stand = world.Find("/SchoolVan/Tailgate/VanTailgateStand");
        Ref<GameObject> open = world.Find("/Hud/OpenVanTailButton");
        Ref<GameObject> close = world.Find("/Hud/CloseVanTailButton");
        Ref<GameObject> pickUp = world.Find("/LevelManager/LevelHud/PickUpButton");
        Ref<GameObject> item = ChildAt(Group(c.level), c.item);
        ASSERT_TRUE(player && stand && open && close && pickUp && item);
        auto box = item->GetComponent<engine::BoxCollider>();
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->enabled()) << "out of reach while the tailgate is shut";

        const glm::vec3 to = stand->transform().position() + glm::vec3(0, 0.05f, 0);
        world.MoveAlong(*player, to + glm::vec3(-4.0f, 0, 0), to, 10);
        world.Step(2);
        ASSERT_TRUE(open->activeSelf()) << "the open button shows behind the van";
        std::string why;
        ASSERT_TRUE(world.Press(open->Path(), &why)) << why;
        world.Step(3);
        EXPECT_TRUE(box->enabled()) << "open, the stored item can be picked up";
        EXPECT_TRUE(close->activeSelf());
        const bool pickUpShown = pickUp->activeSelf();
        ASSERT_TRUE(world.Press(close->Path(), &why)) << why;
        world.Step(3);
        EXPECT_FALSE(box->enabled()) << "shut, it is out of reach again";
        EXPECT_FALSE(close->activeSelf());
        EXPECT_EQ(pickUp->activeSelf(), pickUpShown) << "this tailgate leaves the pick-up button alone";
        EXPECT_TRUE(world.LogHas(engine::LogLevel::Info, "Pulled Trigger")) << "the close button pulls the item";
    }
    Utility::LevelState::levelUncleared();
}

TEST_F(LevelContentTest, LevelFoursTrayGoesFromTheCounterIntoHerHandsAndStaysOnTheTable) {
    Utility::LevelState::levelUncleared();
    engine::SettingsStore::Current().SetInt("Level", 3);
    world.LoadContentScene("MainScene");
    world.Advance(2.5);
    lm = world.Find("/LevelManager")->GetComponent<Managers::LevelManager>();
    ASSERT_EQ(Utility::LevelState::CurrentLevel, 4);
    world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
    Ref<GameObject> player = world.Find("/Player");
    Ref<GameObject> tray = world.Find("/Player/RightHand/FoodTray");
    ASSERT_TRUE(player && tray);
    Ref<GameObject> food = ChildAt(Group(4), "2")->GetComponent<PickItem>()->item;
    ASSERT_TRUE(food);
    auto job = [&](const std::string& path) {
        Ref<GameObject> zone = ChildAt(Group(4), path);
        ASSERT_TRUE(zone && zone->activeInHierarchy()) << path;
        const glm::vec3 to = zone->transform().position() + glm::vec3(0, 0.05f, 0);
        world.MoveAlong(*player, to + glm::vec3(0, 0, -0.5f), to, 5);
        world.Step(2);
        std::string why;
        ASSERT_TRUE(world.Press("/LevelManager/LevelHud/PickUpButton", &why)) << path << ": " << why;
        world.Advance(3.0);
    };
    job("1/1");
    EXPECT_TRUE(food->activeInHierarchy()) << "the food waits on the counter";
    job("2");
    EXPECT_TRUE(tray->activeInHierarchy()) << "she carries the tray";
    EXPECT_FALSE(food->activeInHierarchy()) << "the counter's tray went into her hands";
    job("4");
    world.Advance(2.0);  // the zones she used retire a second after their jobs
    EXPECT_FALSE(tray->activeInHierarchy());
    EXPECT_TRUE(food->activeInHierarchy()) << "the tray she put down is out of sight";
    const glm::vec3 anchor = ChildAt(Group(4), "4/0")->transform().position();
    EXPECT_LT(glm::distance(food->transform().position(), anchor), 1e-3f) << "the tray is not on the table";
    Utility::LevelState::levelUncleared();
}

TEST_F(LevelContentTest, LevelTwosTeacherPatrolsTheFrontOfTheClassroomAfterHerGreeting) {
    Utility::LevelState::levelUncleared();
    engine::SettingsStore::Current().SetInt("Level", 1);
    world.LoadContentScene("MainScene");
    world.Advance(2.5);
    lm = world.Find("/LevelManager")->GetComponent<Managers::LevelManager>();
    ASSERT_EQ(Utility::LevelState::CurrentLevel, 2);
    world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
    Ref<GameObject> player = world.Find("/Player");
    Ref<GameObject> jean = world.Find("/MissJean");
    ASSERT_TRUE(player && jean);
    auto mover = jean->GetComponent<Hearth::AI::HumanAIMovement>();
    ASSERT_TRUE(mover);
    ASSERT_GE(mover->patrolPoints.size(), 2u);
    for (const glm::vec3& p : mover->patrolPoints) {
        // the classroom: x 70 .. 90, z 14 .. 32
        EXPECT_TRUE(p.x > 70 && p.x < 90 && p.z > 14 && p.z < 32) << p.x << ", " << p.z;
    }
    const glm::vec3 to = ChildAt(Group(2), "1")->transform().position() + glm::vec3(0, 0.05f, 0);
    world.MoveAlong(*player, to + glm::vec3(0, 0, -0.5f), to, 5);
    world.Step(2);
    std::string why;
    ASSERT_TRUE(world.Press("/LevelManager/LevelHud/PickUpButton", &why)) << why;
    const int errorsBefore = world.ErrorCount();
    world.Advance(6.0);  // the greeting, then 3 s later the patrol
    ASSERT_TRUE(mover->isPetrolling);
    std::set<float> turnedAt;
    glm::vec3 aimed = mover->destin;
    for (int i = 0; i < 60 * 40; ++i) {
        world.Step();
        if (mover->destin != aimed) turnedAt.insert(std::round(jean->transform().position().x));
        aimed = mover->destin;
    }
    EXPECT_GE(turnedAt.size(), 2u) << "she does not walk her route";
    EXPECT_EQ(world.ErrorCount(), errorsBefore);
    Utility::LevelState::levelUncleared();
}

// The primary paths played by putting the player into each goal in turn (walking is the world's
// business): the zones' jobs through the pick-up button, the dialogs through the talk button.
struct Step {
    // Ride: entered on the bike, so the bike is put into the goal (its frame is what the trigger sees).
    enum Kind { Enter, Ride, Job, Wait, Talk } kind;
    std::string path;  // Enter / Ride / Job: the goal below the level group
    double seconds = 0;
};
struct Playthrough {
    int level;
    std::vector<Step> steps;
};
const std::vector<Playthrough> kPlaythroughs = {
    {1, {{Step::Job, "2"}, {Step::Ride, "6"}, {Step::Enter, "3"}}},
    // The fall needs Miss Jean on patrol: 3 s after her greeting.
    {2, {{Step::Job, "1"}, {Step::Wait, "", 4}, {Step::Enter, "2"}, {Step::Wait, "", 2}, {Step::Enter, "3"}}},
    {4, {{Step::Job, "1/1"}, {Step::Job, "2"}, {Step::Job, "4"}, {Step::Enter, "1/0"}}},
    {5, {{Step::Enter, "1"}, {Step::Enter, "0"}, {Step::Talk}, {Step::Enter, "2"}}},
    {6, {{Step::Enter, "0"}, {Step::Ride, "1"}}},
    {7, {{Step::Wait, "", 6}, {Step::Talk}, {Step::Enter, "3"}, {Step::Ride, "1"}, {Step::Ride, "2"}}},
    {8, {{Step::Job, "1"}, {Step::Talk}, {Step::Job, "2"}, {Step::Job, "3"}}},
    {9, {{Step::Job, "1"}, {Step::Talk}, {Step::Enter, "2"}}},
    {10, {{Step::Job, "2"}, {Step::Enter, "5"}}},
};

TEST_F(LevelContentTest, EachPrimaryPathCanBeWalkedOnTheNavmesh) {
    // From the player's start through every goal she has to step into, each leg has a way on the
    // navmesh that ends inside the goal's volume (the rides between them use the same ground).
    world.Step(2);
    engine::NavMeshSystem& nav = engine::NavMeshSystem::Of(world.engine());
    ASSERT_TRUE(nav.mesh()) << "the navmesh was not built";
    for (const Playthrough& play : kPlaythroughs) {
        SCOPED_TRACE("level " + std::to_string(play.level));
        glm::vec3 from = Spawn(play.level)->transform().GetChild(0).position();
        for (const Step& step : play.steps) {
            if (step.kind != Step::Enter && step.kind != Step::Ride && step.kind != Step::Job) continue;
            Ref<GameObject> goal = ChildAt(Group(play.level), step.path);
            ASSERT_TRUE(goal);
            const glm::vec3 to = goal->transform().position();
            const glm::vec3 half = goal->GetComponent<engine::BoxCollider>()->size * 0.5f;
            std::vector<glm::vec3> corners;
            ASSERT_TRUE(nav.CalculatePath(from, to, corners)) << "no way to " << goal->Path();
            const glm::vec3 end = corners.back();
            EXPECT_LT(std::abs(end.x - to.x), half.x) << goal->Path() << ": the way ends at " << end.x << ", " << end.z;
            EXPECT_LT(std::abs(end.z - to.z), half.z) << goal->Path() << ": the way ends at " << end.x << ", " << end.z;
            EXPECT_NEAR(end.y, to.y, 0.5f) << goal->Path();
            from = to;
        }
    }
}

void PrintTo(const Playthrough& play, std::ostream* out) { *out << "level " << play.level; }

class PrimaryPathTest : public LevelContentTest, public ::testing::WithParamInterface<Playthrough> {};

TEST_P(PrimaryPathTest, TheLevelIsWon) {
    const Playthrough& play = GetParam();
    Utility::LevelState::levelUncleared();
    Utility::LevelObjectsController::Names.clear();
    engine::SettingsStore::Current().SetInt("Level", play.level - 1);
    world.LoadContentScene("MainScene");
    // Coarser frames keep the minutes of play short; nothing on the way depends on fine steps.
    world.engine().frameStep = 1.0f / 20.0f;
    world.Advance(2.5);  // the start pop-up opens 2 s in
    lm = world.Find("/LevelManager")->GetComponent<Managers::LevelManager>();
    ASSERT_EQ(Utility::LevelState::CurrentLevel, play.level);
    world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
    Ref<GameObject> player = world.Find("/Player");
    ASSERT_TRUE(player);

    for (const Step& step : play.steps) {
        SCOPED_TRACE("step " + step.path);
        if (step.kind == Step::Wait) {
            world.Advance(step.seconds);
            continue;
        }
        if (step.kind == Step::Talk) {
            Ref<GameObject> talk = world.Find("/Hud/TalkButton");
            ASSERT_TRUE(talk);
            int presses = 0;
            for (; presses < 6 && talk->activeInHierarchy(); ++presses) {
                ASSERT_TRUE(world.Press(talk->Path()));
                world.Advance(11.5);
            }
            EXPECT_GT(presses, 0) << "no dialog to talk through";
            EXPECT_FALSE(talk->activeInHierarchy()) << "the dialog did not close";
            continue;
        }
        Ref<GameObject> goal = ChildAt(Group(play.level), step.path);
        ASSERT_TRUE(goal);
        ASSERT_TRUE(goal->activeInHierarchy()) << "the path reaches a goal that is not switched on";
        Ref<GameObject> mover = player;
        if (step.kind == Step::Ride) mover = world.Find("/Bike");
        ASSERT_TRUE(mover);
        // Out of the last volume first, so that entering a goal at the same spot counts.
        world.MoveAlong(*mover, mover->transform().position(), glm::vec3(60, 0, -60), 2);
        world.Step(2);
        const glm::vec3 to = goal->transform().position() + glm::vec3(0, 0.05f, 0);
        world.MoveAlong(*mover, to + glm::vec3(0, 0, -0.5f), to, 5);
        world.Step(2);
        if (step.kind == Step::Job) {
            std::string why;
            ASSERT_TRUE(world.Press("/LevelManager/LevelHud/PickUpButton", &why)) << why;
        }
        world.Advance(step.kind == Step::Job ? 3.0 : 1.0);
    }
    // The success sequence: 4 s, the orbit, 3 s, then the game manager's success pop-up 2 s later.
    world.Advance(10.0);
    EXPECT_TRUE(lm->islevelEnded) << "the level was not won";
    EXPECT_TRUE(world.Find("/PopUps/SuccessPopUp")->activeSelf()) << "no success pop-up";
    Utility::LevelState::levelUncleared();
}

INSTANTIATE_TEST_SUITE_P(Levels, PrimaryPathTest, ::testing::ValuesIn(kPlaythroughs),
                         [](const ::testing::TestParamInfo<Playthrough>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

}  // namespace
