// The small behaviours placed about the play scene's world and level groups, played in the real scene:
// the player walks into them as she would and the test looks at what the player would see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/Ikscript.h"
#include "engine/GameObject.h"
#include "engine/SettingsStore.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "front_end/gameplay.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelObjectsController.h"
#include "game_flow/LevelState.h"
#include "npc/FriendController.h"
#include "npc/PatrolRoute.h"
#include "support/TestWorld.h"

using engine::GameObject;
using engine::Ref;
using testing_support::TestWorld;

namespace {

// The level number, the cleared flag and the controller's names are process-wide and outlive the
// world member, so the fixture resets them both before a scene starts and after a test ends.
class PlacedContentTest : public ::testing::Test {
protected:
    // Registration runs once for the suite, ahead of the first scene load, because the scene's
    // components must be known types by then.
    static void SetUpTestSuite() { TestWorld::AddTypes(RegisterGameTypes); }

    void TearDown() override {
        Utility::LevelState::CurrentLevel = 0;
        Utility::LevelState::levelUncleared();
        Utility::LevelObjectsController::Names.clear();
    }

    // Starts the play scene at `level` (1..10) and confirms its start pop-up.
    void Play(int level) {
        // The same reset as in TearDown is needed here too, since the door and bike tests call
        // Play several times within one test.
        Utility::LevelState::CurrentLevel = 0;
        Utility::LevelState::levelUncleared();
        Utility::LevelObjectsController::Names.clear();
        // The setting counts from 0 and CurrentLevel from 1: Play(8) stores 7 and expects
        // CurrentLevel to read 8. It is written before the load so that the starting scene finds
        // it.
        engine::SettingsStore::Current().SetInt("Level", level - 1);
        // The ASSERT macros return from the enclosing function without a value, so this helper has
        // to stay void.
        ASSERT_TRUE(world.LoadContentScene("MainScene").empty());
        world.Advance(2.5);
        // CurrentLevel was put to 0 above, so reading the wanted number here proves that the scene
        // itself took it from the setting.
        ASSERT_EQ(Utility::LevelState::CurrentLevel, level);
        world.Find("/GameManager")->GetComponent<Managers::GameManagerMaster>()->startok();
        // Looked up after the load because a handle kept from an earlier Play refers to an object
        // of the scene loaded before.
        player = world.Find("/Player");
        ASSERT_TRUE(player);
    }

    // Walks her from where she stands onto `to`, then lets the physics see it.
    void WalkTo(const glm::vec3& to) {
        // The walk begins wherever she stands, so a test that cares about the direction of
        // approach places her first and then calls this.
        world.MoveAlong(*player, player->transform().position(), to, 20);
        world.Step(3);
    }

    // A missing object is recorded as a failure and comes back as a null handle. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value; stopping the test is left
    // to the caller's ASSERT_TRUE.
    Ref<GameObject> Get(const std::string& path) {
        Ref<GameObject> o = world.Find(path);
        EXPECT_TRUE(o) << "no " << path;
        return o;
    }

    // Declared before the player handle, so it is destroyed after it: the handle is gone before
    // the world it points into.
    TestWorld world;
    Ref<GameObject> player;
};

}  // namespace

TEST_F(PlacedContentTest, LevelEightsWayMarkersVanishAsSheWalksDownToTheLoungeAndTheLastLeavesTheMap) {
    Play(8);
    const std::string markers = "/LevelManager/L8Specifics/TabZone/WayMarkers/";
    Ref<GameObject> tab = Get("/LevelManager/L8Specifics/TabZone");
    ASSERT_TRUE(tab);
    ASSERT_FALSE(tab->activeSelf()) << "the markers wait until her desk has sent her looking";
    tab->SetActive(true);  // as her desk's job does
    world.Step(2);

    // The names stand in walking order, because each leg starts where the last one ended.
    for (const char* name : {"StairTop", "StairFoot", "LoungeDoor"}) {
        Ref<GameObject> marker = Get(markers + name);
        // Checked just before she sets out for this marker, so one that vanished together with its
        // predecessor fails here.
        ASSERT_TRUE(marker && marker->activeSelf()) << name;
        WalkTo(marker->transform().position() + glm::vec3(0, 0.05f, 0));
        EXPECT_FALSE(marker->activeSelf()) << name << " vanishes as she reaches it";
    }
    // The marker object is already inactive at this point. The map component keeps a flag of its
    // own, which is why it is tested separately from activeSelf.
    auto map = Get(markers + "LoungeDoor")->GetComponent<engine::MiniMapMarker>();
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isActive) << "the lounge door's marker leaves the map with it";
    EXPECT_TRUE(tab->activeSelf()) << "the tab stays to be picked up";
}

