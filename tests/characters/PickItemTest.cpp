/*
 * Puts a player into PickItem trigger zones and checks which job each zone stores in her
 * PlayerController and what happens to the shared button. Entering is what hands over the job;
 * carrying it out would need the button press, which these tests leave out, so the stored values
 * can be read back untouched. The fixture builds the player and button once, while tests make
 * zones on demand and move her in and out by position. Configure a zone before she enters it,
 * because the entry passes the values on.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

#include "characters/PickItem.h"
#include "characters/PlayerController.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/Button.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;
using PJ = PlayerController::JOBTYPE;
using ZJ = PickItem::JOBTYPE;

namespace {

// A player with a controller, a shared pick-up button and zones made on demand, far apart
// so that the player is inside at most the zone she is put into.
struct ZoneTest : ::testing::Test {
    // Has to stay the first member: the objects after it are created in this world while the
    // fixture is being constructed.
    TestWorld world;
    GameObject& button = world.Create("PickUpButton");
    GameObject& girl = world.Create("Girl");
    GameObject& bag = world.Create("Bag");
    PlayerController* pc = nullptr;

    void SetUp() override {
        button.AddComponent<Button>();
        button.SetActive(false);
        girl.SetTag("Player");
        // A starting place 50 units off in z, where none of the tests puts a zone. Leave sends her
        // back to the same spot.
        girl.transform().SetPosition({0, 0, -50});
        girl.AddComponent<Animator>().SetController("character");
        girl.AddComponent<CharacterController>();
        pc = &girl.AddComponent<PlayerController>();
        world.Step();
    }

    // Builds a zone as a trigger box reaching one unit from its centre to each side, with the
    // anchor as its first child. The anchor is shifted by (0.5, 0.25, 0) and turned by 90 degrees,
    // so a pose taken from the zone instead of the anchor would fail the comparisons.
    PickItem& Zone(const std::string& name, ZJ kind, glm::vec3 at, std::vector<std::string> tags = {"Player"}) {
        GameObject& zone = world.Create(name);
        zone.transform().SetPosition(at);
        auto& box = zone.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {2, 2, 2};
        GameObject& anchor = world.Create(name + "Anchor", &zone);
        anchor.transform().SetPosition(at + glm::vec3(0.5f, 0.25f, 0));
        anchor.transform().SetEulerAngles({0, 90, 0});
        auto& z = zone.AddComponent<PickItem>();
        z.jobtype = kind;
        z.item = &bag;
        z.pickup = button.GetComponent<Button>();
        z.Tags = std::move(tags);
        return z;
    }
    // The two steps give the physics and the zone time to report her leaving the old place and
    // entering the new one.
    void MoveTo(glm::vec3 p) {
        girl.transform().SetPosition(p);
        world.Step(2);
    }
    void Enter(PickItem& z) { MoveTo(z.transform().position()); }
    void Leave() { MoveTo({0, 0, -50}); }
    glm::vec3 AnchorOf(PickItem& z) { return z.transform().GetChild(0).position(); }
};

}  // namespace

TEST_F(ZoneTest, PickUpZoneStoresTheJobAndShowsTheButtonAndLeavingOnlyHidesIt) {
    PickItem& zone = Zone("BagZone", ZJ::PICKUP_ITEM, {10, 0, 0});
    zone.m_Animation = 2;
    Enter(zone);
    EXPECT_TRUE(button.activeSelf());
    EXPECT_EQ(pc->jobtype(), PJ::PICKUP_ITEM);
    EXPECT_EQ(pc->item(), Ref<GameObject>(bag));
    EXPECT_EQ(pc->animation(), 2);
    EXPECT_EQ(zone.servedCharacter(), Ref<GameObject>(girl));

    // Nothing happens until the button is pressed.
    world.Advance(3.0);
    EXPECT_TRUE(bag.activeSelf());
    EXPECT_EQ(pc->jobtype(), PJ::PICKUP_ITEM);

    Leave();
    EXPECT_FALSE(button.activeSelf());
    EXPECT_EQ(zone.servedCharacter(), nullptr);
    EXPECT_EQ(pc->jobtype(), PJ::PICKUP_ITEM) << "the stored job is not withdrawn";
}

TEST_F(ZoneTest, EachKindHandsItsJobWithTheAnchorAndOnlyCarryKindsSetTheCarryPose) {
    struct Case {
        ZJ kind;
        PJ stored;
        bool carrySet;      // NeedCarry was called
        bool anchorPose;    // position (and rotation) come from the anchor
    };
    const std::vector<Case> cases = {
        {ZJ::PICKUP_ITEM, PJ::PICKUP_ITEM, true, false},
        {ZJ::PLACE_ITEM, PJ::PLACE_ITEM, true, true},
        {ZJ::IK_PICKUP_ITEM, PJ::IK_PICKUP_ITEM, false, false},
        {ZJ::IK_PLACE_ITEM, PJ::IK_PLACE_ITEM, false, true},
        {ZJ::DROP_ITEM, PJ::DROP_ITEM, true, true},
        {ZJ::THROW_PARTICLES, PJ::THROW_PARTICLES, false, true},
        {ZJ::SWITCH_ITEM_STATE, PJ::SWITCH_ITEM_STATE, false, false},
        {ZJ::PLAY_ANIMATION, PJ::PLAY_ANIMATION, false, true},
    };
    float x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Puts known values into the controller before each case, so that an untouched field can
        // be told from a written one. They are the opposite of the zone's carry settings below:
        // false, true, 0 against true, false, 2.
        pc->NeedCarry(false, true, 0);
        pc->PlayerPosition({7, 7, 7});
        PickItem& zone = Zone("Zone" + std::to_string(static_cast<int>(c.kind)), c.kind, {x, 0, 0});
        // Ten units between boxes two units wide keep her out of the zones left over from earlier
        // cases.
        x += 10;
        zone.m_CarryAnimation = true;
        zone.m_PlayOtherAnim = false;
        zone.m_CarryAnimations = 2;
        zone.pair = 4;
        Enter(zone);
        EXPECT_EQ(pc->jobtype(), c.stored);
        EXPECT_TRUE(button.activeSelf());
        EXPECT_EQ(pc->carrying(), c.carrySet);
        // The flag starts as true and the zone asks for false, so it reads false exactly when the
        // carry settings were handed over.
        EXPECT_EQ(pc->otherAnimation(), !c.carrySet);
        EXPECT_EQ(pc->carryAnimation(), c.carrySet ? 2 : 0);
        if (c.anchorPose) {
            EXPECT_NEAR(glm::distance(pc->position(), AnchorOf(zone)), 0.0f, 1e-4f);
        } else {
            // The marker position survives, so this kind wrote no target.
            EXPECT_EQ(pc->position(), glm::vec3(7, 7, 7));
        }
        if (c.kind == ZJ::THROW_PARTICLES) {
            EXPECT_EQ(pc->item(), Ref<GameObject>(zone.gameObject())) << "the fire zone itself is the item";
        }
        if (c.kind == ZJ::IK_PICKUP_ITEM) {
            EXPECT_EQ(pc->pair(), 4);
        }
        if (c.kind == ZJ::PLACE_ITEM || c.kind == ZJ::PLAY_ANIMATION) {
            // For unit quaternions a dot product of 1 means the same rotation; the anchor's 90
            // degree turn keeps an identity rotation from passing.
            EXPECT_NEAR(glm::dot(pc->rotation(), zone.transform().GetChild(0).rotation()), 1.0f, 1e-4f);
        }
        Leave();
    }
}

TEST_F(ZoneTest, RequirePositionWritesTheAnchorAsTargetOtherwiseTheOldTargetStays) {
    PickItem& plain = Zone("Plain", ZJ::PICKUP_ITEM, {10, 0, 0});
    PickItem& positioned = Zone("Positioned", ZJ::PICKUP_ITEM, {20, 0, 0});
    positioned.requirePosition = true;
    pc->PlayerPosition({1, 2, 3});
    Enter(plain);
    // The plain zone leaves the target set by hand, which is how a target from an earlier job can
    // outlive the next zone.
    EXPECT_EQ(pc->position(), glm::vec3(1, 2, 3));
    Leave();
    Enter(positioned);
    EXPECT_NEAR(glm::distance(pc->position(), AnchorOf(positioned)), 0.0f, 1e-4f);
}

TEST_F(ZoneTest, ZoneWithoutAnchorLogsAndHandsNoJob) {
    // Built by hand because the Zone helper adds an anchor. With no child the zone has no pose to
    // give, so the job stays NONE and the button hidden.
    GameObject& zone = world.Create("Bare");
    zone.transform().SetPosition({10, 0, 0});
    auto& box = zone.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {2, 2, 2};
    auto& z = zone.AddComponent<PickItem>();
    z.jobtype = ZJ::PLACE_ITEM;
    z.pickup = button.GetComponent<Button>();
    z.Tags = {"Player"};
    Enter(z);
    EXPECT_TRUE(world.ErrorLogged("no anchor"));
    EXPECT_EQ(pc->jobtype(), PJ::NONE);
    EXPECT_FALSE(button.activeSelf());
}

TEST_F(ZoneTest, OverlappingZonesShareTheButtonAndLeavingTheFirstHidesIt) {
    PickItem& first = Zone("First", ZJ::PICKUP_ITEM, {10, 0, 0});
    // The boxes cover x from 9 to 11 and from 10.5 to 12.5. Her centre is in the first at 10, in
    // both at 10.8 and in the second alone at 12.
    PickItem& second = Zone("Second", ZJ::SWITCH_ITEM_STATE, {11.5f, 0, 0});
    MoveTo({10, 0, 0});
    EXPECT_EQ(pc->jobtype(), PJ::PICKUP_ITEM);
    MoveTo({10.8f, 0, 0});  // inside both: the second entry replaces the job
    EXPECT_EQ(pc->jobtype(), PJ::SWITCH_ITEM_STATE);
    EXPECT_TRUE(button.activeSelf());
    MoveTo({12, 0, 0});  // out of the first only
    EXPECT_EQ(first.servedCharacter(), nullptr);
    EXPECT_EQ(second.servedCharacter(), Ref<GameObject>(girl));
    EXPECT_FALSE(button.activeSelf()) << "the shared button goes although she is still in the second zone";
}

TEST_F(ZoneTest, ZoneWithoutNextStateKeepsTheEarlierChainAndListedTagsOnlyAreServed) {
    GameObject& goal = world.Create("Goal");
    PickItem& a = Zone("A", ZJ::PICKUP_ITEM, {10, 0, 0});
    a.nextState = &goal;
    // No nextState is set here, so entering B replaces the job but leaves both ends of the chain
    // as A stored them.
    PickItem& b = Zone("B", ZJ::PLAY_ANIMATION, {20, 0, 0});
    PickItem& other = Zone("ForNpcs", ZJ::PLACE_ITEM, {30, 0, 0}, {"AI"});
    Enter(a);
    EXPECT_EQ(pc->nextState(), Ref<GameObject>(goal));
    EXPECT_EQ(pc->previousState(), Ref<GameObject>(a.gameObject()));
    Leave();
    Enter(b);
    EXPECT_EQ(pc->jobtype(), PJ::PLAY_ANIMATION);
    EXPECT_EQ(pc->nextState(), Ref<GameObject>(goal));
    EXPECT_EQ(pc->previousState(), Ref<GameObject>(a.gameObject()));
    Leave();
    Enter(other);
    EXPECT_EQ(pc->jobtype(), PJ::PLAY_ANIMATION) << "an unlisted tag is ignored";
    EXPECT_EQ(other.servedCharacter(), nullptr);
}

TEST_F(ZoneTest, NpcZoneGivesThePlayerControllerNothingAndShowsNoButton) {
    PickItem& zone = Zone("NpcZone", ZJ::PICKUP_ITEM, {10, 0, 0});
    // The zone still records who is inside, but gives the controller no job.
    zone.AI = true;
    Enter(zone);
    EXPECT_EQ(zone.servedCharacter(), Ref<GameObject>(girl));
    EXPECT_FALSE(button.activeSelf());
    EXPECT_EQ(pc->jobtype(), PJ::NONE);
}

TEST_F(ZoneTest, UpdateNextStateNeedsANextStateThenACharacterInside) {
    PickItem& zone = Zone("Retarget", ZJ::PLACE_ITEM, {10, 0, 0});
    zone.UpdateNextState();  // no nextState: nothing, not even an error
    EXPECT_FALSE(world.ErrorLogged("Character is null"));

    GameObject& goal = world.Create("Goal");
    zone.nextState = &goal;
    // With nextState set but nobody inside, the call gets as far as looking for a character, logs
    // that there is none and leaves the player's chain empty.
    zone.UpdateNextState();
    EXPECT_TRUE(world.ErrorLogged("Character is null"));
    EXPECT_EQ(pc->nextState(), nullptr);

    GameObject& later = world.Create("Later");
    Enter(zone);
    // Changed after the entry has already handed over the earlier goal, so finding the new object
    // proves that UpdateNextState itself passed it on.
    zone.nextState = &later;
    zone.UpdateNextState();
    EXPECT_EQ(pc->nextState(), Ref<GameObject>(later));
    EXPECT_EQ(pc->previousState(), Ref<GameObject>(zone.gameObject()));
}
