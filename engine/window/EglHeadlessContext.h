#pragma once
#include <memory>
#include <string>

#include "engine/window/RenderContext.h"

namespace engine {

// A headless OpenGL 3.3 core context on EGL's surfaceless Mesa platform: no display, no window,
// no pbuffer; the screen's image goes into a framebuffer object of the requested size. With no
// GPU, Mesa's software rasteriser draws.
class EglHeadlessContext final : public RenderContext {
public:
    // A context drawing into a width × height framebuffer, made current and with the GL function
    // table loaded. None when no GL can be had; `whyNot` then says why (nothing is logged here, so
    // the caller can say it once).
    static std::unique_ptr<EglHeadlessContext> Open(int width, int height, std::string& whyNot);
    ~EglHeadlessContext() override;

    const char* name() const override { return "EGL surfaceless"; }
    bool MakeCurrent() override;
    gl::ProcLoader procLoader() const override;
    GLuint defaultFramebuffer() const override { return fbo_; }
    glm::ivec2 drawableSize() const override { return size_; }
    void Present() override {}

    // New framebuffer size (sizes below 1 or above the GL limit are refused with an error).
    bool Resize(int width, int height);

private:
    EglHeadlessContext() = default;
    bool CreateFramebuffer(int width, int height, std::string& whyNot);
    void DeleteFramebuffer();

    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    GLuint fbo_ = 0;
    GLuint color_ = 0;
    GLuint depth_ = 0;
    glm::ivec2 size_{0};
};

}  // namespace engine