TEST_F(PlacedContentTest, TheLawnsStarTurnsAndSparklesAwayAndThePicnicsBalloonPops) {
    Play(1);
    Ref<GameObject> star = Get("/World/House/Lawn/Star");
    Ref<GameObject> starShape = Get("/World/House/Lawn/Star/Shape");
    Ref<GameObject> sparkle = Get("/World/House/Lawn/StarSparkle");
    Ref<GameObject> balloon = Get("/World/Picnic/Balloon");
    Ref<GameObject> pop = Get("/World/Picnic/BalloonPop");
    Ref<GameObject> pinwheel = Get("/World/Picnic/Pinwheel");
    ASSERT_TRUE(star && starShape && sparkle && balloon && pop && pinwheel);
    ASSERT_TRUE(star->activeInHierarchy() && balloon->activeInHierarchy());
    // Both effects must start hidden, or their being active after the touch would prove nothing.
    EXPECT_FALSE(sparkle->activeSelf());
    EXPECT_FALSE(pop->activeSelf());

    // The rotations are copied by value, so they keep the old pose while the world runs on for a
    // second.
    const glm::quat starBefore = starShape->transform().rotation();
    const glm::quat wheelBefore = pinwheel->transform().rotation();
    world.Advance(1.0);
    // The new rotation times the inverse of the old one leaves just the turn made in that second,
    // whatever the starting pose or the axis. The limits are lower bounds, not the exact speeds.
    EXPECT_GT(glm::angle(starShape->transform().rotation() * glm::inverse(starBefore)), glm::radians(45.0f));
    EXPECT_GT(glm::angle(pinwheel->transform().rotation() * glm::inverse(wheelBefore)), glm::radians(60.0f));

    for (auto [pickup, effect] : {std::pair{star, sparkle}, std::pair{balloon, pop}}) {
        // she comes from the south, on foot (west of the star is the kitchen door's volume)
        const glm::vec3 at = pickup->transform().position();
        // She is set down 3 units away and the physics gets its steps before she walks, so the
        // contact comes from the walk and not from the jump.
        player->transform().SetPosition(at + glm::vec3(0, 0.05f, -3));
        world.Step(3);
        WalkTo(at + glm::vec3(0, 0.05f, 0));
        SCOPED_TRACE(pickup->name);
        EXPECT_FALSE(pickup->activeSelf()) << pickup->name << " goes at her touch";
        EXPECT_TRUE(effect->activeSelf()) << effect->name << " shows";
    }
}

