#pragma once
// Capture of the game window's picture. The images library cannot reach the
// render system, so the render system registers the source of the window's
// pixels here; without a source a capture fails with the logged error.
#include <cstdint>
#include <functional>
#include <vector>

namespace VelkorEngine {

class Image;

// The window's picture as a 32-bit device-independent bitmap: bytes B, G, R,
// X per pixel, rows from the bottom of the window up, no row padding.
struct WindowBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgrx;
};

// Fills `bitmap` with the window's picture and the window's client size;
// false when nothing could be read.
using WindowCaptureSource =
    std::function<bool(WindowBitmap& bitmap, uint32_t& clientWidth, uint32_t& clientHeight)>;

// Installs (or, with an empty function, removes) the capture source.
void SetWindowCaptureSource(WindowCaptureSource source);

// A bitmap of the client area. Logs "Failed to print image from screen" when
// there is no source, the read fails or the bitmap's size differs from the
// client size; false only when there is no bitmap at all.
bool CaptureWindowBitmap(WindowBitmap& bitmap, uint32_t& clientWidth, uint32_t& clientHeight);

// The bitmap's pixels into `image` (client size, 32 bits), red and blue
// exchanged into the image's R, G, B, A order. Rows outside the bitmap stay
// zero.
void BitmapToImage(const WindowBitmap& bitmap, uint32_t clientWidth, uint32_t clientHeight, Image& image);

} // namespace VelkorEngine
