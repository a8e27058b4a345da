/*
 * Drives a native window from the engine's window state and turns system events into changes of
 * that state. Update pumps the events; OnEvent drops those meant for other windows, and
 * HandleEvent carries out the actions that MapWindowEvent picks. Full screen has two sides: the
 * configuration holds the wanted setting, while fullScreen holds the mode last applied by
 * ChangeMode. Event handling changes only the setting and fires the mode command. A hosted window
 * takes its host's size, ignores ChangeMode and asks for exit when the host is gone.
 */
#include "engine/window/Window_WinOS.h"

#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/window/SystemCursor.h"
#include "engine/window/WindowEvents.h"
#include "platform/window/Cursor.h"
#include "platform/window/Layout.h"
#include "platform/window/NativeWindow.h"

#include <stdexcept>

namespace VelkorEngine {
namespace {

// The wanted mode, which can differ from the fullScreen member until ChangeMode runs; false
// without a configuration.
bool FullScreenSetting()
{
    return Config::instance != nullptr && Config::instance->fullScreen;
}

void ExecuteExit()
{
    if (Config::instance != nullptr)
        Config::instance->ExecuteLine("exit");
}

} // namespace

Window_WinOS::Window_WinOS(const std::wstring& windowTitle, bool isCentred, uint32_t clientWidth,
                           uint32_t clientHeight, bool isFullScreen, int32_t posX, int32_t posY,
                           uint32_t parent, uint32_t iconResource, uint32_t restore)
{
    title = windowTitle;
    modeWidth = clientWidth;
    modeHeight = clientHeight;
    centred = isCentred;
    x = posX;
    y = posY;
    width = static_cast<int32_t>(clientWidth);
    height = static_cast<int32_t>(clientHeight);
    fullScreen = isFullScreen;
    parentWindow = parent;
    restoreMessage = restore;
    LogMessageW(L" Window creation:", MessageNormal);

    // The video system takes the place of a window class here: it is started
    // when the window is made, and failing to start it is the same failure.
    LogMessageW(L"...Registering the window class...", MessageNormal);
    // A hosted window is never full screen: the flag is dropped here, and ChangeMode returns
    // before it could set it again.
    if (IsChild())
        fullScreen = false;

    platform::window::Rect desktop = platform::window::DesktopBounds();
    desktopWidth = desktop.width;
    desktopHeight = desktop.height;
    if (IsChild()) {
        int hostWidth = 0;
        int hostHeight = 0;
        // If the host's size cannot be read, the requested client size stays.
        if (platform::window::WindowClientSize(parentWindow, hostWidth, hostHeight)) {
            width = hostWidth;
            height = hostHeight;
        }
    }

    try {
        native = std::make_unique<platform::window::NativeWindow>(WideToUtf8(title), width, height);
    } catch (const std::runtime_error& error) {
        std::string reason = error.what();
        if (reason == platform::window::NoDisplayMessage)
            RaiseFatal(L"There is no display to show the game on: " + Utf8ToWide(reason.substr(12)));
        // A search limited to position 0 is a prefix test: only a reason that begins with "video"
        // matches.
        if (reason.rfind("video", 0) == 0)
            RaiseFatal(L"Failed to register the window class");
        RaiseFatal(L"Failed to create window");
    }
    // Read again because the video system starts with the window; GetDesktopSize returns these
    // later values.
    platform::window::Rect desktopNow = platform::window::DesktopBounds();
    desktopWidth = desktopNow.width;
    desktopHeight = desktopNow.height;

    int32_t left = 0;
    int32_t top = 0;
    ClientPosition(left, top);
    StoreOuterRect(left, top);

    if (iconResource != 0 && resourceLoader) {
        WindowResourceImage image;
        // The picture is used only if it holds four bytes for each pixel: 32x32 needs 4096.
        // Widening before the multiplication keeps large sizes from overflowing.
        if (resourceLoader(WindowResourceKind::Icon, iconResource, image) &&
            image.rgba.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u)
            native->SetIcon(image.rgba.data(), image.width, image.height);
    }
    cursor = platform::window::ArrowCursor();

    LogMessageW(L"...Creating a device context...", MessageNormal);
    // A hosted window is shown at once; a top-level window becomes visible
    // when the mode is first applied through ChangeMode.
    if (IsChild()) {
        native->ApplyBorderless(width, height);
        ancestors.push_back(parentWindow);
    }
    // Registered last, so that events find the window fully set up; the destructor unregisters
    // first for the same reason.
    platform::window::AddEventListener(this);
}

Window_WinOS::~Window_WinOS()
{
    platform::window::RemoveEventListener(this);
    LogMessageW(L"\nWindow destroying:", MessageNormal);
    LogMessageW(L"...Releasing device context...", MessageNormal);
    LogMessageW(L"...Releasing window...", MessageNormal);
    // Pointer images end with the video system; they are not freed one by one.
    cursors.clear();
    native.reset();
    LogMessageW(L"...Unregistering class...", MessageNormal);
    ancestors.clear();
}

void* Window_WinOS::NativeHandle() const
{
    return native ? native->NativeHandle() : nullptr;
}

// Gives the top left corner of the client area. Centring uses width and height, so they must
// already hold the new size when this is called.
void Window_WinOS::ClientPosition(int32_t& left, int32_t& top) const
{
    if (IsChild() || fullScreen) {
        left = 0;
        top = 0;
    } else if (centred) {
        int cx = 0;
        int cy = 0;
        platform::window::CentreOnWorkArea(platform::window::WorkArea(), width, height, cx, cy);
        left = cx;
        top = cy;
    } else {
        left = x;
        top = y;
    }
}

void Window_WinOS::StoreOuterRect(int32_t left, int32_t top)
{
    // Only a framed top-level window adds its frame; for full screen and hosted windows the
    // borders keep their default.
    platform::window::Borders borders;
    if (native && !fullScreen && !IsChild())
        borders = native->FrameBorders();
    platform::window::Rect outer = platform::window::OuterRect(platform::window::Rect{left, top, width, height}, borders);
    outerLeft = outer.x;
    outerTop = outer.y;
    outerWidth = outer.width;
    outerHeight = outer.height;
}

void Window_WinOS::ChangeMode(int32_t newWidth, int32_t newHeight, bool newFullScreen, bool activate)
{
    if (IsChild() || !native)
        return;
    // Stores the new size and mode first, because ClientPosition and the branch below read them.
    Window::ChangeMode(newWidth, newHeight, newFullScreen, activate);
    int32_t left = 0;
    int32_t top = 0;
    ClientPosition(left, top);
    if (fullScreen)
        native->ApplyFullScreen();
    else
        native->ApplyWindowed(left, top, width, height);
    // Done after the mode is applied, so the borders are measured on the window in its new style.
    StoreOuterRect(left, top);
    // The screen saver stays off while the game covers the screen.
    platform::window::AllowScreenSaver(!fullScreen);
    if (activate)
        native->Raise();
    // Sends the stored title to the native window again. The text is the member itself, and
    // assigning a string to itself leaves it unchanged.
    SetTitle(title);
    minimised = false;
}

void Window_WinOS::Update()
{
    platform::window::PumpEvents();

    // Read after the pump, so a setting changed by an event just handled counts in this frame.
    bool fullScreenSetting = FullScreenSetting();
    // A full-screen game minimises itself when another window takes the
    // foreground; a focus that went to no window at all leaves it in place.
    // When the system cannot tell, the lost focus counts as taken.
    if (fullScreenSetting && !minimised && native && !native->HasFocus() &&
        (!foregroundQuery || foregroundQuery(*native) != platform::window::Foreground::Nothing))
        Minimize();
    // Runs on each frame without focus. The counter does not grow without end, because
    // ApplySystemCursorVisible brings 11 back to 10.
    if (!fullScreenSetting && !HasFocus()) {
        if (inputLink != nullptr)
            inputLink->ShowSystemCursor();
        else
            ApplySystemCursorVisible(true);
    }

    // Only a top-level window handles a pending full-screen toggle; a hosted one checks that its
    // host still exists.
    if (!IsChild()) {
        Window::Update();
    } else if (!platform::window::WindowExists(parentWindow)) {
        ExecuteExit();
    }
}

void Window_WinOS::SetWallpaper(const std::wstring& path)
{
    LogMessageW(L"(Window::SetWallpaper): The desktop wallpaper is not changed on this system ('" + path + L"')", MessageNormal);
}

void Window_WinOS::SetTitle(const std::wstring& text)
{
    Window::SetTitle(text);
    if (native)
        native->SetTitle(WideToUtf8(text));
}

// Images are made once for each resource number and kept in cursors. The arrow used for a missing
// picture is kept too, so a failed load is not tried again.
void Window_WinOS::SetCursor(uint32_t cursorResource)
{
    auto it = cursors.find(cursorResource);
    if (it == cursors.end()) {
        void* handle = nullptr;
        WindowResourceImage image;
        if (resourceLoader && resourceLoader(WindowResourceKind::Cursor, cursorResource, image) &&
            image.rgba.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u)
            handle = platform::window::CreateCursor(image.rgba.data(), image.width, image.height, image.hotX,
                                                    image.hotY);
        // A resource without a picture shows the system arrow: a null image
        // would hide the pointer whatever its display counter says.
        if (handle == nullptr)
            handle = platform::window::ArrowCursor();
        it = cursors.emplace(cursorResource, handle).first;
    }
    cursor = it->second;
    platform::window::SetCursor(cursor);
}

// Sets the flag without waiting for the system's own Minimised event.
void Window_WinOS::Minimize()
{
    Window::Minimize();
    if (native)
        native->Minimise();
}

// Leaves the minimised flag alone; a Restored event or ChangeMode clears it.
void Window_WinOS::Restore()
{
    if (native) {
        native->Restore();
        native->Raise();
    }
}

std::pair<int32_t, int32_t> Window_WinOS::GetDesktopSize() const
{
    return {desktopWidth, desktopHeight};
}

bool Window_WinOS::HasFocus() const
{
    return native && native->HasFocus();
}

// Turns the setting on but never off, and does nothing if it is already on. The window itself
// changes only when the fired command leads to ChangeMode.
void Window_WinOS::SwitchToFullScreen()
{
    if (Config::instance == nullptr || Config::instance->fullScreen)
        return;
    Config::instance->fullScreen = true;
    Config::instance->Save();
    Config::instance->SetCommandState("v_window_change_mode", 0);
}

void Window_WinOS::OnEvent(const platform::window::Event& event)
{
    // An event with window number 0 belongs to no particular window and is let through.
    if (event.windowId != 0 && native && event.windowId != native->Id())
        return;
    HandleEvent(event);
}

void Window_WinOS::HandleEvent(const platform::window::Event& event)
{
    WindowSituation situation;
    situation.child = IsChild();
    situation.fullScreenSetting = FullScreenSetting();
    situation.closing = closing;
    situation.clientWidth = width;
    situation.clientHeight = height;
    // The result is a set of bits, so one event can cause several actions. Maximising a windowed
    // top-level window clears minimised, undoes the maximise and switches to full screen, in the
    // order of the tests below.
    uint32_t actions = MapWindowEvent(event, situation);

    if (actions & ActionBringToFront) {
        Restore();
        if (native)
            native->Raise();
    }
    if (actions & ActionSetMinimised)
        minimised = true;
    if (actions & ActionClearMinimised)
        minimised = false;
    if ((actions & ActionUndoMaximise) && native)
        native->Restore();
    if (actions & ActionSwitchToFullScreen)
        SwitchToFullScreen();
    if ((actions & ActionResetInput) && inputLink != nullptr)
        inputLink->ResetKeys();
    if (actions & ActionExit)
        ExecuteExit();
    // Puts back the stored size. A Resized event that reports this same size maps to no action, so
    // the correction does not repeat itself.
    if ((actions & ActionSnapBack) && native)
        native->SetClientSize(width, height);
    if (actions & ActionKeyDown) {
        // With several keys down in one frame, lastKey keeps only the last.
        keyEvent = true;
        lastKey = event.virtualKey;
    }
    if (actions & ActionCharacter) {
        charEvent = true;
        // MapWindowEvent never asks for this action with empty text, so back() is valid. For the
        // text "ab" lastChar becomes 'b', while typedText gains both characters.
        lastChar = static_cast<uint16_t>(event.text.back());
        typedText += event.text;
    }
    if (actions & ActionSuspend)
        suspended = true;
    if (actions & ActionResume)
        suspended = false;
}

} // namespace VelkorEngine
