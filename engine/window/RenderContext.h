#pragma once
#include <glm/glm.hpp>

#include "engine/render/Gl.h"

namespace engine {

// Where the renderer's OpenGL 3.3 core context comes from: a window on screen or a headless
// context that draws into an off-screen framebuffer. The renderer only ever talks to this.
class RenderContext {
public:
    virtual ~RenderContext() = default;

    virtual const char* name() const = 0;
    // Makes the context current on this thread. False (logged) when it cannot.
    virtual bool MakeCurrent() = 0;
    // The loader for the GL function table of this kind of context.
    virtual gl::ProcLoader procLoader() const = 0;
    // The framebuffer the screen's image goes to (0 for a window, an FBO when headless).
    virtual GLuint defaultFramebuffer() const = 0;
    // Size of that framebuffer in pixels.
    virtual glm::ivec2 drawableSize() const = 0;
    // Shows the finished frame (swaps a window's buffers; nothing headless).
    virtual void Present() = 0;
};

}  // namespace engine
