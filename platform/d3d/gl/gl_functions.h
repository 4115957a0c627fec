/*
 * Keeps one list of OpenGL entry points and expands it with different macros, so that the declared
 * pointers and the code that loads them cannot drift apart. The struct expands it into members,
 * and load() expands it again into one lookup per member. Code that draws receives the filled
 * struct by reference and calls through it, which leaves the choice of context and resolver to
 * whoever calls load(). Load before the first call, with the context the pointers are meant for,
 * and keep a suitable context current while calling through them.
 */
#pragma once
// Only the Khronos core header: no gl.h before it, so its types and entry point types are complete.
#include <GL/glcorearb.h>

namespace d3d {

// The OpenGL 3.3 core entry points the device calls.
#define LK_GL_FUNCTIONS(X)                                                                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                             \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                               \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                   \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                         \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                       \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                                                 \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                 \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                         \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                                     \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                         \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                           \
    X(PFNGLCLEARPROC, glClear)                                                                             \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                   \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                                   \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                                               \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                             \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                             \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                               \
    X(PFNGLCULLFACEPROC, glCullFace)                                                                       \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                   \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                             \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                 \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                                           \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                               \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                           \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                   \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                     \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                                     \
    X(PFNGLDISABLEPROC, glDisable)                                                                         \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                       \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                                   \
    X(PFNGLENABLEPROC, glEnable)                                                                           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                         \
    X(PFNGLFINISHPROC, glFinish)                                                                           \
    X(PFNGLFLUSHPROC, glFlush)                                                                             \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                         \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                                     \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                   \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                         \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                       \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                                 \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                 \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                         \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                                 \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                               \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                       \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                 \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                     \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                   \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                 \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                 \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                                   \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                 \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)                           \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                                     \
    X(PFNGLSCISSORPROC, glScissor)                                                                         \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                               \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                   \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                             \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                     \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                     \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                       \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                   \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                 \
    X(PFNGLVIEWPORTPROC, glViewport)

// The device's entry points, resolved by name in whichever context made them (Qt's for a window, EGL
// without a display), so one device serves both.
struct GlFunctions {
// Turns a row into a member named after the function: the row for glClear becomes "PFNGLCLEARPROC
// glClear = nullptr;", so a call reads gl.glClear(...). The type column matters because load()
// casts the looked-up address to it without any check; a wrong type there would compile and then
// call with the wrong signature. The null start value means that a member is null until load() has
// run, and calling through it before then is undefined.
#define LK_GL_MEMBER(type, name) type name = nullptr;
    // To call another OpenGL function, add one row to the list; both the member and its lookup
    // follow from it. The name has to be spelt exactly as OpenGL spells it, since load() passes
    // that text to the resolver. A row also becomes a requirement: load() returns false when the
    // name cannot be resolved, so a function newer than 3.3 would turn away contexts that
    // otherwise suffice. Rows before the last end in a backslash, and a line comment inside the
    // list would swallow the rows after it.
    LK_GL_FUNCTIONS(LK_GL_MEMBER)
#undef LK_GL_MEMBER

    using Resolver = void* (*)(const char* name, void* context);
    // Resolves every entry point; false when one is missing.
    bool load(Resolver resolve, void* context);
};

} // namespace d3d