// Walking in by the outer volume swings the door, takes the leaf away and switches the room on; walking
// out by the inner one swings it again, and 5 s later the leaf is back and the room off. (Level six's
// school door has Tina at her heels; it has its own test below.)
TEST_F(PlacedContentTest, TheSwingingDoorsOpenForHerBothWaysAndSwitchTheirRooms) {
    const struct {
        std::string door, room;
    } cases[] = {
        {"/World/TinaHouse/FrontDoor", "/World/TinaHouse/Inside"},  // the inner pair, with simple visitors
        {"/World/MomPlace/FrontDoor", "/World/MomPlace/Inside"},    // the plain pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door);
        // A fresh start for each door, so the second case does not inherit the player's place or
        // the room states left by the first.
        Play(1);
        Ref<GameObject> door = Get(c.door);
        Ref<GameObject> inside = Get(c.door + "/Inside");
        Ref<GameObject> outside = Get(c.door + "/Outside");
        ASSERT_TRUE(door && inside && outside);
        auto anim = door->GetComponent<engine::Animator>();
        auto leaf = door->GetComponent<engine::BoxCollider>();
        // The leaf has to be a solid collider, because the checks below take its enabled flag to
        // mean whether the way is blocked.
        ASSERT_TRUE(anim && leaf && !leaf->isTrigger);
        Ref<GameObject> room = Get(c.room);
        ASSERT_TRUE(room);
        // Switched off by hand so that finding it on later can be credited to the door.
        room->SetActive(false);

        const glm::vec3 in = inside->transform().position() + glm::vec3(0, 0.05f, 0);
        const glm::vec3 out = outside->transform().position() + glm::vec3(0, 0.05f, 0);
        // Two door spans beyond the outer volume: with in at z = 0 and out at z = 1 this gives z =
        // 1 + 2 = 3.
        const glm::vec3 away = out + (out - in) * 2.0f;
        player->transform().SetPosition(away);
        world.Step(3);
        WalkTo(out);
        // The animator has one bool for each direction: openDoor for coming in, inside for going
        // out.
        EXPECT_TRUE(anim->GetBool("openDoor"));
        EXPECT_FALSE(leaf->enabled()) << "the leaf lets her through";
        EXPECT_FALSE(inside->activeSelf()) << "the far volume waits until the door has shut";
        EXPECT_TRUE(room->activeSelf()) << "the room comes on as she opens the door";
        // The way leads through the inner volume, which is inactive just now, so passing it does
        // not count as leaving. With in at 0 and out at 1 she ends at -1.5.
        WalkTo(in + (in - out) * 1.5f);  // into the room, clear of the volumes
        // Half a second more than the 5 s the door waits before it shuts.
        world.Advance(5.5);
        EXPECT_FALSE(anim->GetBool("openDoor"));
        EXPECT_TRUE(leaf->enabled()) << "the door shut behind her";
        EXPECT_TRUE(inside->activeSelf());

        // Now the inner volume is active again and she reaches it from the room's side, which is
        // the way out.
        WalkTo(in);
        EXPECT_TRUE(anim->GetBool("inside"));
        EXPECT_FALSE(leaf->enabled());
        WalkTo(away);
        world.Advance(5.5);
        EXPECT_FALSE(anim->GetBool("inside"));
        EXPECT_TRUE(leaf->enabled());
        EXPECT_FALSE(room->activeSelf()) << "the room goes off once she has left";
    }
}

TEST_F(PlacedContentTest, LevelSixsSchoolDoorSendsHerBackToTheBikeWhenSheComesOutAgain) {
    Play(6);
    Ref<GameObject> inside = Get("/LevelManager/L6Specifics/SchoolDoor/Inside");
    Ref<GameObject> line = Get("/Hud/TalkPopUp/Line");
    ASSERT_TRUE(inside && line);
    auto text = line->GetComponent<engine::Text>();
    ASSERT_TRUE(text);
    world.Advance(6.0);  // the start's own hints are gone
    // Emptied so that the sentence found below can only have been written after this point.
    text->text.clear();
    const glm::vec3 in = inside->transform().position() + glm::vec3(0, 0.05f, 0);
    player->transform().SetPosition(in + glm::vec3(0, 0, 3));  // in the hall
    world.Step(3);
    WalkTo(in);
    world.Advance(0.5);
    EXPECT_EQ(text->text, "Take bike and drop Tina to her House!");
    // The text alone is not enough: a line set on an inactive object would not be on screen.
    EXPECT_TRUE(line->activeInHierarchy());
}

