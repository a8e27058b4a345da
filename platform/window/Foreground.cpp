/*
 * Decides who holds the input focus by asking the X server when the window runs on X11, and by
 * SDL's keyboard focus otherwise. Only the X11 path can answer Nothing; SDL's null focus becomes
 * Unknown.
 */
#include "platform/window/Foreground.h"

#include "platform/window/NativeWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::window {

Foreground QueryForeground(const NativeWindow& window)
{
    SDL_Window* own = static_cast<SDL_Window*>(window.NativeHandle());
    if (own == nullptr)
        return Foreground::Unknown;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version to know the layout of the struct it fills, so it must be set before
    // the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(own, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr) {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(info.info.x11.display, &focus, &revert);
        // None and PointerRoot: no window holds the focus.
        if (focus == None || focus == PointerRoot)
            return Foreground::Nothing;
        return focus == info.info.x11.window ? Foreground::ThisWindow : Foreground::OtherWindow;
    }
#endif
    SDL_Window* keyboard = SDL_GetKeyboardFocus();
    if (keyboard == own)
        return Foreground::ThisWindow;
    return keyboard != nullptr ? Foreground::OtherWindow : Foreground::Unknown;
}

} // namespace platform::window
