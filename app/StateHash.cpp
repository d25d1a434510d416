/*
 * Boils the game's state down to one number by feeding it, value by value, through a single
 * running hash. HashGameState() starts with the time values, walks each loaded scene through the
 * recursive HashObject(), and ends with the settings. The order of the calls is part of the
 * result: adding, dropping or moving one changes the hashes, and they no longer match lines
 * printed before.
 */
#include "app/StateHash.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace app {

namespace {

class Fnv {
public:
    void Bytes(std::string_view s) {
        Int(static_cast<std::int64_t>(s.size()));  // lengths keep "ab"+"c" apart from "a"+"bc"
        for (const char c : s) Byte(static_cast<unsigned char>(c));
    }
    void Int(std::int64_t v) {
        const auto u = static_cast<std::uint64_t>(v);
        // Shifting sends the lowest byte first whatever the machine's own byte order: 258 goes in
        // as 2, 1, then six zeros.
        for (int i = 0; i < 8; ++i) Byte(static_cast<unsigned char>(u >> (8 * i)));
    }
    // Rounded to a fixed grid; NaN and infinities get codes of their own.
    void Quantised(double v, double steps) {
        if (std::isnan(v)) return Int(INT64_MIN);
        if (!std::isfinite(v)) return Int(v > 0 ? INT64_MAX : INT64_MIN + 1);
        const double q = std::round(v * steps);
        // Converting a double beyond the int64 range is undefined, so large values are clamped
        // first, to codes distinct from those for NaN and the infinities. With 1024 steps, 0.5
        // becomes 512, while 0.0004 and -0.0 both become 0.
        Int(std::fabs(q) < 9.0e18 ? static_cast<std::int64_t>(q) : (q > 0 ? INT64_MAX - 1 : INT64_MIN + 2));
    }
    std::uint64_t value() const { return h_; }

private:
    void Byte(unsigned char b) {
        h_ ^= b;
        h_ *= 1099511628211ull;
    }
    std::uint64_t h_ = 14695981039346656037ull;
};

constexpr double kGrid = 1024.0;

void HashObject(Fnv& h, const engine::GameObject& o) {
    h.Bytes(o.name);
    h.Int(o.activeSelf() ? 1 : 0);
    const engine::Transform& t = o.transform();
    const glm::vec3 p = t.localPosition(), s = t.localScale();
    const glm::quat r = t.localRotation();
    for (const float v : {p.x, p.y, p.z, r.w, r.x, r.y, r.z, s.x, s.y, s.z}) h.Quantised(v, kGrid);
    const auto children = o.ChildObjects();
    // The count marks where a list of children ends, so a child B under A hashes differently from
    // a sibling B after A.
    h.Int(static_cast<std::int64_t>(children.size()));
    for (const engine::GameObject* child : children) HashObject(h, *child);
}

}  // namespace

std::uint64_t HashGameState(engine::Engine& engine, const engine::SettingsStore& store) {
    Fnv h;
    h.Int(engine::Time::frameCount);
    h.Quantised(engine::Time::time, 1.0e6);
    h.Quantised(engine::Time::unscaledTime, 1.0e6);
    h.Quantised(engine::Time::timeScale, kGrid);
    for (const engine::Scene* scene : engine.scenes().loadedScenes()) {
        if (scene == nullptr) continue;
        h.Bytes(scene->name());
        const auto roots = scene->roots();
        h.Int(static_cast<std::int64_t>(roots.size()));
        for (const engine::GameObject* root : roots) HashObject(h, *root);
    }
    const std::vector<std::string> keys = store.Keys();
    h.Int(static_cast<std::int64_t>(keys.size()));
    for (const std::string& key : keys) {
        h.Bytes(key);
        // Both readings go in, so a change to either the number or the text of a key shows.
        h.Int(store.GetInt(key));
        h.Bytes(store.GetString(key));
    }
    return h.value();
}

// Zero padding keeps the hash at 16 digits, so 255 prints as 00000000000000ff.
// RunRecording::Finish() cuts off the first four characters, so the leading word must stay that
// long.
std::string HashLine(std::int64_t frame, std::uint64_t hash) { return fmt::format("hash {} {:016x}", frame, hash); }

}  // namespace app
