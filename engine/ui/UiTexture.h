#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Pixels a raw image shows: a picture made at run time (a camera rendered off screen) or one
// loaded by name. Rows go top to bottom, four bytes a pixel (RGBA). `revision` grows with
// every change so the renderer knows when to upload it again.
struct UiTexture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint64_t revision = 0;

    bool Valid() const {
        return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
    }
};

}  // namespace engine
