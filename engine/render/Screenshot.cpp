/*
 * Takes a screenshot as a chain of guards, each logging its own reason and returning false, then
 * one off-screen draw whose pixels go to the PNG writer.
 */
#include "engine/render/Screenshot.h"

#include "engine/Engine.h"
#include "engine/render/ImageFile.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace engine {

bool RenderScreenshot(Engine& engine, const std::string& path, int width, int height) {
    // Checked before the target exists, so no RenderTexture is built with a side below 1 or above
    // kMaxSize.
    if (width < 1 || height < 1 || width > RenderTexture::kMaxSize || height > RenderTexture::kMaxSize) {
        Log::Errorf("Screenshot '{}' not taken: size {}x{} is outside 1..{}", path, width, height,
                    RenderTexture::kMaxSize);
        return false;
    }
    Renderer* renderer = engine.GetSystem<Renderer>();
    if (!renderer) {
        Log::Errorf("Screenshot '{}' not taken: the engine has no renderer", path);
        return false;
    }
    if (!renderer->drawing()) {
        Log::Errorf("Screenshot '{}' not taken: drawing is off", path);
        return false;
    }
    RenderTexture target(width, height);
    if (!renderer->RenderScreenTo(target)) {
        Log::Errorf("Screenshot '{}' not taken: the picture could not be drawn", path);
        return false;
    }
    // The file takes the same width and height as the target, which has to match the pixels read
    // back.
    return SavePng(path, width, height, target.ReadPixels());
}

}  // namespace engine
