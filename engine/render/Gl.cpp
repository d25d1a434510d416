/*
 * Fills and clears the table of OpenGL function pointers declared in the header, and drains the
 * error queue through it. Load needs a current context and either fills the whole table or leaves
 * it empty.
 */
#include "engine/render/Gl.h"

#include <string>

#include "engine/Log.h"

namespace engine::gl {

namespace {
// Set only once every entry is found; CheckErrors tests it because GetError is null until then.
bool g_loaded = false;
}

bool Load(ProcLoader loader) {
    if (!loader) {
        Log::Error("OpenGL: no function loader");
        Unload();
        return false;
    }
    // Gathers every missing name before failing, so one log line lists them all.
    std::string missing;
#define SCHOOLDAY_GL_LOAD(name)                                                   \
    name = reinterpret_cast<decltype(name)>(loader("gl" #name));                  \
    if (!name) missing += missing.empty() ? "gl" #name : ", gl" #name;
    SCHOOLDAY_GL_FUNCTIONS(SCHOOLDAY_GL_LOAD)
#undef SCHOOLDAY_GL_LOAD
    if (!missing.empty()) {
        Log::Errorf("OpenGL: the context lacks {}", missing);
        Unload();
        return false;
    }
    g_loaded = true;
    return true;
}

bool Loaded() { return g_loaded; }

void Unload() {
#define SCHOOLDAY_GL_CLEAR(name) name = nullptr;
    SCHOOLDAY_GL_FUNCTIONS(SCHOOLDAY_GL_CLEAR)
#undef SCHOOLDAY_GL_CLEAR
    g_loaded = false;
}

bool CheckErrors(const char* where) {
    if (!g_loaded) return false;
    bool clean = true;
    // A lost context can report errors forever; a bounded loop always ends.
    for (int i = 0; i < 16; ++i) {
        const GLenum e = GetError();
        // Each GetError call returns and clears one pending error, hence the loop.
        if (e == GL_NO_ERROR) break;
        clean = false;
        Log::Errorf("OpenGL error 0x{:04x} in {}", static_cast<unsigned>(e), where);
    }
    return clean;
}

}  // namespace engine::gl
