/*
 * Holds an off-screen image's checked size and reads its pixels back; the GL objects belong to the
 * renderer that made them. The owner_ handle expires with that renderer, so it is tested before
 * renderer_ is followed.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Clamps to the nearest allowed size: 0 becomes 1 and 10000 becomes 8192.
int CheckedSize(int value, const char* what) {
    if (value >= 1 && value <= RenderTexture::kMaxSize) return value;
    const int clamped = std::clamp(value, 1, RenderTexture::kMaxSize);
    Log::Errorf("RenderTexture {} {} is outside 1..{}; using {}", what, value, RenderTexture::kMaxSize, clamped);
    return clamped;
}
int CheckedDepth(int bits) {
    if (bits == 0 || bits == 16 || bits == 24) return bits;
    Log::Errorf("RenderTexture depth of {} bits is not offered (0, 16 or 24); using 24", bits);
    return 24;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(CheckedSize(width, "width")), height_(CheckedSize(height, "height")), depthBits_(CheckedDepth(depthBits)) {}

RenderTexture::~RenderTexture() {
    if (!owner_.expired() && renderer_) renderer_->ReleaseTexture(*this);
}

std::vector<std::uint8_t> RenderTexture::ReadPixels() const {
    std::vector<std::uint8_t> out;
    ReadPixels(out);
    return out;
}

void RenderTexture::ReadPixels(std::vector<std::uint8_t>& out) const {
    const std::size_t bytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    out.resize(bytes);
    if (drawn_ && !owner_.expired() && renderer_ && renderer_->ReadFramebuffer(fbo_, width_, height_, out.data()))
        return;
    // Reached when nothing was drawn, the renderer is gone or the read failed; the fill also wipes
    // what a reused buffer held before.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
}

}  // namespace engine
