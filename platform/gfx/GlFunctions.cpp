/*
 * Makes an OpenGL 2.1 compatibility context current through SDL, then fills the entry point table
 * by name; the context has to come first.
 */
#include "platform/gfx/GlFunctions.h"

namespace platform::gfx {

bool GlFunctions::Load()
{
    bool ok = true;
#define VELKOR_GL_LOAD(name) \
    name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name)); \
    ok = ok && name != nullptr;
    VELKOR_GL_FUNCTIONS(VELKOR_GL_LOAD)
#undef VELKOR_GL_LOAD
    return ok;
}

SDL_GLContext CreateCurrentGlContext(SDL_Window* window)
{
    // SDL applies these attributes when a context is created, so they are set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context && SDL_GL_MakeCurrent(window, context) != 0) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}

} // namespace platform::gfx
