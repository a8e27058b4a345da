/*
 * Combines a display counter with a "no image" flag to decide whether SDL shows the pointer. Both
 * are kept before video starts, but reach SDL only when a later call applies them.
 */
#include "platform/window/Cursor.h"

#include <SDL.h>

namespace platform::window {
namespace {

int gDisplayCount = 0;
bool gNoImage = false;

void ApplyVisibility()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(gDisplayCount >= 0 && !gNoImage ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace

int ShowCursor(bool show)
{
    gDisplayCount += show ? 1 : -1;
    ApplyVisibility();
    return gDisplayCount;
}

int CursorDisplayCount()
{
    return gDisplayCount;
}

CursorHandle CreateCursor(const uint8_t* rgba, int width, int height, int hotX, int hotY)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || width > 256 || height > 256 || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    // The surface borrows the caller's pixels, in R, G, B, A byte order with no padding between
    // rows.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return nullptr;
    // The hot spot must lie inside the image: at width 32, a hotX of 40 becomes 31.
    hotX = hotX < 0 ? 0 : (hotX >= width ? width - 1 : hotX);
    hotY = hotY < 0 ? 0 : (hotY >= height ? height - 1 : hotY);
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    // The cursor has its own copy by now.
    SDL_FreeSurface(surface);
    return cursor;
}

CursorHandle ArrowCursor()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    return SDL_GetDefaultCursor();
}

void SetCursor(CursorHandle cursor)
{
    gNoImage = cursor == nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (cursor != nullptr)
        SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
    ApplyVisibility();
}

void DestroyCursor(CursorHandle cursor)
{
    // SDL owns the default cursor, so it is not freed here.
    if (cursor != nullptr && cursor != SDL_GetDefaultCursor())
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

} // namespace platform::window
