/*
 * Runs particle systems in simulated time and checks how many particles live, where they go and
 * how they change with age. Nothing is drawn: the tests set public fields, move the world's clock
 * with Advance and read the particles back. Settings that matter at activation have to be in place
 * before the object becomes active, which is why the fixture builds it inactive.
 */
#include <gtest/gtest.h>

#include "engine/render/ParticleSystem.h"
#include "support/TestWorld.h"

namespace {

class Particles : public ::testing::Test {
protected:
    engine::ParticleSystem& Make(bool playOnAwake = false) {
        engine::GameObject& go = world.Create("Fx");
        go.SetActive(false);
        auto& ps = go.AddComponent<engine::ParticleSystem>();
        ps.playOnAwake = playOnAwake;
        // Long enough that no particle dies of age while a test counts emission; tests about
        // ageing set their own.
        ps.startLifetime = 10.0f;
        go.SetActive(true);
        return ps;
    }
    testing_support::TestWorld world;
};

TEST_F(Particles, EmitAtTheirRateUpToTheCap) {
    auto& ps = Make();
    ps.emissionRate = 30.0f;
    // Two seconds at 30 a second would give 60, so the second reading of 45 can only come from
    // this cap.
    ps.maxParticles = 45;
    EXPECT_EQ(ps.particleCount(), 0) << "no play on awake";
    ps.Play();
    world.Advance(1.0);
    EXPECT_NEAR(ps.particleCount(), 30, 1);
    world.Advance(1.0);
    EXPECT_EQ(ps.particleCount(), 45);
    ps.Stop();
    world.Advance(1.0);
    EXPECT_EQ(ps.particleCount(), 45) << "stopping lets the living ones live";
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(Particles, LiveTheirLifetimeFallAndFade) {
    auto& ps = Make();
    ps.startLifetime = 1.0f;
    ps.startSpeed = 0.0f;
    ps.gravity = 9.81f;
    ps.startColor = {1, 0, 0, 1};
    ps.endColor = {0, 0, 1, 0};
    ps.startSize = 1.0f;
    ps.endSize = 0.0f;
    ps.Emit(3);
    ASSERT_EQ(ps.particleCount(), 3);
    world.Advance(0.5);
    const engine::Particle& p = ps.particles().front();
    // Half a second of free fall is about 1.23 m; the wide tolerance leaves room for movement in
    // frame steps.
    EXPECT_NEAR(p.position.y, -0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_NEAR(ps.ColorOf(p).r, 0.5f, 0.03f);
    EXPECT_NEAR(ps.ColorOf(p).a, 0.5f, 0.03f);
    EXPECT_NEAR(ps.SizeOf(p), 0.5f, 0.03f);
    // At 1.1 seconds the particles are past their lifetime. The reference p must not be used from
    // here on, as its particle is gone.
    world.Advance(0.6);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(Particles, ConeAndRadiusBoundWhereTheyGo) {
    auto& ps = Make();
    ps.transform().SetPosition({5, 0, 0});
    ps.transform().SetEulerAngles({90, 0, 0});  // pitched down: local forward points at the ground
    ps.direction = {0, 0, 1};
    ps.spreadAngle = 10.0f;
    ps.emitRadius = 0.5f;
    ps.startSpeed = 2.0f;
    ps.maxParticles = 200;
    ps.Emit(200);
    for (const engine::Particle& p : ps.particles()) {
        EXPECT_LE(glm::length(p.position - glm::vec3(5, 0, 0)), 0.5f + 1e-4f);
        EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
        // Dividing by the speed of 2 gives a unit vector, so the product is the cosine of the
        // angle to straight down; within 10 degrees it is at least about 0.985.
        EXPECT_GE(glm::dot(p.velocity / 2.0f, glm::vec3(0, -1, 0)), std::cos(glm::radians(10.0f)) - 1e-4f);
    }
}

TEST_F(Particles, PlayOnActivationAndClearOnDeactivation) {
    auto& ps = Make(true);
    // The system is already playing by now, so this burst shows only after the object is switched
    // off and on again.
    ps.burstCount = 5;
    EXPECT_TRUE(ps.isPlaying());
    ps.gameObject().SetActive(false);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);
    ps.gameObject().SetActive(true);
    EXPECT_EQ(ps.particleCount(), 5) << "the burst comes with each new play";
}

TEST_F(Particles, OneShotStopsAfterItsDurationAndBadNumbersAreSafe) {
    auto& ps = Make();
    ps.looping = false;
    ps.duration = 0.5f;
    // At this rate the count for a single frame is far beyond what an int holds, so it has to be
    // limited before it becomes one.
    ps.emissionRate = 1e30f;
    ps.maxParticles = 20000;
    ps.Play();
    world.Advance(1.0);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 10000) << "the cap of any system";
    EXPECT_TRUE(world.ErrorLogged("maxParticles 20000"));
}

}  // namespace