TEST_F(PlacedContentTest, TheLawnsShovelGoesIntoHerHandsAndAStrikeClearsTheSnowHeapBeforeHer) {
    Play(9);  // an evening at home, no tutorial over the HUD
    Ref<GameObject> lawn = Get("/World/House/Lawn");
    Ref<GameObject> lying = Get("/World/House/Lawn/LyingShovel");
    Ref<GameObject> held = Get("/Player/Shovel");
    Ref<GameObject> button = Get("/Hud/ShovelButton");
    Ref<GameObject> heap = Get("/World/House/Lawn/SnowHeap0");
    Ref<GameObject> other = Get("/World/House/Lawn/SnowHeap1");
    Ref<GameObject> burst = Get("/World/House/Lawn/SnowBurst");
    ASSERT_TRUE(lawn && lying && held && button && heap && other && burst);
    lawn->SetActive(true);  // as the kitchen door's volume does
    ASSERT_FALSE(held->activeSelf()) << "she has no shovel until she takes it";
    ASSERT_FALSE(button->activeSelf());

    // The identity rotation faces +z, and she starts 2.5 units on the -z side, so she walks
    // forwards onto the shovel.
    player->transform().SetPositionAndRotation(lying->transform().position() + glm::vec3(0, 0.05f, -2.5f),
                                               glm::quat(1, 0, 0, 0));
    world.Step(3);
    WalkTo(lying->transform().position() + glm::vec3(0, 0.05f, 0));
    EXPECT_FALSE(lying->activeSelf()) << "the shovel leaves the grass";
    EXPECT_TRUE(held->activeInHierarchy()) << "and is in her hands";
    EXPECT_TRUE(button->activeInHierarchy()) << "with its button on the HUD";

    // Up to the heap, facing it, so that the blade touches the snow but she does not.
    const glm::vec3 before = heap->transform().position() + glm::vec3(-0.3f, -0.2f, -1.1f);
    player->transform().SetPositionAndRotation(before - glm::vec3(0, 0, 1.5f), glm::quat(1, 0, 0, 0));
    world.Step(3);
    WalkTo(before);
    EXPECT_TRUE(heap->activeSelf()) << "touching is not digging";

    std::string why;
    // Goes through the HUD button as a player would; why receives the reason if the press is
    // refused, for the failure message.
    ASSERT_TRUE(world.Press("/Hud/ShovelButton", &why)) << why;
    EXPECT_FALSE(button->activeInHierarchy()) << "the button waits for the strike";
    world.Advance(1.2);  // the dig strikes a little past half its length
    EXPECT_FALSE(heap->activeSelf()) << "the strike clears the heap before her";
    EXPECT_TRUE(other->activeSelf()) << "the other heap is out of reach";
    EXPECT_TRUE(button->activeInHierarchy()) << "the button comes back";
    // Brings the time since the press to 1.8 s.
    world.Advance(0.6);
    EXPECT_FALSE(burst->activeSelf()) << "the burst is short";
}

