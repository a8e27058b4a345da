#pragma once
// The application window over the platform's windowing: windowed (caption,
// minimise box, fixed size) or full screen (a borderless desktop-sized
// window), turning the user's actions (Alt+Enter, maximise, minimise, close)
// into configuration changes and commands.
#include "engine/window/Window.h"
#include "platform/window/Events.h"
#include "platform/window/Foreground.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::window {
class NativeWindow;
}

namespace VelkorEngine {

// A picture the program ships for the window's icon or a pointer: 32-bit
// RGBA pixels, rows top-down, with the pointer's hot spot.
struct WindowResourceImage {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
};

enum class WindowResourceKind {
    Icon,
    Cursor
};

class Window_WinOS : public Window, private platform::window::EventListener {
public:
    // Decodes the icon or pointer picture of a resource number; set by the
    // game before the window is made. False (or no loader) means none.
    using ResourceLoader = std::function<bool(WindowResourceKind kind, uint32_t number, WindowResourceImage& out)>;
    static inline ResourceLoader resourceLoader;

    Window_WinOS(const std::wstring& title, bool centred, uint32_t width, uint32_t height, bool fullScreen,
                 int32_t x, int32_t y, uint32_t parentWindow, uint32_t iconResource, uint32_t restoreMessage);
    ~Window_WinOS() override;

    void Update() override;
    void SetWallpaper(const std::wstring& path) override;
    void SetTitle(const std::wstring& text) override;
    void SetCursor(uint32_t cursorResource) override;
    void Minimize() override;
    void Restore() override;
    void ChangeMode(int32_t newWidth, int32_t newHeight, bool newFullScreen, bool activate = true) override;
    std::pair<int32_t, int32_t> GetDesktopSize() const override;
    bool HasFocus() const override;

    // The system window for the graphics layer (opaque).
    void* NativeHandle() const;
    platform::window::NativeWindow* GetNativeWindow() const { return native.get(); }
    // The window procedure: one event of the system.
    void HandleEvent(const platform::window::Event& event);

    // Who holds the desktop's focus once this window lost it; the system's
    // answer unless a test sets another.
    std::function<platform::window::Foreground(const platform::window::NativeWindow&)> foregroundQuery =
        platform::window::QueryForeground;

    uint32_t restoreMessage = 0;
    std::vector<uint32_t> ancestors;
    uint32_t parentWindow = 0;
    std::unique_ptr<platform::window::NativeWindow> native;
    void* cursor = nullptr;
    std::map<uint32_t, void*> cursors;
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    int32_t outerLeft = 0;
    int32_t outerTop = 0;
    int32_t outerWidth = 0;
    int32_t outerHeight = 0;

private:
    void OnEvent(const platform::window::Event& event) override;
    void ClientPosition(int32_t& left, int32_t& top) const;
    void StoreOuterRect(int32_t left, int32_t top);
    void SwitchToFullScreen();
    bool IsChild() const { return parentWindow != 0; }
};

} // namespace VelkorEngine
