#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

class Fields;

struct Particle {
    glm::vec3 position{0.0f};  // world space
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
};

// A simple emitter of round point sprites: markers over goals, sparks, snow bursts. Particles
// leave the object's position in a cone around its local `direction`, live `startLifetime`
// seconds of game time, fall with `gravity` and fade from the start to the end colour and size.
// It plays when its object becomes active (with playOnAwake) and clears when deactivated.
class ParticleSystem : public Behaviour {
public:
    ParticleSystem() = default;
    ~ParticleSystem() override;

    bool playOnAwake = true;
    bool looping = true;
    float duration = 5.0f;        // seconds of emission for one play when not looping
    float emissionRate = 10.0f;   // particles per second while playing
    int burstCount = 0;           // particles emitted at once when play starts
    int maxParticles = 100;       // alive at the same time (0..10000)
    float startLifetime = 1.0f;
    float startSpeed = 1.0f;
    float startSize = 0.2f;       // diameter in metres
    float endSize = 0.2f;
    Color startColor;
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float gravity = 0.0f;         // m/s² pulling down
    float spreadAngle = 25.0f;    // half-angle of the cone, degrees
    float emitRadius = 0.0f;      // particles start anywhere in this sphere
    glm::vec3 direction{0.0f, 1.0f, 0.0f};  // local axis of the cone

    void Play();
    void Stop();              // no new particles; the living ones live out
    void Clear();             // removes every particle now
    void Emit(int count);     // that many now, playing or not (up to maxParticles)
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour and size of a particle at its age, as drawn.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Systems on active objects with their behaviour enabled (the ones that may have particles).
    static const std::vector<ParticleSystem*>& All();
    static void describe(Fields& f);

private:
    void Simulate(float dt);
    int Capacity() const;

    std::vector<Particle> particles_;
    bool playing_ = false;
    float playTime_ = 0.0f;
    float emitDebt_ = 0.0f;
    bool seeded_ = false;
    mutable bool warned_ = false;
    std::minstd_rand random_;
};

}  // namespace engine
