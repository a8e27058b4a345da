#pragma once
// The system pointer's display counter, kept in a band whenever the pointer
// is shown or hidden: 0..10 while shown, -10..-1 while hidden, whatever other
// code did to it.
#include <string>

namespace VelkorEngine {

// Applies the visibility and returns the resulting counter.
int ApplySystemCursorVisible(bool visible);
int GetSystemCursorCounter();

// Clipboard text (the console's paste), empty when there is none.
std::wstring GetClipboardTextW();
bool SetClipboardTextW(const std::wstring& text);

} // namespace VelkorEngine
