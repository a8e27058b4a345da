/*
 * Keeps the window's state with no native window behind it: the mode and title setters only record
 * values, and a platform class overrides them to act on a real window.
 */
#include "engine/window/Window.h"

#include "engine/config/Config.h"

namespace VelkorEngine {

Window::Window() = default;
Window::~Window() = default;

void Window::Update()
{
    if (!togglePending)
        return;
    // Cleared first, so without a configuration the request is dropped, not kept.
    togglePending = false;
    if (Config::instance == nullptr)
        return;
    Config& config = *Config::instance;
    config.fullScreen = !config.fullScreen;
    config.Save();
    config.SetCommandState("v_window_change_mode", 0);
}

void Window::SetWallpaper(const std::wstring&) {}

void Window::SetTitle(const std::wstring& text)
{
    title = text;
}

void Window::Minimize()
{
    minimised = true;
}

void Window::Restore() {}

void Window::ChangeMode(int32_t newWidth, int32_t newHeight, bool newFullScreen, bool)
{
    width = newWidth;
    height = newHeight;
    fullScreen = newFullScreen;
}

std::pair<int32_t, int32_t> Window::GetDesktopSize() const
{
    return {0, 0};
}

bool Window::HasFocus() const
{
    return true;
}

float Window::GetAspect() const
{
    return static_cast<float>(modeWidth) / static_cast<float>(modeHeight);
}

float Window::GetDesktopAspect() const
{
    auto [desktopWidth, desktopHeight] = GetDesktopSize();
    return static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight);
}

// The 0.01 margin hides small differences: a 1920x1080 desktop (1.778) is neither wider nor
// narrower than a 1366x768 mode (1.779).
bool Window::IsDesktopWider() const
{
    return GetDesktopAspect() > GetAspect() + 0.01f;
}

bool Window::IsDesktopNarrower() const
{
    return GetDesktopAspect() < GetAspect() - 0.01f;
}

// lastKey and lastChar keep their old values, so read them only while their flag is set.
void Window::ClearKeyEvents()
{
    keyEvent = false;
    charEvent = false;
    typedText.clear();
}

} // namespace VelkorEngine
