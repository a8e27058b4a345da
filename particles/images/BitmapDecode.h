#pragma once
// Decoding of the image files embedded in effect files into 32-bit pixels:
// rows from the top, pixels from the left, bytes red, green, blue, alpha.
// TGA, DDS and PSD are decoded here; JPEG, PNG and JPEG 2000 through their
// libraries.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace CBitmapIO {

// Byte source of an image.
class CFile {
public:
    virtual ~CFile() = default;
    virtual int32_t Read(void* buffer, int32_t size) = 0;
    virtual int32_t Write(const void* buffer, int32_t size) = 0;
    virtual int32_t GetSize() = 0;
    // whence 0 start, 1 current, 2 end.
    virtual int32_t Seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t Tell() = 0;
};

// A stream over bytes in memory (for tests and tools).
class CMemoryInput : public CFile {
public:
    CMemoryInput(const void* bytes, std::size_t count) : data(static_cast<const uint8_t*>(bytes)), size(count) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t GetSize() override { return static_cast<int32_t>(size); }
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t Tell() override { return static_cast<int32_t>(position); }

private:
    const uint8_t* data;
    std::size_t size;
    int64_t position = 0;
};

enum BitmapFormat : int32_t {
    FormatNone = 0,
    FormatJpeg = 1,
    FormatJpeg2000 = 2,
    FormatTga = 3,
    FormatDds = 4,
    FormatPsd = 5,
    FormatPng = 6,
};

// The largest side, and the most pixels, an image may have.
constexpr uint32_t kMaxImageSide = 32768;
constexpr uint64_t kMaxImagePixels = 1u << 24;

// Whether a picture of `width` x `height` pixels is within those limits.
constexpr bool WithinImageLimits(uint64_t width, uint64_t height)
{
    return width != 0 && height != 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// Whether `bytes` of JPEG data can hold a picture of `pixels` pixels.
// Huffman coding spends at least one bit on each 8 x 8 block, so a byte
// holds at most 512 pixels; twice that is allowed. (A JPEG 2000 picture is
// held instead to what decoding it costs against what its size allows.)
constexpr bool BytesCouldHold(uint64_t pixels, uint64_t bytes)
{
    return pixels / 1024 + (pixels % 1024 != 0) <= bytes;
}

struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;

    // Hands the pixel array (allocated with new[]) to the caller.
    uint8_t* Release() { return pixels.release(); }
    // Allocates width x height pixels (zeroed); false when the size is
    // zero or above the limits.
    bool Allocate(uint64_t w, uint64_t h);
};

// What a picture's decoder reads of its headers before it lays anything
// out, read by the decoder's own code (for JPEG and PNG their libraries'
// header reads): the decoders start with these reads and refuse what they
// refuse, and the cost estimate weighs what they give.
struct PictureHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    // The most scans the decoder can read (a JPEG's; 1 for the others).
    uint64_t scans = 1;
    // How many times the decoder goes through the picture's rows: a PNG's
    // interlace passes (7 for Adam7), 1 for the others.
    uint32_t passes = 1;
    // A JPEG's (0 for the others): the blocks of coefficients its frame
    // holds, padding to whole MCUs included, and the work of all the scans
    // the decoder can read, each at the most its header allows: the MCUs
    // and the blocks the scans make the decoder visit (padding included),
    // and the coefficients they decode in them (a scan's spectral band in
    // each block; all 64 in a sequential picture's), apart for those a scan
    // decodes whole (a sequential scan, a progressive scan's first) and
    // those it refines by a bit. Whether the picture is arithmetic-coded.
    uint64_t frameBlocks = 0;
    uint64_t mcuVisits = 0;
    uint64_t blockVisits = 0;
    uint64_t firstCoefficients = 0;
    uint64_t refinedCoefficients = 0;
    // The AC coefficients among those decoded whole.
    uint64_t firstAcCoefficients = 0;
    // The MCUs and blocks visited by progressive scans of AC coefficients
    // alone (first scans and refinements), and the coefficients those
    // refine: an arithmetic decoder's decisions in them can be counted.
    uint64_t acMcuVisits = 0;
    uint64_t acBlockVisits = 0;
    uint64_t acRefinedCoefficients = 0;
    bool arithmetic = false;
    // A sequential JPEG whose first scan holds every component: its decoder
    // reads it in one pass, an MCU's coefficients at a time, and the count
    // of its decisions does the same (no buffer of the frame's blocks).
    bool onePass = false;
};

