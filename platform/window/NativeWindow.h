#pragma once
// The one application window over the system's windowing. Every window is
// made for OpenGL drawing; the graphics layer takes it through NativeHandle().
// Strings are UTF-8.
#include "platform/window/Events.h"
#include "platform/window/Layout.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::window {

// The text of the error a window throws when no display is available (the
// video library found none and fell back to drawing offscreen) and
// SDL_VIDEODRIVER did not ask for running without one.
inline constexpr const char* NoDisplayMessage =
    "no display: the game needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY is not set, or no display "
    "answers). Run it from a desktop session, or under a virtual display (see scripts/screenshot.sh); "
    "to run without a display on purpose, set SDL_VIDEODRIVER=offscreen.";
// True when the video library runs without a display although
// SDL_VIDEODRIVER did not ask for that.
bool HeadlessWithoutAsking();

class NativeWindow final : private EventListener {
public:
    // Creates a hidden, windowed window with the client size given. Throws
    // std::runtime_error with the system's text when no window can be made.
    NativeWindow(const std::string& title, int width, int height);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // The system window (an SDL_Window*) as an opaque pointer.
    void* NativeHandle() const { return window_.get(); }
    uint32_t Id() const { return id_; }

    void SetTitle(const std::string& title);
    // Windowed: captioned, with a minimise box, not resizable, client area at
    // (x, y) with the given size, not kept on top. Shows the window.
    void ApplyWindowed(int x, int y, int width, int height);
    // Full screen: a borderless window covering the desktop, kept on top.
    void ApplyFullScreen();
    void Show();
    void Hide();
    void Minimise();
    void Restore();
    // Brings the window to the front and gives it the keyboard focus.
    void Raise();
    void SetClientSize(int width, int height);
    // Embeds-style window without frame at (0, 0) (used for a hosted window).
    void ApplyBorderless(int width, int height);

    // State as the events reported it. A new window counts as focused, since
    // it takes the focus when it is created.
    bool HasFocus() const { return focused_; }
    bool IsMinimised() const { return minimised_; }
    bool IsFullScreen() const { return fullScreen_; }
    Rect ClientRect() const;
    Borders FrameBorders() const;

    // The window icon from 32-bit RGBA pixels (rows top-down).
    bool SetIcon(const uint8_t* rgba, int width, int height);

    // Pointer position in client pixels; false when unknown.
    bool PointerPosition(int& x, int& y) const;
    // Moves the pointer to a client position.
    void WarpPointer(int x, int y);

private:
    void OnEvent(const Event& event) override;

    // Destroys the system window it is given.
    struct WindowCloser {
        void operator()(SDL_Window* window) const;
    };
    std::unique_ptr<SDL_Window, WindowCloser> window_;
    uint32_t id_ = 0;
    bool focused_ = true;
    bool minimised_ = false;
    bool fullScreen_ = false;
};

// Takes one reference on the video system and its OpenGL library for the
// rest of the process, so
// the drivers it loads stay loaded while windows come and go (a run that
// makes many windows, such as a test run, does not reload them each time).
bool KeepVideoLoaded();

// The primary display's desktop size and its usable area (without panels).
Rect DesktopBounds();
Rect WorkArea();
// From now on DesktopBounds and WorkArea both report a desktop of this size
// at (0, 0), for a display whose own size cannot be chosen (the offscreen
// one is always 1024 x 768); 0 x 0 returns to the display's own.
void SetDesktopSize(int width, int height);
// True when a window of this process has the given id (hosted windows), and
// that window's client size.
bool WindowExists(uint32_t id);
bool WindowClientSize(uint32_t id, int& width, int& height);

// Clipboard text, UTF-8. Empty when the clipboard holds no text.
std::string GetClipboardText();
bool SetClipboardText(const std::string& text);

// Screen saver allowed or held off.
void AllowScreenSaver(bool allow);

} // namespace platform::window
