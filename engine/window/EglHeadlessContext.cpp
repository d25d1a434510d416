/*
 * Creates an OpenGL 3.3 core context without a window and gives it a framebuffer object to draw
 * into. Open takes the process-wide display, creates a context, makes it current, loads the GL
 * functions and only then builds the framebuffer, since each step needs the one before. The
 * display is shared by all contexts and outlives them, while each object owns its context and
 * framebuffer. Failures during opening are returned as text through whyNot.
 */
#include "engine/window/EglHeadlessContext.h"
#include "engine/window/KeepDriversLoaded.h"

// Must come before the EGL headers, which otherwise may pull in the X11 headers and their macros.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <fmt/format.h>

#include "engine/Log.h"

namespace engine {

namespace {

void* EglLoader(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// The display is opened once per process: initialising EGL again for every context is slow, and a
// machine without EGL stays without it, so the first answer is kept.
struct DisplayState {
    // Set on the first attempt whatever its outcome, so a failure is remembered as well and whyNot
    // is handed to every later caller.
    bool tried = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string whyNot;
};

DisplayState& SurfacelessDisplay() {
    static DisplayState state;
    if (state.tried) return state;
    state.tried = true;
    // An extension function, so it is looked up at run time and may be absent.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        state.whyNot = "EGL has no eglGetPlatformDisplayEXT";
        return state;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        state.whyNot = fmt::format("no surfaceless EGL display (EGL error 0x{:x})", eglGetError());
        return state;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        state.whyNot = fmt::format("EGL could not be initialised (EGL error 0x{:x})", eglGetError());
        return state;
    }
    // Stored only after initialisation succeeded; a display other than EGL_NO_DISPLAY therefore
    // means one that is ready for use.
    state.display = display;
    return state;
}

}  // namespace

std::unique_ptr<EglHeadlessContext> EglHeadlessContext::Open(int width, int height, std::string& whyNot) {
    DisplayState& ds = SurfacelessDisplay();
    if (ds.display == EGL_NO_DISPLAY) {
        whyNot = ds.whyNot;
        return nullptr;
    }
    // EGL's default API is OpenGL ES, and eglCreateContext follows the API bound on the calling
    // thread, so desktop OpenGL has to be bound first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        whyNot = "EGL offers no desktop OpenGL";
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(ds.display, configAttribs, &config, 1, &found) || found < 1)
        config = nullptr;  // EGL_KHR_no_config_context: the framebuffer object decides the format anyway
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(ds.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        whyNot = fmt::format("no OpenGL 3.3 core context on EGL (EGL error 0x{:x})", eglGetError());
        return nullptr;
    }
    // Called once the context exists, because creating it can load further driver libraries, and
    // only those already loaded are pinned.
    KeepGlDriversLoaded();
    // The object takes over the context before the remaining steps, so each early return below
    // destroys it through the destructor.
    std::unique_ptr<EglHeadlessContext> ctx(new EglHeadlessContext());
    ctx->display_ = ds.display;
    ctx->context_ = context;
    if (!eglMakeCurrent(ds.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        whyNot = fmt::format("the EGL context could not be made current (EGL error 0x{:x})", eglGetError());
        return nullptr;
    }
    // The functions are loaded with the context current, and CreateFramebuffer already calls
    // through them.
    if (!gl::Load(&EglLoader)) {
        whyNot = "the EGL context lacks OpenGL 3.3 functions";
        return nullptr;
    }
    if (!ctx->CreateFramebuffer(width, height, whyNot)) return nullptr;
    return ctx;
}

// The framebuffer's names belong to this context, so they are deleted only while it is current. It
// is then released, because EGL postpones the destruction of a context that is still current. The
// display is left open for other contexts.
EglHeadlessContext::~EglHeadlessContext() {
    if (!context_) return;
    if (eglGetCurrentContext() == context_ || MakeCurrent()) DeleteFramebuffer();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

bool EglHeadlessContext::MakeCurrent() {
    // Skips the switch when nothing would change, which makes it cheap to call before every use.
    if (eglGetCurrentContext() == context_) return true;
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return true;
    Log::Errorf("EGL: the headless context could not be made current (EGL error 0x{:x})", eglGetError());
    return false;
}

gl::ProcLoader EglHeadlessContext::procLoader() const { return &EglLoader; }

bool EglHeadlessContext::Resize(int width, int height) {
    if (width == size_.x && height == size_.y) return true;
    if (!MakeCurrent()) return false;
    std::string whyNot;
    // Remembered because a successful CreateFramebuffer overwrites size_, and the old size is
    // needed to rebuild after a refusal.
    const glm::ivec2 old = size_;
    DeleteFramebuffer();
    if (CreateFramebuffer(width, height, whyNot)) return true;
    Log::Errorf("Headless framebuffer {}x{} refused: {}; keeping {}x{}", width, height, whyNot, old.x, old.y);
    // A failed attempt can leave names behind, for example when the framebuffer was incomplete, so
    // they are freed before the old size is built again.
    DeleteFramebuffer();
    return CreateFramebuffer(old.x, old.y, whyNot);
}

// Sizes are checked before anything is generated. With a limit of 16384, a request for 20000x1080
// is refused and no GL object is created. An incomplete framebuffer leaves its names in the fields
// for DeleteFramebuffer to free. On success the new framebuffer stays bound.
bool EglHeadlessContext::CreateFramebuffer(int width, int height, std::string& whyNot) {
    GLint maxSize = 0;
    gl::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width < 1 || height < 1 || width > maxSize || height > maxSize) {
        whyNot = fmt::format("a {}x{} framebuffer is outside 1..{}", width, height, maxSize);
        return false;
    }
    gl::GenFramebuffers(1, &fbo_);
    gl::GenRenderbuffers(1, &color_);
    gl::GenRenderbuffers(1, &depth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, color_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    // Depth and stencil share one renderbuffer, which the combined format above allows.
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        whyNot = fmt::format("the headless framebuffer is incomplete (0x{:x})", status);
        return false;
    }
    // Changed only on success, so drawableSize() never reports a refused size.
    size_ = {width, height};
    return true;
}

void EglHeadlessContext::DeleteFramebuffer() {
    // Without loaded functions no framebuffer can have been made, and the delete calls would have
    // nothing to call.
    if (!gl::Loaded()) return;
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (color_) gl::DeleteRenderbuffers(1, &color_);
    if (depth_) gl::DeleteRenderbuffers(1, &depth_);
    // Zeroed so that a repeated call does nothing, as when Resize deletes twice around an early
    // refusal.
    fbo_ = color_ = depth_ = 0;
}

}  // namespace engine
