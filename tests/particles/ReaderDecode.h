#pragma once
// Pictures as the particle library's bitmap reader decodes them, for the
// tests that hold its output against what is expected of it.
#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"

#include <cstdint>
#include <string>
#include <vector>

namespace readertest {

struct Decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The bytes through the reader (whatever format they hold), alpha 255 by
// default.
inline Decoded Decode(const std::string& bytes)
{
    CBitmapIO::CMemoryInput input(bytes.data(), bytes.size());
    CBitmapIO::DecodedImage image;
    Decoded result;
    result.ok = CBitmapIO::DecodeBitmap(input, 255, false, 0, image);
    if (result.ok) {
        result.width = image.width;
        result.height = image.height;
        result.rgba.assign(image.pixels.get(), image.pixels.get() + std::size_t(image.width) * image.height * 4);
    }
    return result;
}

// Whether the JPEG 2000 pre-reader lets the file through, and its measure.
inline bool Measure(const std::string& bytes, CBitmapIO::Jpeg2000Work& work)
{
    return CBitmapIO::MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work);
}

inline bool Measured(const std::string& bytes)
{
    CBitmapIO::Jpeg2000Work work;
    return Measure(bytes, work);
}

} // namespace readertest
