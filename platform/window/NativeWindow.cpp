/*
 * Wraps one SDL window from its hidden creation to its destruction, with free helpers for the
 * desktop, window lookup, clipboard and screen saver. The constructor starts SDL's video part,
 * creates the window and registers for events; the destructor undoes this in reverse. The Apply
 * methods switch the display mode and then show the window. The focus and minimised flags follow
 * the events handed to OnEvent, so they are only as fresh as the last pump.
 */
#include "platform/window/NativeWindow.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

namespace platform::window {

bool HeadlessWithoutAsking()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return false;
    const bool headless = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // The variable may hold a list, hence the substring search, which ignores case: with the
    // offscreen driver running, "x11,offscreen" counts as asked for, while an unset variable does
    // not.
    return headless && (asked == nullptr || SDL_strcasestr(asked, driver) == nullptr);
}

NativeWindow::NativeWindow(const std::string& title, int width, int height)
{
    // The press that gives the window the focus (the window manager passes
    // it on) is delivered as the player's press: without this the video
    // library drops a press that comes within moments of the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("video start-up failed: ") + SDL_GetError());
    // Without a display the video library falls back to drawing offscreen,
    // and the program would run unseen: only a run that asked for that gets it.
    if (HeadlessWithoutAsking()) {
        // A constructor that throws gets no destructor call, so each failure after the start-up
        // has to release the video part itself.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(std::string(NoDisplayMessage));
    }
    // Created hidden so that nothing shows before a mode is applied. Sizes of zero or less are
    // raised to 1.
    window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width > 0 ? width : 1, height > 0 ? height : 1,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN));
    if (window_ == nullptr) {
        // Copied before the shutdown, which may change SDL's error text.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("window creation failed: " + reason);
    }
    id_ = SDL_GetWindowID(window_.get());
    // Typed characters arrive as text events, separate from key-downs.
    SDL_StartTextInput();
    AddEventListener(this);
}

NativeWindow::~NativeWindow()
{
    // Events must stop before the window goes, and the window must go while the video part still
    // runs. Left to member destruction, window_ would be released after SDL_QuitSubSystem.
    RemoveEventListener(this);
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void NativeWindow::WindowCloser::operator()(SDL_Window* window) const
{
    SDL_DestroyWindow(window);
}

void NativeWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(window_.get(), title.c_str());
}

void NativeWindow::ApplyWindowed(int x, int y, int width, int height)
{
    // Full screen is left first so that the size and position below act on an ordinary window.
    SDL_SetWindowFullscreen(window_.get(), 0);
    SDL_SetWindowAlwaysOnTop(window_.get(), SDL_FALSE);
    SDL_SetWindowBordered(window_.get(), SDL_TRUE);
    SDL_SetWindowResizable(window_.get(), SDL_FALSE);
    SDL_SetWindowSize(window_.get(), width, height);
    SDL_SetWindowPosition(window_.get(), x, y);
    fullScreen_ = false;
    SDL_ShowWindow(window_.get());
}

void NativeWindow::ApplyFullScreen()
{
    // The desktop variant keeps the current display mode and stretches the window over it, so no
    // mode switch happens.
    SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_SetWindowAlwaysOnTop(window_.get(), SDL_TRUE);
    fullScreen_ = true;
    SDL_ShowWindow(window_.get());
}

void NativeWindow::ApplyBorderless(int width, int height)
{
    SDL_SetWindowFullscreen(window_.get(), 0);
    SDL_SetWindowBordered(window_.get(), SDL_FALSE);
    SDL_SetWindowSize(window_.get(), width, height);
    SDL_SetWindowPosition(window_.get(), 0, 0);
    fullScreen_ = false;
    SDL_ShowWindow(window_.get());
}

void NativeWindow::Show()
{
    SDL_ShowWindow(window_.get());
}

void NativeWindow::Hide()
{
    SDL_HideWindow(window_.get());
}

void NativeWindow::Minimise()
{
    // Set at once rather than when the event arrives, so a caller sees the new state before the
    // next pump.
    minimised_ = true;
    SDL_MinimizeWindow(window_.get());
}

void NativeWindow::Restore()
{
    minimised_ = false;
    SDL_RestoreWindow(window_.get());
}

void NativeWindow::Raise()
{
    SDL_RaiseWindow(window_.get());
}

