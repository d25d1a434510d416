#pragma once
// The OpenGL 3.3 core calls the engine uses, loaded at run time from whichever context is current
// (an SDL window or a headless EGL context). Nothing links against libGL directly, so a machine
// without any GL still starts, and the same table serves both kinds of context.
#define GL_GLEXT_PROTOTYPES 1  // only to name the prototypes' types below; nothing calls ::gl* directly
#include <GL/glcorearb.h>

namespace engine::gl {

// X(name) names glName; the table holds one pointer of glName's type per entry.
#define SCHOOLDAY_GL_FUNCTIONS(X)                                                                        \
    X(GetError) X(GetString) X(GetIntegerv) X(Enable) X(Disable) X(Viewport) X(Scissor) X(Clear)         \
    X(ClearColor) X(ClearDepth) X(ColorMask) X(DepthMask) X(DepthFunc) X(BlendFunc) X(BlendFuncSeparate) \
    X(CullFace) X(FrontFace) X(PolygonOffset) X(PixelStorei) X(ReadPixels) X(Finish) X(Flush)            \
    X(GenBuffers) X(DeleteBuffers) X(BindBuffer) X(BufferData) X(BufferSubData)                          \
    X(GenVertexArrays) X(DeleteVertexArrays) X(BindVertexArray) X(EnableVertexAttribArray)               \
    X(DisableVertexAttribArray) X(VertexAttribPointer) X(VertexAttribDivisor) X(VertexAttrib4f)           \
    X(DrawArrays) X(DrawElements) X(DrawArraysInstanced) X(DrawElementsInstanced)                        \
    X(CreateShader) X(ShaderSource) X(CompileShader) X(GetShaderiv) X(GetShaderInfoLog) X(DeleteShader)   \
    X(CreateProgram) X(AttachShader) X(LinkProgram) X(GetProgramiv) X(GetProgramInfoLog) X(DeleteProgram) \
    X(UseProgram) X(GetUniformLocation) X(Uniform1i) X(Uniform1f) X(Uniform2f) X(Uniform3f) X(Uniform4f) \
    X(UniformMatrix4fv) X(GenTextures) X(DeleteTextures) X(BindTexture) X(ActiveTexture) X(TexImage2D)   \
    X(TexSubImage2D) X(TexParameteri) X(GenFramebuffers) X(DeleteFramebuffers) X(BindFramebuffer)        \
    X(FramebufferTexture2D) X(FramebufferRenderbuffer) X(CheckFramebufferStatus) X(GenRenderbuffers)     \
    X(DeleteRenderbuffers) X(BindRenderbuffer) X(RenderbufferStorage) X(DrawBuffer) X(ReadBuffer)        \
    X(BlitFramebuffer)

#define SCHOOLDAY_GL_DECLARE(name) inline decltype(&::gl##name) name = nullptr;
SCHOOLDAY_GL_FUNCTIONS(SCHOOLDAY_GL_DECLARE)
#undef SCHOOLDAY_GL_DECLARE

using ProcLoader = void* (*)(const char* name);

// Fills the table from the current context's loader. False (with the missing names logged as an
// error) when any entry is missing; the table is then cleared so that nothing half-loaded is used.
bool Load(ProcLoader loader);
bool Loaded();
void Unload();

// Logs and clears pending GL errors; `where` names the step. True when there were none.
bool CheckErrors(const char* where);

}  // namespace engine::gl
