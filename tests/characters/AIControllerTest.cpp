/*
 * Moves AI-tagged characters through PickItem zones in a simulated world and checks what their
 * AIController does and when. SetUp builds the scene and sends the static report callback into a
 * vector; the helpers then make a zone, teleport a character into it and read the outcome. Some
 * tests skip the zones and call the controller directly. Timing is often checked in pairs: one
 * advance stops just short of the expected moment and the next one passes it, so an effect that
 * comes early or late fails. The 1 s hand swap holds for a character that is idle when its job
 * starts.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "characters/AIController.h"
#include "characters/JoystickEvent.h"
#include "characters/PickItem.h"
#include "characters/PlayerCollection.h"
#include "effects/Pointer.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/kits/Joystick.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/Button.h"
#include "game_flow/LevelManager.h"
#include "npc/HumanAIMovement.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;
using Hearth::AI::AIController;
using Hearth::AI::AIReport;
using AJ = AIController::JOBTYPE;
using ZJ = PickItem::JOBTYPE;

namespace {

// Miss Jean (tag "AI") with hand copies "Bag" and "Tab", a bag in the world, the player with her
// arrow, a level manager to host the minimap hiding and a shared pick-up button that NPC zones
// must never show. Every story report is recorded. Miss Jean idles (a 2 s state), so an item
// reaches her hand 1 s after the job starts.
struct NpcJobTest : ::testing::Test {
    // Must stay the first member: the references below are initialised from it in declaration
    // order, and it is destroyed after them.
    TestWorld world;
    GameObject& managerObject = world.Create("LevelManager");
    GameObject& button = world.Create("PickUpButton");
    GameObject& player = world.Create("Girl");
    GameObject& playerArrow = world.Create("Arrow", &player);
    GameObject& jean = world.Create("MissJean");
    GameObject& hand = world.Create("RightHand", &jean);
    GameObject& bagCopy = world.Create("Bag", &hand);
    GameObject& tabCopy = world.Create("Tab", &hand);
    GameObject& bag = world.Create("Bag");
    GameObject& arrowGoal = world.Create("ArrowGoal");
    Animator* anim = nullptr;
    AIController* ai = nullptr;
    Pointer* pointer = nullptr;
    // Filled in call order by the callback set in SetUp, so tests can compare both the order and
    // the number of reports.
    std::vector<AIReport> reports;

    void SetUp() override {
        // The callback is static and shared by all controllers, so reports from extra NPCs made
        // inside a test land in this same vector.
        AIController::onReport = [this](const AIReport& r) { reports.push_back(r); };
        managerObject.AddComponent<Managers::LevelManager>();
        button.AddComponent<Button>();
        // Starts hidden, so a test that finds it active knows that a zone showed it.
        button.SetActive(false);
        player.SetTag("Player");
        player.transform().SetPosition({0, 0, -80});
        pointer = &playerArrow.AddComponent<Pointer>();
        // A known goal for the arrow; tests compare against it later to prove that an NPC's job
        // did not redirect the player's pointer.
        pointer->point = &arrowGoal.transform();
        jean.SetTag("AI");
        // Both characters start far down the z axis, while the tests put their zones at z = 0, so
        // nobody is inside a zone before Walk moves them.
        jean.transform().SetPosition({0, 0, -50});
        anim = &jean.AddComponent<Animator>();
        anim->SetController("character");
        jean.AddComponent<CharacterController>();
        ai = &jean.AddComponent<AIController>();
        // The order matters, because jobs address the hand copies by position: the bag is 0 and
        // the tab is 1.
        ai->m_InHandItems = {&bagCopy, &tabCopy};
        bagCopy.SetActive(false);
        tabCopy.SetActive(false);
        bag.AddComponent<BoxCollider>();
        world.Step();
    }
    // The lambda captures this fixture, which is gone after the test, so a callback left in place
    // would write into a dead object.
    void TearDown() override { AIController::onReport = nullptr; }

    // A zone marked AI at `at` with its anchor half a unit to the side, turned 90° about +Y, and a
    // minimap marker (shown) so that its retirement can be seen.
    PickItem& Zone(const std::string& name, ZJ kind, glm::vec3 at) {
        // Gives a zone that is ready for an NPC and already refers to the bag. Tests that expect
        // the item to arrive through a chain must clear that field first.
        GameObject& zone = world.Create(name);
        zone.transform().SetPosition(at);
        auto& box = zone.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {2, 2, 2};
        GameObject& anchor = world.Create(name + "Anchor", &zone);
        // Set after parenting, from the zone's own position: a zone at (10, 0, 0) gets its anchor
        // at (10.5, 0.25, 0). The offset lets a test tell the anchor from the zone's centre.
        anchor.transform().SetPosition(at + glm::vec3(0.5f, 0.25f, 0));
        anchor.transform().SetEulerAngles({0, 90, 0});
        zone.AddComponent<MiniMapMarker>().isActive = true;
        auto& z = zone.AddComponent<PickItem>();
        z.jobtype = kind;
        z.item = &bag;
        z.pickup = button.GetComponent<Button>();
        // Zones react to the "AI" tag here, so the player, tagged "Player", is not a match.
        z.Tags = {"AI"};
        z.AI = true;
        return z;
    }
    // The NPC walks in (the physics step sees a teleported body one frame late); the zone hands
    // the job over and it starts in the entry frame.
    void Walk(GameObject& who, glm::vec3 to) {
        who.transform().SetPosition(to);
        world.Step(2);
    }
    void Enter(PickItem& z) { Walk(jean, z.transform().position()); }
    // Relies on the anchor being the zone's first child, as Zone creates it.
    static glm::vec3 AnchorOf(PickItem& z) { return z.transform().GetChild(0).position(); }
    static bool Shown(GameObject& o) { return o.GetComponent<MiniMapMarker>()->isActive; }
    std::vector<std::string> Callbacks() const {
        std::vector<std::string> names;
        for (const AIReport& r : reports) names.push_back(r.callback);
        return names;
    }
    // Recreates the state after a finished pick-up, with the copy visible in the hand and the
    // world object hidden, without running that job.
    void HoldBag() {
        bagCopy.SetActive(true);
        bag.SetActive(false);
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(NpcJobTest, NpcEnteringAPickUpZoneTakesTheItemOnItsOwnWithoutAButtonOrArrow) {
    bag.transform().SetPosition({13, 0.5f, 3});
    PickItem& zone = Zone("BagZone", ZJ::PICKUP_ITEM, {10, 0, 0});
    PickItem& next = Zone("ShelfZone", ZJ::PLACE_ITEM, {30, 0, 0});
    next.gameObject().SetActive(false);
    // The next zone starts inactive, off the minimap and without an item, so all three values seen
    // after entry must come from the chain.
    next.GetComponent<MiniMapMarker>()->isActive = false;
    next.item = {};
    GameObject& sparkles = world.Create("Sparkles");
    zone.m_Particles = &sparkles;
    zone.m_Animation = 1;
    zone.nextState = &next.gameObject();
    zone.requirePosition = true;
    ai->UpdateNext = true;
    // The collection is reached through a static call and may already hold items, so the test
    // compares growth by one instead of an absolute size.
    const std::size_t collected = PlayerCollection::ItemCollected().size();

    Enter(zone);
    // Same frame: job set up and started.
    EXPECT_EQ(zone.servedCharacter(), Ref<GameObject>(jean));
    EXPECT_EQ(ai->item(), Ref<GameObject>(bag));
    EXPECT_NEAR(glm::distance(ai->position(), AnchorOf(zone)), 0.0f, 1e-4f) << "requirePosition";
    EXPECT_FALSE(sparkles.activeSelf());
    EXPECT_TRUE(ai->b_PickedUp);
    const glm::vec3 fwd = jean.transform().forward();
    EXPECT_NEAR(fwd.y, 0.0f, 1e-4f);
    // The direction runs from the zone's centre (10, 0, 0) to the bag at (13, 0.5, 3), with height
    // ignored. From the anchor at x = 10.5 it would be (2.5, 0, 3), whose dot product with the
    // expected direction is about 0.996 and fails the tolerance. The turn therefore has to be
    // worked out before the move to the anchor.
    EXPECT_NEAR(glm::dot(fwd, glm::normalize(glm::vec3(3, 0, 3))), 1.0f, 1e-4f) << "turned to the bag";
    EXPECT_TRUE(next.gameObject().activeSelf());
    EXPECT_TRUE(Shown(next.gameObject()));
    EXPECT_EQ(next.item, Ref<GameObject>(bag)) << "the chain hands the item to the put-down zone";
    EXPECT_FALSE(Shown(zone.gameObject()));
    EXPECT_EQ(pointer->point, Ref<Transform>(arrowGoal.transform())) << "an NPC never moves the player's arrow";
    ASSERT_EQ(PlayerCollection::ItemCollected().size(), collected + 1);
    // The report belongs to the hand swap about 1 s later, not to the start of the job.
    EXPECT_TRUE(reports.empty());

    world.Step();
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Knock"));
    // Half of the knock would be 0.6 s, already past here, while half of the 2 s idle state is 1
    // s. The delay has to be taken from the state being left, before the new animation replaces
    // it.
    world.Advance(0.85);  // the knock is 1.2 s: a swap timed on it would have come by now
    EXPECT_FALSE(bagCopy.activeSelf());
    EXPECT_EQ(ai->jobtype(), AJ::PICKUP_ITEM);
    // Brings the total to a little over 1.05 s, just past the swap.
    world.Advance(0.2);
    EXPECT_TRUE(bagCopy.activeSelf());
    EXPECT_FALSE(bag.activeSelf());
    EXPECT_EQ(ai->jobtype(), AJ::DONE);
    ASSERT_EQ(Callbacks(), Names{"AIPickUpAction"});
    EXPECT_EQ(reports[0].subject, Ref<GameObject>(bag));
    EXPECT_FALSE(zone.gameObject().activeSelf()) << "the used zone retires 1 s after it left the minimap";

    world.Advance(2.0);
    // Checked last, after the whole job and the zone's retirement have had time to run.
    EXPECT_FALSE(button.activeSelf()) << "no button at any time";
    EXPECT_FALSE(world.ErrorLogged("AIController")) << "an NPC without a JoystickEvent skips the input pause";
}

TEST_F(NpcJobTest, ChainOfJobsCarriesTheItemFromZoneToZoneOneAfterAnother) {
    bag.transform().SetPosition({10, 0.5f, 2});
    PickItem& pickZone = Zone("PickZone", ZJ::PICKUP_ITEM, {10, 0, 0});
    PickItem& placeZone = Zone("PlaceZone", ZJ::PLACE_ITEM, {30, 0, 0});
    PickItem& animZone = Zone("SitZone", ZJ::PLAY_ANIMATION, {50, 0, 0});
    GameObject& chair = world.Create("Chair");
    chair.AddComponent<MiniMapMarker>().isActive = false;
    // The chair is the end of the chain and no PickItem, so the last zone can activate it but has
    // no job to hand to it.
    chair.SetActive(false);
    // Cleared because Zone fills in the bag; the later check then proves that the pick-up zone
    // passed it on.
    placeZone.item = {};
    placeZone.m_Animation = 2;
    pickZone.m_CarryAnimation = true;  // carried in the pose, released with the grab animation
    pickZone.nextState = &placeZone.gameObject();
    placeZone.m_CarryAnimation = true;
    placeZone.nextState = &animZone.gameObject();
    animZone.nextState = &chair;
    ai->UpdateNext = true;

    Enter(pickZone);
    // Two waits are needed: the first passes the swap at 1 s, and the second gives the carry pose
    // time to follow it.
    world.Advance(1.1);
    ASSERT_TRUE(bagCopy.activeSelf());
    world.Advance(1.0);
    EXPECT_TRUE(anim->GetBool("carry"));
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 1.0f);
    ASSERT_EQ(placeZone.item, Ref<GameObject>(bag));

    Enter(placeZone);
    // The pose and the item are let go at different times: the flag drops in the entry frame, but
    // the bag reappears only after 1 s, between the 0.9 s and 1.1 s marks.
    EXPECT_FALSE(anim->GetBool("carry")) << "the carry pose ends at once";
    EXPECT_FALSE(ai->b_PickedUp);
    EXPECT_FALSE(pickZone.gameObject().activeSelf());
    world.Advance(0.9);
    EXPECT_FALSE(bag.activeSelf());
    world.Advance(0.2);
    EXPECT_TRUE(bag.activeSelf());
    // The bag lands on the anchor at (30.5, 0.25, 0), not on the zone's centre.
    EXPECT_NEAR(glm::distance(bag.transform().position(), AnchorOf(placeZone)), 0.0f, 1e-4f);
    EXPECT_FALSE(bagCopy.activeSelf());
    EXPECT_EQ(Callbacks(), (Names{"AIPickUpAction", "UncarryAction"})) << "a carried put-down reports no placement";
    EXPECT_TRUE(animZone.gameObject().activeSelf());

    Enter(animZone);
    EXPECT_TRUE(chair.activeSelf());
    EXPECT_FALSE(Shown(chair)) << "with UpdateNext set, a goal that is no zone stays off the minimap";
    // An animation zone reports in the entry frame, with no wait for a hand swap.
    ASSERT_EQ(Callbacks(), (Names{"AIPickUpAction", "UncarryAction", "AIPerformAnimationAction"}));
    const AIReport& sit = reports.back();
    EXPECT_EQ(sit.subject, Ref<GameObject>(jean)) << "the calling NPC itself";
    EXPECT_NEAR(glm::distance(sit.position, AnchorOf(animZone)), 0.0f, 1e-4f);
    // The quaternions q and -q describe the same rotation, so the sign of the dot product is
    // dropped before comparing with 1.
    EXPECT_NEAR(std::abs(glm::dot(sit.rotation, animZone.transform().GetChild(0).rotation())), 1.0f, 1e-4f);
    EXPECT_EQ(ai->jobtype(), AJ::PLAY_ANIMATION);
    world.Advance(1.1);
    EXPECT_FALSE(placeZone.gameObject().activeSelf());
    EXPECT_EQ(pointer->point, Ref<Transform>(arrowGoal.transform()));
    EXPECT_FALSE(button.activeSelf());
}

TEST_F(NpcJobTest, EachZoneKindStartsItsJobAndReportsOnTime) {
    struct Case {
        ZJ kind;
        double reportAt;       // seconds after entry
        const char* callback;  // none for the IK kinds
        AJ after;
    };
    // A reportAt of 0 means the report is due within the first 0.2 s. The two IK kinds have no
    // callback and must leave the job value at NONE.
    const std::vector<Case> cases = {
        {ZJ::PLACE_ITEM, 0.0, "AIItemPlaceAction", AJ::PLACE_ITEM},
        {ZJ::DROP_ITEM, 0.0, "AIItemPlaceAction", AJ::DROP_ITEM},
        {ZJ::SWITCH_ITEM_STATE, 1.0, "ItemStatechangeAction", AJ::DONE},
        {ZJ::THROW_PARTICLES, 3.0, "Generic2Trigger", AJ::THROW_PARTICLES},
        {ZJ::IK_PICKUP_ITEM, 0.0, nullptr, AJ::NONE},
        {ZJ::IK_PLACE_ITEM, 0.0, nullptr, AJ::NONE},
    };
    // Hand copy 3 is the extinguisher with its spray.
    GameObject& extinguisher = world.Create("Extinguisher", &hand);
    GameObject& spray = world.Create("Spray", &extinguisher);
    // The tab fills slot 2 as well, so that the extinguisher ends up at index 3.
    ai->m_InHandItems = {&bagCopy, &tabCopy, &tabCopy, &extinguisher};
    float x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A fresh NPC for each case: its job value and pending sequences start clean.
        GameObject& npc = world.Create("Npc" + std::to_string(static_cast<int>(c.kind)));
        npc.SetTag("AI");
        npc.transform().SetPosition({0, 0, -60});
        npc.AddComponent<Animator>().SetController("character");
        npc.AddComponent<CharacterController>();
        auto& nai = npc.AddComponent<AIController>();
        nai.m_InHandItems = ai->m_InHandItems;
        world.Step();
        // Drops whatever earlier cases reported, since Callbacks is compared as a whole list.
        reports.clear();
        HoldBag();
        // Switched on again for each case, so that finding it off after the throw job means that
        // job stopped it.
        spray.SetActive(true);

        PickItem& zone = Zone("Zone" + std::to_string(static_cast<int>(c.kind)), c.kind, {x, 0, 0});
        // Zones are 2 units wide and 10 apart, so an NPC left standing in an earlier zone does not
        // touch the next one.
        x += 10;
        GameObject& marker = world.Create("Marker");
        zone.m_Particles = &marker;
        Walk(npc, zone.transform().position());
        EXPECT_EQ(zone.servedCharacter(), Ref<GameObject>(npc));
        // A new object is active, so the marker is expected to stay on for the IK kinds and to go
        // off for the others.
        EXPECT_EQ(marker.activeSelf(), c.callback == nullptr) << "marker particles go when the job runs";
        if (!c.callback) {
            EXPECT_EQ(nai.jobtype(), AJ::NONE) << "NPCs have no IK jobs";
            world.Advance(2.0);
            EXPECT_TRUE(reports.empty());
            continue;
        }
        // For the throw job this checks silence at 2.9 s and the report by 3.1 s; for the state
        // switch the marks are 0.9 s and 1.1 s.
        if (c.reportAt > 0) {
            world.Advance(c.reportAt - 0.1);
            EXPECT_TRUE(reports.empty());
        }
        world.Advance(0.2);
        ASSERT_EQ(Callbacks(), Names{c.callback});
        EXPECT_EQ(nai.jobtype(), c.after);
        if (c.kind == ZJ::SWITCH_ITEM_STATE) {
            EXPECT_EQ(reports[0].subject, Ref<GameObject>(bag));
            // HoldBag had already hidden the bag, so the job must end with it still hidden.
            EXPECT_FALSE(bag.activeSelf());
        }
        if (c.kind == ZJ::THROW_PARTICLES) {
            EXPECT_FALSE(spray.activeSelf());
        }
        if (c.kind == ZJ::PLACE_ITEM || c.kind == ZJ::DROP_ITEM) {
            EXPECT_EQ(reports[0].subject, Ref<GameObject>(bag));
        }
        world.Advance(3.0);  // let a drop finish before the next case
    }
}

TEST_F(NpcJobTest, AiZoneHandsNoJobToACharacterWithoutAnAIController) {
    GameObject& stranger = world.Create("Stranger");
    stranger.SetTag("AI");
    stranger.transform().SetPosition({0, 0, -70});
    stranger.AddComponent<CharacterController>();
    world.Step();
    PickItem& zone = Zone("BagZone", ZJ::PICKUP_ITEM, {10, 0, 0});
    Walk(stranger, zone.transform().position());
    // The zone does register the visitor; what is missing is a controller to take the job, so
    // nothing further happens.
    EXPECT_EQ(zone.servedCharacter(), Ref<GameObject>(stranger));
    // Twice the 1 s an idle NPC needs for a swap, so a job started by mistake would show up in the
    // checks below.
    world.Advance(2.0);
    EXPECT_TRUE(bag.activeSelf());
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(button.activeSelf());
}

TEST_F(NpcJobTest, CarryWithAPoseNumberTakesThatPoseOneSecondLaterWithoutAZone) {
    struct Case {
        int anim;
        bool carried;
        int carryInt;
    };
    // Poses are numbered from 1 but the animator parameter from 0: pose 1 gives 0 and pose 2 gives
    // 1. Pose 5 is not a known one, so the flag, the number and both layer weights stay at their
    // reset values.
    for (const Case c : {Case{1, true, 0}, Case{2, true, 1}, Case{5, false, 0}}) {
        SCOPED_TRACE(c.anim);
        // All cases share one animator, so the pose of the previous case has to be undone or the
        // check at 0.9 s would fail.
        anim->SetBool("carry", false);
        anim->SetInteger("carryAnims", 0);
        anim->SetLayerWeight(1, 0.0f);
        anim->SetLayerWeight(2, 0.0f);
        ai->Carry(c.anim);
        // The number is stored at once, although the pose itself waits for 1 s.
        EXPECT_EQ(ai->carryAnimation(), c.anim);
        world.Advance(0.9);
        EXPECT_FALSE(anim->GetBool("carry"));
        world.Advance(0.2);
        EXPECT_EQ(anim->GetBool("carry"), c.carried);
        EXPECT_EQ(anim->GetInteger("carryAnims"), c.carryInt);
        EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), c.carried ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), c.carried ? 1.0f : 0.0f);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(NpcJobTest, UnCarryEndsThePoseAtOnceAndReleasesTheItemOnlyWithTheOtherAnimation) {
    const glm::vec3 spot{4, 0.5f, 1};
    // Both passes use the same NPC. The one that keeps the item runs first, and HoldBag sets the
    // hand and the bag back for the second.
    for (bool otherAnimation : {false, true}) {
        SCOPED_TRACE(otherAnimation);
        reports.clear();
        HoldBag();
        // The item and its spot come from an earlier put-down job; the script then lets go.
        ai->NeedCarry(true, !otherAnimation, 1);
        // Supplies the item and the spot that the release uses later. Execute is not called, so
        // the put-down job itself does not run.
        ai->PlaceItem(&bag, spot, 1, glm::quat(1, 0, 0, 0), {});
        ai->Carry();
        world.Advance(1.1);
        ASSERT_TRUE(anim->GetBool("carry"));

        ai->UnCarry(otherAnimation);
        EXPECT_EQ(ai->otherAnimation(), otherAnimation);
        EXPECT_FALSE(anim->GetBool("carry"));
        EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 0.0f);
        EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 0.0f);
        world.Advance(0.9);
        EXPECT_FALSE(bag.activeSelf());
        EXPECT_TRUE(reports.empty());
        world.Advance(0.2);
        // The carrying state ends in both cases, even when the bag stays in the hand.
        EXPECT_FALSE(ai->carrying());
        if (otherAnimation) {
            EXPECT_TRUE(bag.activeSelf());
            EXPECT_NEAR(glm::distance(bag.transform().position(), spot), 0.0f, 1e-4f);
            EXPECT_FALSE(bagCopy.activeSelf());
            ASSERT_EQ(Callbacks(), Names{"UncarryAction"});
            EXPECT_EQ(reports[0].subject, Ref<GameObject>(bag));
        } else {
            EXPECT_FALSE(bag.activeSelf()) << "the item stays in the hand";
            EXPECT_TRUE(bagCopy.activeSelf());
            EXPECT_TRUE(reports.empty());
        }
    }
}

TEST_F(NpcJobTest, RunningNpcWalksWhenItsJobStarts) {
    jean.AddComponent<NavMeshAgent>();
    auto& mover = jean.AddComponent<Hearth::AI::HumanAIMovement>();
    world.Step();
    mover.Run();
    ASSERT_TRUE(anim->GetBool("Run"));
    ai->ItemToPickUp(&bag, 0, {});
    // ItemToPickUp prepares the job and Execute starts it. No frame passes before the checks, so
    // running must stop inside Execute.
    ai->Execute();
    EXPECT_FALSE(anim->GetBool("Run"));
    EXPECT_FALSE(mover.running);
}

TEST_F(NpcJobTest, NpcWithAJoystickEventPausesItsStickForTheGrabAnimation) {
    Joystick& stick = world.CreateWith<Joystick>("New_joystick");
    jean.AddComponent<JoystickEvent>().stick = &stick;
    world.Step();
    // The 2 selects the grab animation and is not a duration; the pause of 2 s comes from the idle
    // state that Jean is leaving.
    ai->ItemToPickUp(&bag, 2, {});
    ai->Execute();
    EXPECT_FALSE(stick.gameObject().activeSelf());
    world.Advance(1.9);
    EXPECT_FALSE(stick.gameObject().activeSelf());
    world.Advance(0.2);
    EXPECT_TRUE(stick.gameObject().activeSelf()) << "paused for the length of the state being left";
}