// The first bytes each of the fixed-layout decoders reads as its header.
constexpr std::size_t kTgaHeaderBytes = 18;
constexpr std::size_t kDdsHeaderBytes = 128;
constexpr std::size_t kPsdHeaderBytes = 26;

// Each from the picture's whole bytes; false where its decoder refuses the
// picture from its headers.
bool ReadTgaHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header);
bool ReadDdsHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header);
bool ReadPsdHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header);
bool ReadJpegHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header);
bool ReadPngHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header);

// How many decisions the arithmetic decoder takes in an arithmetic-coded
// JPEG, counted from the values the library's own decode of its
// coefficients gives: for the AC coefficients of its first scans
// (sequential ones, and progressive ones that are not refinements), and
// for its refinements of AC coefficients, each with the most a block the
// decoder gives up on can take.
struct ArithmeticDecisions {
    uint64_t first = 0;
    uint64_t refinements = 0;
    // A first scan that decodes a band again, over values an earlier scan
    // left there: the count's work of setting those aside while it decodes
    // and putting them back, in decisions' worth.
    uint64_t asideWork = 0;
    // Whether the count was the picture's own decode of its coefficients
    // (a picture read in several passes), so that its decisions are taken
    // once; else (a picture read in one pass, counted an MCU at a time with
    // its output skipped) the picture's decode takes its first decisions
    // again, and it has no refinements.
    bool decoded = false;
};

// The alpha of the pixels of a picture its count decodes, the alpha the
// effect loader decodes every picture with.
constexpr uint8_t kCountedPictureAlpha = 255;

// The count stops before a row of MCUs that could take the first
// decisions (twice where the count is not the picture's decode), the
// refinements and the work of setting values aside past `most`: false
// then, or where the library fails or the picture is not arithmetic-coded.
// With `picture`, a count that was the picture's decode and fits goes on
// with its rows into `picture` (left empty where the library fails on
// them); `picture` is not touched otherwise.
bool CountArithmeticDecisions(const uint8_t* bytes, std::size_t size, uint64_t most, ArithmeticDecisions& decisions,
                              DecodedImage* picture = nullptr);

// Whether the count can run: it reads the JPEG library's coefficient and
// entropy decoders through the library's internal header, whose layout it
// was written for (the 2.1 series of the library this build takes). A
// build against any other version, or a program that finds at run time a
// library other than the one its headers describe, counts nothing:
// `CountArithmeticDecisions` is then false and every arithmetic-coded
// picture is charged its header's worst case.
bool ArithmeticCountAvailable();

// The format of the stream from its first bytes; the position is back at its
// start afterwards.
int32_t DetectBitmapFormat(CFile& stream);

// Moves `count` bytes on; false when fewer are left.
bool SkipBytes(CFile& stream, uint64_t count);

// Reads the next `count` bytes into `into`; false when fewer are left.
bool ReadExactly(CFile& stream, uint8_t* into, std::size_t count);

// Decodes the stream. `defaultAlpha` is given to pixels of formats without
// alpha. The alpha-only mode and the channel index are accepted for the
// callers that pass them and have no effect (always off and 0 here).
bool DecodeBitmap(CFile& stream, uint8_t defaultAlpha, bool alphaOnly, int32_t channel, DecodedImage& out);

// The decoders, each from the stream's start.
bool DecodeTga(CFile& stream, uint8_t defaultAlpha, DecodedImage& out);
bool DecodeDds(CFile& stream, uint8_t defaultAlpha, DecodedImage& out);
bool DecodePsd(CFile& stream, uint8_t defaultAlpha, DecodedImage& out);
bool DecodeJpeg(CFile& stream, uint8_t defaultAlpha, DecodedImage& out);
bool DecodePng(CFile& stream, uint8_t defaultAlpha, DecodedImage& out);
bool DecodeJpeg2000(CFile& stream, uint8_t defaultAlpha, DecodedImage& out);

} // namespace CBitmapIO
