/*
 * Holds a block of pixels with its size, bit depth and channel code, and loads, fills, converts,
 * mirrors, scales and copies it. Create sets the description and, on request, the block; the
 * operations treat rows as tightly packed, so pixel (x, y) starts at byte (y * width + x) * bits /
 * 8. Load picks a format by file extension, and LoadWith opens the file and runs that format's
 * reader. An image can have a description without pixels, which is why the operations test the
 * pixel pointer before they use it.
 */
#include "engine/images/Image.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"

#include <algorithm>
#include <cstring>

namespace VelkorEngine {

void Image::Create(uint32_t w, uint32_t h, uint32_t b, bool allocate, uint32_t size, uint32_t code)
{
    // A change of shape drops the old block even when allocate is false, so old pixels are not
    // read with new dimensions. With the same shape the block and its contents stay.
    if (!empty && (w != width || h != height || b != bits))
        pixels.reset();
    width = w;
    height = h;
    bits = b;
    empty = false;
    // Multiplied in 64 bits because the bit count can pass 32 bits when the byte count does not:
    // 16384 * 16384 * 32 is 2^33 bits but 2^30 bytes. A non-zero size from the caller replaces the
    // formula.
    byteSize = size ? size : uint32_t(uint64_t(w) * h * b / 8);
    // The caller's code wins; 0 means derive it from the depth, and depths other than 8, 24 and 32
    // get 0.
    if (code)
        channelCode = code;
    else
        channelCode = b == 8    ? 1
                      : b == 24 ? 2
                      : b == 32 ? 4
                                : 0;
    if (allocate && !pixels) {
        pixels.reset(new uint8_t[byteSize]);
        std::memset(pixels.get(), 0, byteSize);
    }
}

void Image::Reset()
{
    pixels.reset();
    width = height = bits = byteSize = 0;
    channelCode = 0;
    empty = true;
}

namespace {

// A colour channel in 0..1 as a byte, truncated as the fill always did; values
// outside the range (or not a number) are held to 0..255 rather than wrapped.
uint8_t ChannelByte(float c)
{
    // 0.5 becomes 127.5 and is stored as 127; 1.2 becomes 306 and is held to 255.
    return static_cast<uint8_t>(std::clamp(SaturateToInt32(c * 255.0f), 0, 255));
}

using Reader = bool (*)(FileBinary&, Image&, bool);

// Opens through the file manager (2 MiB preload: smaller files are read
// whole), runs the reader, and logs any file error.
bool LoadWith(Image& image, const std::string& path, bool withPixels, Reader reader)
{
    try {
        std::unique_ptr<FileBinary> file;
        // Without a file manager the file is opened directly with the same preload size, so
        // loading does not depend on that manager.
        if (FileManager::instance)
            file = FileManager::instance->OpenFile(path, 0x200000, false);
        else
            file = std::make_unique<FileBinary>(ToWide(path), false, 0x200000, false);
        // A reader can also fail by returning false; that result is passed on without a log line
        // from here.
        return reader(*file, image, withPixels);
    } catch (const FileError& e) {
        LogErrorW(e.message);
    }
    return false;
}

} // namespace

bool Image::LoadBMP(const std::string& path, bool withPixels) { return LoadWith(*this, path, withPixels, ReadBMP); }
bool Image::LoadTGA(const std::string& path, bool withPixels) { return LoadWith(*this, path, withPixels, ReadTGA); }
bool Image::LoadJPEG(const std::string& path, bool withPixels) { return LoadWith(*this, path, withPixels, ReadJPEG); }
bool Image::LoadPNG(const std::string& path, bool withPixels) { return LoadWith(*this, path, withPixels, ReadPNG); }

bool Image::Load(const std::string& path, bool withPixels)
{
    // The comparison is case-sensitive and uses the part after the last dot: "a.b.png" gives
    // "png", while "A.PNG", "a.jpeg" and a path without a dot all end in the error below.
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    if (ext == "bmp")
        return LoadBMP(path, withPixels);
    if (ext == "tga")
        return LoadTGA(path, withPixels);
    if (ext == "jpg")
        return LoadJPEG(path, withPixels);
    if (ext == "png")
        return LoadPNG(path, withPixels);
    LogErrorW(L"Unknown '" + ToWide(path) + L"' image file type");
    return false;
}

void Image::MakeCheckerboard()
{
    Create(64, 64, 24, true);
    // Create clears only a block it has just allocated. An image that was already 64 by 64 at 24
    // bits keeps its old pixels, so they are cleared here.
    std::memset(pixels.get(), 0, byteSize);
    Image tile;
    tile.Create(8, 8, 32, true);
    tile.Fill(1.0f, 1.0f, 0.0f, 1.0f);
    // Eight by eight tiles of 8 pixels cover the image exactly. Those with an even i + j, such as
    // (0, 0) and (1, 1), take the tile's colour and the rest stay zero; Blit reduces the 32-bit
    // tile to 24 bits, which drops its alpha.
    for (uint32_t j = 0; j < 8; ++j)
        for (uint32_t i = 0; i < 8; ++i)
            if ((i + j) % 2 == 0)
                Blit(8 * i, 8 * j, tile);
}

void Image::Fill(float r, float g, float b, float a)
{
    if (!pixels)
        return;
    const uint64_t count = uint64_t(width) * height;
    uint8_t* p = pixels.get();
    if (bits == 8) {
        // The weights add up to 1, so the grey stays within the range of the channels. Alpha plays
        // no part at this depth.
        auto grey = ChannelByte(0.222f * r + 0.707f * g + 0.071f * b);
        std::memset(p, grey, count);
    } else if (bits == 24 || bits == 32) {
        // Laid out in memory order; copying only the first n bytes leaves alpha out at 24 bits.
        const uint8_t c[4] = {ChannelByte(r), ChannelByte(g), ChannelByte(b), ChannelByte(a)};
        const uint32_t n = bits / 8;
        for (uint64_t i = 0; i < count; ++i)
            std::memcpy(p + i * n, c, n);
    }
}

void Image::ConvertBits(uint32_t newBits)
{
    if (newBits == bits)
        return;
    const uint64_t count = uint64_t(width) * height;
    const uint32_t newSize = uint32_t(count * newBits / 8);
    std::unique_ptr<uint8_t[]> block(new uint8_t[newSize]);
    std::memset(block.get(), 0, newSize);
    const uint8_t* s = pixels.get();
    uint8_t* d = block.get();
    // Without source pixels the loop is skipped, but the image still ends up with a zeroed block
    // of the new depth.
    if (s) {
        for (uint64_t i = 0; i < count; ++i) {
            if (bits == 8 && (newBits == 24 || newBits == 32)) {
                // Grey goes into every byte of the pixel, so at 32 bits the fourth byte receives
                // it too.
                std::memset(d + i * (newBits / 8), s[i], newBits / 8);
            } else if (bits == 24 && newBits == 8) {
                const uint8_t* p = s + i * 3;
                // The weights of Fill applied to bytes: 200, 100, 50 gives 44.4 + 70.7 + 3.55 =
                // 118.65, stored as 118.
                d[i] = uint8_t(0.707f * p[1] + 0.222f * p[0] + 0.071f * p[2]);
            } else if (bits == 24 && newBits == 32) {
                std::memcpy(d + i * 4, s + i * 3, 3);
                d[i * 4 + 3] = 255;
            } else if (bits == 32 && newBits == 24) {
                std::memcpy(d + i * 3, s + i * 4, 3);
            } else if (bits == 32 && newBits == 8) {
                // Takes the fourth byte and ignores the colours. Grey turned into 32 bits and back
                // therefore returns unchanged, while a 24-bit image taken through 32 bits to 8
                // becomes 255 throughout.
                d[i] = s[i * 4 + 3];
            } else {
                break; // other pairs: the new pixels stay zero
            }
        }
    }
    // The old block and the old depth are both read inside the loop, so they are replaced only
    // after it.
    pixels = std::move(block);
    bits = newBits;
    byteSize = newSize;
    channelCode = newBits == 8    ? 1
                  : newBits == 24 ? 2
                  : newBits == 32 ? 4
                                  : 0;
}

void Image::SwapRedBlue()
{
    if (!pixels || (bits != 24 && bits != 32))
        return;
    const uint32_t n = bits / 8;
    // Limited by the byte size as well as the dimensions, because Create accepts an explicit size
    // that may be smaller than the dimensions imply.
    const uint64_t count = std::min<uint64_t>(uint64_t(width) * height, byteSize / n);
    for (uint64_t i = 0; i < count; ++i)
        std::swap(pixels[i * n], pixels[i * n + 2]);
}

void Image::FlipHorizontal()
{
    if (!pixels || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return;
    const uint32_t n = bits / 8;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels.get() + uint64_t(y) * width * n;
        // Goes only to the middle; a full pass would swap each pair twice and restore the row.
        // With width 5 the pairs are 0 and 4, 1 and 3, and pixel 2 stays.
        for (uint32_t i = 0; i < width / 2; ++i)
            std::swap_ranges(row + uint64_t(i) * n, row + uint64_t(i + 1) * n, row + uint64_t(width - 1 - i) * n);
    }
}

void Image::ResizeInto(Image& destination, const Image& source, uint32_t w, uint32_t h)
{
    // The Reset calls below would destroy the source if both were one object.
    if (&destination == &source)
        return;
    if (source.empty || !source.pixels || w == 0 || h == 0) {
        destination.Reset();
        return;
    }
    // An equal size is a plain copy that also carries over the source's byte size and channel
    // code; the scaled path derives both anew.
    if (w == source.width && h == source.height) {
        destination.Reset();
        destination.Create(w, h, source.bits, true, source.byteSize, source.channelCode);
        std::memcpy(destination.pixels.get(), source.pixels.get(), source.byteSize);
        return;
    }
    destination.Reset();
    destination.Create(w, h, source.bits, true);
    const uint32_t n = source.bits / 8;
    // Nearest samples with the edges pinned: from 5 rows to 3, y = 0, 1, 2 reads rows 0, 2, 4, so
    // first and last are both kept. Fractions are cut off, so from 4 columns to 3 the columns are
    // 0, 1, 3.
    for (uint32_t y = 0; y < h; ++y) {
        // A side of 1 samples the first row or column.
        const uint64_t sy = h > 1 ? uint64_t(y) * (source.height - 1) / (h - 1) : 0;
        for (uint32_t x = 0; x < w; ++x) {
            const uint64_t sx = w > 1 ? uint64_t(x) * (source.width - 1) / (w - 1) : 0;
            std::memcpy(destination.pixels.get() + (uint64_t(y) * w + x) * n,
                        source.pixels.get() + (sy * source.width + sx) * n, n);
        }
    }
}

void Image::Resize(uint32_t w, uint32_t h)
{
    // ResizeInto does nothing when source and destination are the same object, hence the
    // temporary. A zero side or missing pixels leaves it empty, and this image then becomes empty
    // too.
    Image temporary;
    ResizeInto(temporary, *this, w, h);
    empty = temporary.empty;
    width = temporary.width;
    height = temporary.height;
    bits = temporary.bits;
    byteSize = temporary.byteSize;
    channelCode = temporary.channelCode;
    pixels = std::move(temporary.pixels);
}

void Image::Blit(uint32_t x, uint32_t y, const Image& source)
{
    if (!pixels || !source.pixels)
        return;
    const Image* from = &source;
    Image converted;
    if (source.bits != bits) {
        // Converted in a private copy, so the caller's image keeps its depth.
        converted.Create(source.width, source.height, source.bits, true, source.byteSize, source.channelCode);
        std::memcpy(converted.pixels.get(), source.pixels.get(), source.byteSize);
        converted.ConvertBits(bits);
        from = &converted;
    }
    // Clips at the right and bottom edges: at x = 60 in an image 64 wide, an 8-wide source gives 4
    // columns. Testing x >= width first keeps the unsigned subtraction from wrapping to a huge
    // width.
    const uint32_t copyWidth = x >= width ? 0 : std::min(width - x, from->width);
    const uint32_t copyHeight = y >= height ? 0 : std::min(height - y, from->height);
    const uint32_t n = bits / 8;
    for (uint32_t i = 0; i < copyHeight; ++i)
        std::memcpy(pixels.get() + (uint64_t(y + i) * width + x) * n,
                    from->pixels.get() + uint64_t(i) * from->width * n, uint64_t(copyWidth) * n);
}

void Image::CopyRegion(uint32_t regionWidth, const Image& source, uint32_t x, uint32_t y, uint32_t regionHeight)
{
    // Reset would drop the pixels before they could be copied.
    if (&source == this)
        return;
    Reset();
    if (!source.pixels || x >= source.width || y >= source.height)
        return; // a corner outside the source gives an empty image
    // Trimmed to what the source holds: 50 columns asked for at x = 80 of a source 100 wide give
    // 20, so the result can be smaller than requested. The corner check above keeps these
    // subtractions from wrapping.
    const uint32_t w = std::min(regionWidth, source.width - x);
    const uint32_t h = std::min(regionHeight, source.height - y);
    Create(w, h, source.bits, true);
    const uint32_t n = source.bits / 8;
    for (uint32_t i = 0; i < h; ++i)
        std::memcpy(pixels.get() + uint64_t(i) * w * n, source.pixels.get() + (uint64_t(y + i) * source.width + x) * n,
                    uint64_t(w) * n);
}

} // namespace VelkorEngine
