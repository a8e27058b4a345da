// Images from outside: the first byte picks a decoder (or detection), the
// rest is the image. Every image is weighed first: one the estimate refuses
// is never decoded by detection, and one decoded was weighed at its pixels
// at least (and, but for JPEG 2000, measured apart, at its rows), and held
// at its picture's bytes at least. Weighed again with the allowance of a
// file of its size, an arithmetic-coded JPEG is counted, charged no less
// than the least its count can charge, and one read in several passes
// decoded by its count: to the pixels its decoder gives.
#include "particles/images/BitmapDecode.h"
#include "particles/images/PictureCost.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace CBitmapIO;
    if (size < 1)
        return 0;
    const PictureCost cost = EstimatePictureCost(data + 1, size - 1);
    CMemoryInput input(data + 1, size - 1);
    const bool rowsWeighed = DetectBitmapFormat(input) != FormatJpeg2000;
    DecodedImage image;
    switch (data[0] % 7) {
    case 0: DecodeBitmap(input, 255, false, 0, image); break;
    case 1: DecodeJpeg(input, 255, image); break;
    case 2: DecodeJpeg2000(input, 255, image); break;
    case 3: DecodeTga(input, 255, image); break;
    case 4: DecodeDds(input, 255, image); break;
    case 5: DecodePsd(input, 255, image); break;
    default: DecodePng(input, 255, image); break;
    }
    if (image.pixels && data[0] % 7 == 0 &&
        (!cost.decoded || cost.pixels < uint64_t(image.width) * image.height ||
         (rowsWeighed && cost.rows < image.height) || cost.heldMemory < uint64_t(image.width) * image.height * 4))
        __builtin_trap();
    if (cost.decoded && (cost.heldMemory > cost.memory || cost.leastCountedSeconds > cost.worstSeconds ||
                         cost.seconds != cost.worstSeconds))
        __builtin_trap();
    const PictureCost counted =
        EstimatePictureCost(data + 1, size - 1, PictureSecondsAllowed(size - 1), PictureMemoryAllowed(size - 1));
    if (counted.decisionsCounted && counted.seconds < counted.leastCountedSeconds)
        __builtin_trap();
    if (counted.picture && counted.picture->pixels) {
        const DecodedImage& picture = *counted.picture;
        CMemoryInput again(data + 1, size - 1);
        DecodedImage decoded;
        if (!DecodeJpeg(again, kCountedPictureAlpha, decoded) || decoded.width != picture.width ||
            decoded.height != picture.height ||
            std::memcmp(decoded.pixels.get(), picture.pixels.get(), std::size_t(picture.width) * picture.height * 4) != 0)
            __builtin_trap();
    }
    if (image.pixels) {
        // Touch the last pixel: the array holds what the size says.
        volatile uint8_t last = image.pixels[static_cast<std::size_t>(image.width) * image.height * 4 - 1];
        (void)last;
    }
    return 0;
}