void NativeWindow::SetClientSize(int width, int height)
{
    SDL_SetWindowSize(window_.get(), width, height);
}

Rect NativeWindow::ClientRect() const
{
    Rect rect;
    // SDL reports the position of the client area, without the frame; FrameBorders supplies what
    // OuterRect needs to add.
    SDL_GetWindowPosition(window_.get(), &rect.x, &rect.y);
    SDL_GetWindowSize(window_.get(), &rect.width, &rect.height);
    return rect;
}

Borders NativeWindow::FrameBorders() const
{
    Borders borders;
    if (fullScreen_)
        return borders;
    // SDL's order is top, left, bottom, right, unlike the order of the fields in Borders. On
    // failure a fresh all-zero value is returned instead of whatever was written.
    if (SDL_GetWindowBordersSize(window_.get(), &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
        return Borders{};
    return borders;
}

bool NativeWindow::SetIcon(const uint8_t* rgba, int width, int height)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || width > 1024 || height > 1024)
        return false;
    // The surface borrows the caller's pixels, so they must stay alive until it is freed below;
    // SDL keeps its own copy for the icon. Rows are tightly packed, four bytes a pixel in R, G, B,
    // A order.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return false;
    SDL_SetWindowIcon(window_.get(), surface);
    SDL_FreeSurface(surface);
    return true;
}

bool NativeWindow::PointerPosition(int& x, int& y) const
{
    return LastPointerPosition(id_, x, y);
}

void NativeWindow::WarpPointer(int x, int y)
{
    SDL_WarpMouseInWindow(window_.get(), x, y);
    // Recorded now, because the warp's own motion event is seen only at a later pump and
    // PointerPosition answers from this record.
    SetLastPointerPosition(id_, x, y);
}

void NativeWindow::OnEvent(const Event& event)
{
    // Listeners receive the events of all windows, and also those with window 0.
    if (event.windowId != id_)
        return;
    switch (event.type) {
    case EventType::FocusGained: focused_ = true; break;
    case EventType::FocusLost: focused_ = false; break;
    case EventType::Minimised: minimised_ = true; break;
    case EventType::Restored:
    case EventType::Maximised: minimised_ = false; break;
    default: break;
    }
}

bool KeepVideoLoaded()
{
    // Runs once and keeps its result, even a failure. The video reference is not given back here,
    // so destroying a NativeWindow afterwards does not shut the video part down.
    static const bool loaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    return loaded;
}

namespace {
Rect desktopOverride;
} // namespace

void SetDesktopSize(int width, int height)
{
    // Unless both sizes are positive the override is cleared, so the readers need to test only the
    // width.
    desktopOverride = width > 0 && height > 0 ? Rect{0, 0, width, height} : Rect{};
}

Rect DesktopBounds()
{
    if (desktopOverride.width > 0)
        return desktopOverride;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return Rect{};
    return Rect{0, 0, mode.w, mode.h};
}

Rect WorkArea()
{
    if (desktopOverride.width > 0)
        return desktopOverride;
    // The usable bounds leave out space the desktop reserves, such as a task bar, so x and y may
    // be non-zero. If they can't be had, the full desktop serves.
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0)
        return DesktopBounds();
    return Rect{area.x, area.y, area.w, area.h};
}

bool WindowExists(uint32_t id)
{
    return id != 0 && SDL_GetWindowFromID(id) != nullptr;
}

bool WindowClientSize(uint32_t id, int& width, int& height)
{
    SDL_Window* window = id != 0 ? SDL_GetWindowFromID(id) : nullptr;
    // On false, width and height keep the caller's values.
    if (window == nullptr)
        return false;
    SDL_GetWindowSize(window, &width, &height);
    return true;
}

std::string GetClipboardText()
{
    if (SDL_HasClipboardText() != SDL_TRUE)
        return std::string();
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return std::string();
    std::string result(text);
    // SDL allocated the text, so SDL must free it, after the copy is made.
    SDL_free(text);
    return result;
}

bool SetClipboardText(const std::string& text)
{
    // Passed as a C string, so text after an embedded zero character is not copied.
    return SDL_SetClipboardText(text.c_str()) == 0;
}

void AllowScreenSaver(bool allow)
{
    if (allow)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

} // namespace platform::window
