#pragma once
// The engine's picture in memory: pixels packed without row padding, channel
// bytes R, G, B(, A) (channel code 5: B, G, R, A), rows bottom-up (row 0 is
// the bottom line of the picture). Every image reader and decoder delivers
// this layout, and the device texture uploads from it.
#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {

class FileBinary;

class Image {
public:
    Image() = default;
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Sets the size and layout. An image that is not empty and differs in
    // width, height or bits loses its pixels first. byteSize 0 means width x
    // height x bits / 8; channelCode 0 means 1, 2 or 4 for 8, 24 or 32 bits.
    // Pixels (zeroed) are made only when `allocate` is set and the image has
    // none.
    void Create(uint32_t width, uint32_t height, uint32_t bits, bool allocate, uint32_t byteSize = 0,
                uint32_t channelCode = 0);
    void Reset();

    // Loads by the extension after the last "." ("bmp", "tga", "jpg", "png",
    // compared exactly). Without pixels only the size and bits are read.
    // Errors are logged; the result is false then.
    bool Load(const std::string& path, bool withPixels);
    bool LoadBMP(const std::string& path, bool withPixels);
    bool LoadTGA(const std::string& path, bool withPixels);
    bool LoadJPEG(const std::string& path, bool withPixels);
    bool LoadPNG(const std::string& path, bool withPixels);

    // The 64 x 64 black and yellow checkerboard of a missing texture.
    void MakeCheckerboard();
    void Fill(float red, float green, float blue, float alpha);
    void ConvertBits(uint32_t newBits);
    void SwapRedBlue();
    void FlipHorizontal();
    // Nearest-pixel resize of `source` into `destination` with both corners
    // mapped to corners.
    static void ResizeInto(Image& destination, const Image& source, uint32_t width, uint32_t height);
    void Resize(uint32_t width, uint32_t height);
    // Copies `source` into this image with its row 0 at row y, column x.
    void Blit(uint32_t x, uint32_t y, const Image& source);
    // Fills `image` with the game window's client area (32 bits, the
    // window's client size) through the registered capture source; false
    // with the error logged when nothing could be read.
    static bool CaptureWindow(Image& image);
    // Makes this image a copy of the source's rectangle at (x, y).
    void CopyRegion(uint32_t regionWidth, const Image& source, uint32_t x, uint32_t y, uint32_t regionHeight);

    uint32_t BytesPerPixel() const { return bits / 8; }
    uint8_t* Pixels() { return pixels.get(); }
    const uint8_t* Pixels() const { return pixels.get(); }
    // Hands over a pixel block of byteSize bytes (or none).
    void SetPixels(std::unique_ptr<uint8_t[]> block) { pixels = std::move(block); }

    bool empty = true;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    uint32_t byteSize = 0;
    std::unique_ptr<uint8_t[]> pixels;
    uint32_t channelCode = 0;
};

// The largest pixel block a reader makes (256 MiB). A file that claims more
// is refused as malformed before anything is allocated.
constexpr uint64_t kMaxImageBytes = 0x10000000;
// The longest side a reader accepts: no texture of any device is larger.
constexpr uint32_t kMaxImageSide = 0x8000;

// Whether a JPEG file of `fileBytes` bytes can hold a picture of `pixels`
// pixels. Huffman coding spends at least one bit on each 8 x 8 block of the
// full-resolution component, so a file holds at most 512 pixels a byte;
// twice that is allowed. Arithmetic coding can hold a flat picture of any
// size in a few dozen bytes, so its format bounds nothing: it is allowed
// what a Huffman-coded file of the same size could hold, which real
// pictures, at several bits a block in either coding, stay far below.
constexpr bool JpegFileCouldHold(uint64_t pixels, uint64_t fileBytes)
{
    return pixels / 1024 + (pixels % 1024 != 0) <= fileBytes;
}
// The most memory the JPEG library may take for a picture of `pictureBytes`
// bytes (width x height x components): a progressive picture keeps two
// bytes of coefficients a sample, plus blocks padded to whole units and the
// library's row buffers.
constexpr uint64_t JpegLibraryMemory(uint64_t pictureBytes)
{
    return pictureBytes * 2 + pictureBytes / 2 + 0x1000000;
}

// The readers over an open file (on disk, in a pack, or in memory through
// FileBinary::FromMemory), from its current position. They raise FileError
// "Incorrect '<name>' file format" (or "Unsupported ...") for malformed data
// and the file's own error for short reads; JPEG and PNG library failures
// come back as false (JPEG logs the format error first).
bool ReadBMP(FileBinary& file, Image& image, bool withPixels);
bool ReadTGA(FileBinary& file, Image& image, bool withPixels);
bool ReadJPEG(FileBinary& file, Image& image, bool withPixels);
bool ReadPNG(FileBinary& file, Image& image, bool withPixels);

} // namespace VelkorEngine
