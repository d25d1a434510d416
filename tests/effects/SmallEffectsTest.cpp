/*
 * Checks small visual behaviours: two steady spinners, a component that clears rotation when
 * enabled, and two pickups that swap themselves for an effect. The spin tests save the starting
 * rotation and axis, advance the clock, then compare the angle turned and that the axis stayed
 * put. The pickup test runs the same steps for both scripts through a table, calling their trigger
 * handlers directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/RotateObjectC.h"
#include "effects/RotateScript.h"
#include "effects/particle2.h"
#include "effects/particleScript.h"
#include "effects/rotation0.h"
#include "engine/physics/BoxCollider.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Angle in degrees between two rotations.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    // The dot product of two unit quaternions is the cosine of half the angle, hence the doubling:
    // 0.9962 gives 5 degrees, so 10 in all. The absolute value is needed because q and -q are the
    // same rotation, and the cap at 1 keeps rounding from turning acos into NaN.
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

}  // namespace

TEST(SmallEffectsTest, RotateObjectCAtItsDefaultsSpinsFiveDegreesASecondAboutItsOwnY) {
    TestWorld world;
    auto& coin = world.CreateWith<RotateObjectC>("Coin");
    coin.transform().SetEulerAngles({90, 0, 0});  // lying on its side: its own y is not world up
    const glm::quat start = coin.transform().rotation();
    const glm::vec3 ownY = coin.transform().up();
    world.Advance(2.0);
    EXPECT_NEAR(AngleBetween(start, coin.transform().rotation()), 10.0f, 0.1f);
    // Turning about its own y leaves that axis fixed, while turning about world up would swing it
    // round, as it lies level here.
    EXPECT_NEAR(glm::dot(coin.transform().up(), ownY), 1.0f, 1e-4f);  // about its own y

    Time::timeScale = 0.0f;
    const glm::quat paused = coin.transform().rotation();
    // Frames still run at time scale zero, so a spin that ignored scaled time would show here.
    world.Step(10);
    EXPECT_NEAR(AngleBetween(paused, coin.transform().rotation()), 0.0f, 1e-3f);
}

TEST(SmallEffectsTest, RotateScriptSpinsAboutItsOwnZBySpeedAndFrameTime) {
    TestWorld world;
    auto& fan = world.CreateWith<RotateScript>("Fan");
    fan.transform().SetEulerAngles({0, 90, 0});
    const glm::vec3 ownZ = fan.transform().forward();
    const glm::quat start = fan.transform().rotation();
    world.Step();  // at rest by default
    EXPECT_NEAR(AngleBetween(start, fan.transform().rotation()), 0.0f, 1e-3f);
    fan.speed = 30.0f;
    world.Advance(1.0);
    // At 1/60 s a frame turns the fan by 0.5 degrees, so the tolerance of 0.6 would absorb one
    // frame more or less.
    EXPECT_NEAR(AngleBetween(start, fan.transform().rotation()), 30.0f, 0.6f);
    EXPECT_NEAR(glm::dot(fan.transform().forward(), ownZ), 1.0f, 1e-4f);
}

TEST(SmallEffectsTest, Rotation0ClearsTheRotationEachTimeItIsEnabled) {
    TestWorld world;
    GameObject& coin = world.Create("Coin");
    coin.transform().SetEulerAngles({10, 20, 30});
    auto& reset = coin.AddComponent<rotation0>();
    // No frame has run yet, so the reset happens as soon as the component is added.
    EXPECT_NEAR(AngleBetween(coin.transform().rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 1e-3f);
    coin.transform().SetEulerAngles({0, 45, 0});
    reset.SetEnabled(false);
    // Neither the new angle nor the disabling triggers a reset; the rotation is cleared again when
    // the component is switched back on.
    EXPECT_NEAR(coin.transform().eulerAngles().y, 45.0f, 1e-3f);
    reset.SetEnabled(true);
    EXPECT_NEAR(AngleBetween(coin.transform().rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 1e-3f);
}

TEST(SmallEffectsTest, PickupsIgnoreAllButThePlayerAndSwapForTheirEffectAtTheFirstTouch) {
    // The two scripts keep their effect in differently named fields, so make adds the script,
    // fills that field and returns it as a Behaviour the loop can use for either kind.
    struct Kind {
        const char* name;
        std::function<Behaviour&(GameObject& pickup, GameObject& effect)> make;
    };
    const std::vector<Kind> kinds = {
        {"particleScript",
         [](GameObject& pickup, GameObject& effect) -> Behaviour& {
             auto& c = pickup.AddComponent<particleScript>();
             c.p1 = &effect;
             return c;
         }},
        {"particle2",
         [](GameObject& pickup, GameObject& effect) -> Behaviour& {
             auto& c = pickup.AddComponent<particle2>();
             c.p = &effect;
             return c;
         }},
    };
    for (const Kind& k : kinds) {
        // A new world for each kind keeps the hidden pickup and shown effect of one pass out of
        // the next.
        TestWorld world;
        GameObject& pickup = world.Create("Star");
        pickup.AddComponent<BoxCollider>().isTrigger = true;
        GameObject& effect = world.Create("Sparkle");
        effect.SetActive(false);
        Behaviour& script = k.make(pickup, effect);
        GameObject& npc = world.Create("Teacher");
        npc.SetTag("AI");
        GameObject& player = world.Create("Tina");
        player.SetTag("Player");
        auto& npcBox = npc.AddComponent<BoxCollider>();
        auto& playerBox = player.AddComponent<BoxCollider>();
        world.Step();

        // The NPC has to touch first: after the player's touch the pickup is already hidden.
        script.OnTriggerEnter(npcBox);
        EXPECT_TRUE(pickup.activeSelf()) << k.name;
        EXPECT_FALSE(effect.activeSelf()) << k.name;
        script.OnTriggerEnter(playerBox);
        EXPECT_FALSE(pickup.activeSelf()) << k.name;
        EXPECT_TRUE(effect.activeSelf()) << k.name;
    }
}