TEST_F(PlacedContentTest, TheStoryBikesFrameWearsTheColourOfTheModelChosenInTheShop) {
    // These values are compared for equality with the renderer's colour, so they have to repeat
    // the content's numbers exactly.
    const engine::Color red{0.85f, 0.15f, 0.2f, 1}, blue{0.15f, 0.35f, 0.9f, 1}, green{0.2f, 0.6f, 0.3f, 1};
    const struct {
        int count;
        engine::Color color;
        // The last row covers a choice with no model of its own: 7 falls back to the first model
        // and its red.
        const char* model;
    } cases[] = {{0, red, "Standard"}, {1, blue, "Sport"}, {2, green, "Classic"}, {7, red, "Standard"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Set before Play, because the scene takes up the choice as it starts, and Play does not
        // touch this static.
        gameplay::count = c.count;
        Play(1);
        EXPECT_EQ(Get("/Bike/Frame/Body")->GetComponent<engine::MeshRenderer>()->color, c.color);
        EXPECT_TRUE(Get(std::string("/Bike/Frame/Models/") + c.model)->activeSelf()) << "the model on show";
    }
    // TearDown leaves this static alone, so it is put back here for the tests that follow.
    gameplay::count = 0;
}

TEST_F(PlacedContentTest, LevelTwosLatePupilWalksInAcrossTheHallAndStopsThere) {
    Play(2);
    Ref<GameObject> kid = Get("/LevelManager/L2Specifics/Spare4/LateKid");
    Ref<GameObject> stop = Get("/LevelManager/L2Specifics/Spare4/LateKidStop");
    ASSERT_TRUE(kid && stop);
    auto walker = kid->GetComponent<Hearth::AI::FriendController>();
    auto anim = kid->GetComponent<engine::Animator>();
    ASSERT_TRUE(walker && anim);
    const glm::vec3 start = kid->transform().position();
    world.Advance(2.0);
    EXPECT_TRUE(walker->walking);
    // More than 1 unit in 2 s also serves as the measure for the standstill check further down.
    EXPECT_GT(glm::distance(kid->transform().position(), start), 1.0f) << "it walks";
    world.Advance(15.0);
    EXPECT_FALSE(walker->walking);
    // The controller's flag and the animation's bool are separate: a pupil who stands still but
    // goes on stepping in place fails here.
    EXPECT_FALSE(anim->GetBool("walk"));
    const glm::vec3 stopped = kid->transform().position();
    EXPECT_LT(glm::distance(stopped, stop->transform().position()), 1.0f) << "it stops at its place";
    world.Advance(2.0);
    // The small allowance is for settling. At the walking pace shown above, 2 s would have carried
    // it more than 1 unit.
    EXPECT_LT(glm::distance(kid->transform().position(), stopped), 0.3f) << "and stays there";
}

TEST_F(PlacedContentTest, LevelFivesYardPupilPacesItsRouteRoundAndRoundWatchingTheFight) {
    Play(5);
    Ref<GameObject> kid = Get("/LevelManager/L5Specifics/YardKid");
    ASSERT_TRUE(kid);
    auto route = kid->GetComponent<Hearth::AI::PatrolRoute>();
    ASSERT_TRUE(route);
    // A fatal check, because the loops below index four corners.
    ASSERT_EQ(route->patrolPoints.size(), 4u);
    // Over a minute it passes near every corner of its route, and comes round to the first again.
    std::vector<bool> near(4, false);
    int laps = 0;
    // The lap counter looks for a change from away to near, so starting as near keeps the first
    // sample from counting.
    bool wasAtFirst = true;
    // 600 samples of 0.1 s make the minute; the short interval keeps a passage through a corner's
    // circle from being missed.
    for (int i = 0; i < 600; ++i) {
        world.Advance(0.1);
        const glm::vec3 p = kid->transform().position();
        // Distances are taken on the ground plane from x and z alone, so a difference in height
        // between the pupil and the route point does not matter.
        for (std::size_t k = 0; k < 4; ++k)
            if (glm::distance(glm::vec2(p.x, p.z), glm::vec2(route->patrolPoints[k].x, route->patrolPoints[k].z)) < 3.0f)
                near[k] = true;
        // The first corner counts as reached again only after the fourth has been seen. On the
        // order 0, 1, 2, 3, 0 the stay at the start is ignored and the return gives lap one.
        const bool atFirst = near[3] && glm::distance(glm::vec2(p.x, p.z), glm::vec2(route->patrolPoints[0].x,
                                                                                      route->patrolPoints[0].z)) < 3.0f;
        // Counts on arrival, so the many samples spent inside the circle add one lap and not one
        // each.
        if (atFirst && !wasAtFirst) ++laps;
        wasAtFirst = atFirst;
    }
    for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(near[k]) << "corner " << k;
    EXPECT_GE(laps, 1) << "the route loops";
    auto ik = kid->GetComponent<Ikscript>();
    ASSERT_TRUE(ik);
    EXPECT_TRUE(ik->ikActive);
    // Compares addresses: the look target must be this very transform, not merely one at the same
    // position.
    EXPECT_EQ(ik->lookObj.TryGet(), &Get("/LevelManager/L5Specifics/FightTrigger")->transform());
}
