#pragma once
// The system pointer: a display counter that shows it at 0 or more and hides
// it below 0, and pointer images from 32-bit RGBA pixels.
#include <cstdint>

namespace platform::window {

// Adds one (show) or takes one (hide) from the display counter and returns
// the new count. The pointer is shown exactly while the count is 0 or more.
int ShowCursor(bool show);
int CursorDisplayCount();

// An opaque pointer image; null stands for "no image" (nothing is shown).
using CursorHandle = void*;

CursorHandle CreateCursor(const uint8_t* rgba, int width, int height, int hotX, int hotY);
CursorHandle ArrowCursor();
// Makes the image current; null shows no pointer at all until an image is
// set again. Images live until the video system ends.
void SetCursor(CursorHandle cursor);
void DestroyCursor(CursorHandle cursor);

} // namespace platform::window
