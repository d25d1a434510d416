#pragma once
#include <glm/glm.hpp>

namespace engine {

// An RGBA colour with 0..1 channels. Scene files write it as [r, g, b, a] (or [r, g, b]) or as
// "#RRGGBB" / "#RRGGBBAA"; the console prints "r g b a".
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
    explicit constexpr Color(const glm::vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr glm::vec4 ToVec4() const { return {r, g, b, a}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

}  // namespace engine
