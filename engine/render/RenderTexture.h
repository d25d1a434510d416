#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Gl.h"

namespace engine {

class Renderer;

// An off-screen image a camera draws into (its `targetTexture`), read back as RGBA8. Its GPU side
// is made by the renderer the first time something draws into it.
class RenderTexture {
public:
    static constexpr int kMaxSize = 8192;

    // Sizes outside 1..kMaxSize are logged as errors and clamped. depthBits: 0, 16 or 24.
    RenderTexture(int width, int height, int depthBits = 24);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }

    // The image last drawn, four bytes a pixel, rows from the top down (as PNG files and UI
    // textures keep them). Transparent black when nothing was ever drawn into it, for instance
    // when drawing is off.
    std::vector<std::uint8_t> ReadPixels() const;
    void ReadPixels(std::vector<std::uint8_t>& out) const;
    // True once a renderer has drawn into it (so the pixels are a real image).
    bool drawn() const { return drawn_ && !owner_.expired(); }

    // GPU side, for the renderer and the UI drawing: 0 until first drawn.
    GLuint colorTexture() const { return owner_.expired() ? 0 : color_; }
    GLuint framebuffer() const { return owner_.expired() ? 0 : fbo_; }

private:
    friend class Renderer;
    int width_;
    int height_;
    int depthBits_;
    bool drawn_ = false;
    GLuint fbo_ = 0;
    GLuint color_ = 0;
    GLuint depth_ = 0;
    Renderer* renderer_ = nullptr;   // valid while owner_ has not expired
    std::weak_ptr<const void> owner_;  // the renderer's GL life: GPU names die with it
};

}  // namespace engine
