#pragma once
// The application window as the rest of the system sees it: its mode and
// state, and the key-down and typed-character channels of the current frame.
#include "engine/core/GlobalPointerHolder.h"

#include <cstdint>
#include <string>
#include <utility>

namespace VelkorEngine {

// What the window asks of the input service (which is built above it): drop
// every held key when the focus goes, and show the system pointer.
class WindowInputLink {
public:
    virtual void ResetKeys() = 0;
    virtual void ShowSystemCursor() = 0;

protected:
    ~WindowInputLink() = default;
};

class Window : public GlobalPointerHolder<Window> {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Applies a pending Alt+Enter toggle: v_fullscreen is inverted, the
    // configuration saved and v_window_change_mode fired.
    virtual void Update();
    virtual void SetWallpaper(const std::wstring& path);
    virtual void SetTitle(const std::wstring& text);
    virtual void SetCursor(uint32_t cursorResource) = 0;
    virtual void Minimize();
    virtual void Restore();
    virtual void ChangeMode(int32_t newWidth, int32_t newHeight, bool newFullScreen, bool activate = true);
    virtual std::pair<int32_t, int32_t> GetDesktopSize() const;
    virtual bool HasFocus() const;

    float GetAspect() const;
    float GetDesktopAspect() const;
    bool IsDesktopWider() const;
    bool IsDesktopNarrower() const;

    // Key channels of the frame, cleared by the input service at frame end.
    // A key-down reports its virtual-key code in lastKey; a typed character
    // reports its UTF-16 unit in lastChar (all units typed this frame are in
    // typedText). The two never share a number, so a typed '&' or '(' is
    // never taken for an arrow key.
    void ClearKeyEvents();

    std::wstring title;
    uint32_t modeWidth = 0;
    uint32_t modeHeight = 0;
    bool centred = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool fullScreen = false;
    bool togglePending = false;
    bool minimised = false;
    bool suspended = false;
    bool closing = false;

    bool keyEvent = false;
    uint16_t lastKey = 0;
    bool charEvent = false;
    uint16_t lastChar = 0;
    std::wstring typedText;

    // Set by the input service while it exists.
    WindowInputLink* inputLink = nullptr;
};

} // namespace VelkorEngine
