/*
 * Spawns, moves and ages point particles on the CPU; the renderer reads them through All, ColorOf
 * and SizeOf. OnEnable lists the system and may call Play, which resets the emission clock and
 * fires the burst. Each Update then passes the frame's time to Simulate, which retires and moves
 * the living before it emits new ones. Every spawn goes through Emit, where Capacity sets the
 * limit. Particles are stored in world space, so moving the object does not drag along those
 * already in flight.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Fields.h"
#include "engine/render/RenderList.h"

namespace engine {

namespace {
constexpr int kMaxParticles = 10000;
constexpr float kPi = 3.14159265358979f;

// Guards numeric settings: a NaN passes through std::clamp unchanged and would spread into
// positions and sizes.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

ParticleSystem::~ParticleSystem() { RenderList<ParticleSystem>::Remove(*this); }
const std::vector<ParticleSystem*>& ParticleSystem::All() { return RenderList<ParticleSystem>::Items(); }

void ParticleSystem::OnEnable() {
    RenderList<ParticleSystem>::Add(*this);
    if (!seeded_) {
        // Seeded from the object's name: every run of the same scene looks the same.
        random_.seed(static_cast<std::uint32_t>(std::hash<std::string>{}(gameObject().Path())) | 1u);
        seeded_ = true;
    }
    if (playOnAwake) Play();
}

// Stops as well as clears, so a system enabled again starts by itself only through playOnAwake.
void ParticleSystem::OnDisable() {
    RenderList<ParticleSystem>::Remove(*this);
    playing_ = false;
    Clear();
}

int ParticleSystem::Capacity() const {
    if (maxParticles >= 0 && maxParticles <= kMaxParticles) return maxParticles;
    // Logged once per system, because Emit asks for the capacity on every simulated step while
    // playing.
    if (!warned_)
        Log::Errorf("ParticleSystem on '{}': maxParticles {} is outside 0..{}", gameObject().Path(), maxParticles,
                    kMaxParticles);
    warned_ = true;
    return std::clamp(maxParticles, 0, kMaxParticles);
}

void ParticleSystem::Play() {
    playing_ = true;
    playTime_ = 0.0f;
    emitDebt_ = 0.0f;
    particles_.reserve(static_cast<std::size_t>(Capacity()));
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

// Spawns at most the free room: with maxParticles 100 and 95 alive, a request for 20 yields 5. If
// the limit was lowered below the living count, room is negative and nothing spawns.
void ParticleSystem::Emit(int count) {
    const int room = Capacity() - particleCount();
    count = std::min(count, room);
    if (count <= 0) return;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Transform& t = transform();
    const glm::vec3 origin = t.position();
    glm::vec3 axis = t.TransformDirection(direction);
    const float axisLength = glm::length(axis);
    // A zero or non-finite direction cannot be normalised, so it falls back to world up.
    axis = axisLength > 1e-6f && std::isfinite(axisLength) ? axis / axisLength : glm::vec3(0, 1, 0);
    // Two directions across the axis for the cone.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    // The helper is never close to parallel with the axis, so the cross product has a usable
    // length.
    const glm::vec3 across1 = glm::normalize(glm::cross(axis, helper));
    const glm::vec3 across2 = glm::cross(axis, across1);
    const float spread = glm::radians(std::clamp(Finite(spreadAngle, 0.0f), 0.0f, 180.0f));
    const float radius = std::max(0.0f, Finite(emitRadius, 0.0f));
    const float lifetime = std::max(1e-3f, Finite(startLifetime, 1.0f));
    const float speed = Finite(startSpeed, 0.0f);
    for (int i = 0; i < count; ++i) {
        // Uniform over the cone's cap: cos of the angle uniform between cos(spread) and 1.
        const float cosA = 1.0f - unit(random_) * (1.0f - std::cos(spread));
        const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        const float turn = 2.0f * kPi * unit(random_);
        const glm::vec3 dir = axis * cosA + (across1 * std::cos(turn) + across2 * std::sin(turn)) * sinA;
        glm::vec3 offset(0.0f);
        if (radius > 0.0f) {
            const float u = 2.0f * unit(random_) - 1.0f, phi = 2.0f * kPi * unit(random_);
            const float s = std::sqrt(std::max(0.0f, 1.0f - u * u));
            // The cube root keeps the density even through the sphere: a draw of 0.125 gives half
            // the radius, and the ball inside that holds an eighth of the volume.
            offset = glm::vec3(s * std::cos(phi), u, s * std::sin(phi)) * (radius * std::cbrt(unit(random_)));
        }
        particles_.push_back({origin + offset, dir * speed, 0.0f, lifetime});
    }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0.0f)) return;
    const float g = Finite(gravity, 0.0f);
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, so order is not kept; the index stays put because
            // the one moved in has not been aged yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_) return;
    playTime_ += dt;
    const float rate = std::max(0.0f, Finite(emissionRate, 0.0f));
    // Fractions of a particle carry over between steps: at 10 per second and steps of 0.04 s the
    // debt goes 0.4, 0.8, 1.2, then one is emitted and 0.2 remains.
    emitDebt_ = std::min(emitDebt_ + rate * dt, static_cast<float>(kMaxParticles));
    const int due = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(due);
    // What Emit refuses for lack of room is dropped, not owed: it has already left the debt.
    Emit(due);
    if (!looping && playTime_ >= Finite(duration, 0.0f)) playing_ = false;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    // Emit gives lifetimes of at least 0.001, so the division is defined for its particles.
    const float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return Color(glm::mix(startColor.ToVec4(), endColor.ToVec4(), k));
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return std::max(0.0f, Finite(startSize + (endSize - startSize) * k, 0.0f));
}

void ParticleSystem::describe(Fields& f) {
    f.field("playOnAwake", &ParticleSystem::playOnAwake);
    f.field("looping", &ParticleSystem::looping);
    f.field("duration", &ParticleSystem::duration);
    f.field("emissionRate", &ParticleSystem::emissionRate);
    f.field("burstCount", &ParticleSystem::burstCount);
    f.field("maxParticles", &ParticleSystem::maxParticles);
    f.field("startLifetime", &ParticleSystem::startLifetime);
    f.field("startSpeed", &ParticleSystem::startSpeed);
    f.field("startSize", &ParticleSystem::startSize);
    f.field("endSize", &ParticleSystem::endSize);
    f.field("startColor", &ParticleSystem::startColor);
    f.field("endColor", &ParticleSystem::endColor);
    f.field("gravity", &ParticleSystem::gravity);
    f.field("spreadAngle", &ParticleSystem::spreadAngle);
    f.field("emitRadius", &ParticleSystem::emitRadius);
    f.field("direction", &ParticleSystem::direction);
    f.op("Play", &ParticleSystem::Play);
    f.op("Stop", &ParticleSystem::Stop);
    f.op("Clear", &ParticleSystem::Clear);
    f.op("Emit", &ParticleSystem::Emit);
}

}  // namespace engine
