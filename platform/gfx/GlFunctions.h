#pragma once
// The OpenGL entry points the platform's drawing code calls, looked up once
// through SDL for the current context (GLX or EGL alike), and the context
// they are looked up for. Private to platform/gfx: nothing outside it sees
// a GL or SDL type.
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace platform::gfx {

// Every entry point of the device and of the bare baseline loop; the
// compatibility profile both ask for has them all.
#define VELKOR_GL_FUNCTIONS(X) \
    X(GetString) \
    X(GetIntegerv) \
    X(GetFloatv) \
    X(GetError) \
    X(Enable) \
    X(Disable) \
    X(ClearColor) \
    X(ClearDepth) \
    X(ClearStencil) \
    X(Clear) \
    X(DepthMask) \
    X(DepthFunc) \
    X(BlendFunc) \
    X(AlphaFunc) \
    X(CullFace) \
    X(FrontFace) \
    X(ShadeModel) \
    X(PolygonMode) \
    X(StencilFunc) \
    X(StencilOp) \
    X(StencilMask) \
    X(LightModelfv) \
    X(LightModeli) \
    X(Lightfv) \
    X(Lightf) \
    X(Materialfv) \
    X(Materialf) \
    X(ColorMaterial) \
    X(MatrixMode) \
    X(LoadMatrixf) \
    X(Viewport) \
    X(GenTextures) \
    X(DeleteTextures) \
    X(BindTexture) \
    X(TexParameteri) \
    X(TexParameterf) \
    X(TexImage2D) \
    X(TexSubImage2D) \
    X(CompressedTexImage2D) \
    X(GetTexImage) \
    X(GetCompressedTexImage) \
    X(TexEnvi) \
    X(TexEnvfv) \
    X(ActiveTexture) \
    X(ClientActiveTexture) \
    X(EnableClientState) \
    X(DisableClientState) \
    X(VertexPointer) \
    X(NormalPointer) \
    X(ColorPointer) \
    X(TexCoordPointer) \
    X(Color4f) \
    X(DrawArrays) \
    X(DrawElements) \
    X(DrawRangeElements) \
    X(ReadPixels) \
    X(ReadBuffer) \
    X(PixelStorei) \
    X(LoadIdentity) \
    X(Ortho) \
    X(Begin) \
    X(End) \
    X(Color4ub) \
    X(TexCoord2f) \
    X(Vertex2f)

struct GlFunctions {
#define VELKOR_GL_DECLARE(name) decltype(&::gl##name) name = nullptr;
    VELKOR_GL_FUNCTIONS(VELKOR_GL_DECLARE)
#undef VELKOR_GL_DECLARE

    // Looks every entry point up for the context current on this thread.
    // False when one is missing; the table must not be used then.
    bool Load();
};

// An OpenGL 2.1 compatibility context over the window, made current. Null
// when the driver gives none or it cannot be made current.
SDL_GLContext CreateCurrentGlContext(SDL_Window* window);

} // namespace platform::gfx
