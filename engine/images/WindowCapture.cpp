/*
 * Turns the window's picture, supplied by a replaceable callback, into an Image. The callback
 * lives in one function-local static that the setter writes and CaptureWindowBitmap calls.
 * Image::CaptureWindow runs the two halves in order: a checked read of the bitmap, then a copy
 * that crops or pads it to the client size.
 */
#include "engine/images/WindowCapture.h"

#include "engine/core/MessageManager.h"
#include "engine/images/Image.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace VelkorEngine {

namespace {

WindowCaptureSource& Source()
{
    static WindowCaptureSource source;
    return source;
}

constexpr const wchar_t* kCaptureError = L"Failed to print image from screen";

} // namespace

void SetWindowCaptureSource(WindowCaptureSource source)
{
    Source() = std::move(source);
}

bool CaptureWindowBitmap(WindowBitmap& bitmap, uint32_t& clientWidth, uint32_t& clientHeight)
{
    bitmap = WindowBitmap{};
    clientWidth = clientHeight = 0;
    if (!Source() || !Source()(bitmap, clientWidth, clientHeight)) {
        LogErrorW(kCaptureError);
        return false;
    }
    // BitmapToImage trusts width and height for its offsets, so a buffer of any other length is
    // refused here before a row copy could run past its end.
    if (bitmap.bgrx.size() != std::size_t(bitmap.width) * bitmap.height * 4) {
        LogErrorW(kCaptureError);
        bitmap = WindowBitmap{};
        return false;
    }
    if (bitmap.width != clientWidth || bitmap.height != clientHeight)
        LogErrorW(kCaptureError);
    return true;
}

void BitmapToImage(const WindowBitmap& bitmap, uint32_t clientWidth, uint32_t clientHeight, Image& image)
{
    image.Create(clientWidth, clientHeight, 32, true);
    if (!image.pixels)
        return;
    std::memset(image.pixels.get(), 0, image.byteSize);
    // Both are stored bottom row first; the common part is copied row by row.
    const uint32_t rows = std::min(bitmap.height, clientHeight);
    // A bitmap 800 wide for a client 640 wide copies 2560 bytes a row, while the source still
    // advances by 3200.
    const std::size_t rowBytes = std::size_t(std::min(bitmap.width, clientWidth)) * 4;
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(image.pixels.get() + std::size_t(y) * clientWidth * 4,
                    bitmap.bgrx.data() + std::size_t(y) * bitmap.width * 4, rowBytes);
    image.SwapRedBlue();
}

bool Image::CaptureWindow(Image& image)
{
    WindowBitmap bitmap;
    uint32_t clientWidth = 0, clientHeight = 0;
    if (!CaptureWindowBitmap(bitmap, clientWidth, clientHeight))
        return false;
    BitmapToImage(bitmap, clientWidth, clientHeight, image);
    return true;
}

} // namespace VelkorEngine
