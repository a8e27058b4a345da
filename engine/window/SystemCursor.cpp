/*
 * Shows or hides the system pointer by stepping its display counter, and exchanges clipboard text
 * with the platform layer as UTF-8.
 */
#include "engine/window/SystemCursor.h"

#include "engine/core/Helpers.h"
#include "platform/window/Cursor.h"
#include "platform/window/NativeWindow.h"

namespace VelkorEngine {

// At least one step is made, since the count is known only from a call. Showing from -3 takes
// three steps to 0; showing from 14 goes to 15, then back down to 10.
int ApplySystemCursorVisible(bool visible)
{
    int count = 0;
    if (visible) {
        do
            count = platform::window::ShowCursor(true);
        while (count < 0);
        while (count > 10)
            count = platform::window::ShowCursor(false);
    } else {
        do
            count = platform::window::ShowCursor(false);
        while (count >= 0);
        while (count < -10)
            count = platform::window::ShowCursor(true);
    }
    return count;
}

int GetSystemCursorCounter()
{
    return platform::window::CursorDisplayCount();
}

std::wstring GetClipboardTextW()
{
    return Utf8ToWide(platform::window::GetClipboardText());
}

bool SetClipboardTextW(const std::wstring& text)
{
    return platform::window::SetClipboardText(WideToUtf8(text));
}

} // namespace VelkorEngine
