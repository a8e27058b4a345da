/*
 * Turns texture files of two container formats into images, one level at a time. A reader parses
 * its header on construction and may throw there; after that ReadLevel works out the level's size
 * and offset, checks that the bytes can be present, and only then makes the image. The
 * block-compressed container keeps its file open and reads each level on request, either as
 * device-ready blocks or decoded to RGBA, depending on the format code its header reading chose.
 * The other container is held whole in memory and comes out as 32-bit pixels, its interpolated
 * blocks expanded by the decoder at the end. Failures inside ReadLevel are logged and give an
 * empty image and false.
 */
#include "engine/render/TextureFiles.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureImage.h"

#include <snappy-c.h>

#include <algorithm>
#include <cstring>

namespace VelkorEngine {

namespace {

std::unique_ptr<FileBinary> OpenData(const std::string& path, uint32_t preloadLimit)
{
    // Goes through the published file manager when there is one; without it, as in a standalone
    // tool, the path is widened and opened directly with the same preload limit.
    if (FileManager::instance)
        return FileManager::instance->OpenFile(path, preloadLimit, false);
    return std::make_unique<FileBinary>(ToWide(path), false, preloadLimit, false);
}

FileError FormatError(FileBinary& file)
{
    // Builds the error but leaves the throw to the caller, so each check reads as a plain throw
    // statement; the path in the text is what identifies the bad file in the log.
    return FileError(L"Incorrect '" + file.GetPath() + L"' file format");
}

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte, so 'D','X','T','1' gives 0x31545844. The casts
    // to uint8_t keep a negative char from spreading its sign over the higher bytes.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The largest picture a level may make (the image readers' limit).
bool TooLarge(uint32_t w, uint32_t h)
{
    // Widening w first matters: in 32 bits 65536 x 65536 x 4 would wrap to zero and pass.
    return uint64_t(w) * h * 4 > kMaxImageBytes;
}

// The most a snappy stream can expand to: one copy element of 3 bytes
// (a tag and a two-byte offset) repeats up to 64 bytes.
constexpr uint64_t kSnappyElementBytes = 3;
constexpr uint64_t kSnappyElementOutput = 64;

// The one read buffer of compressed DDS levels, made on first use.
std::vector<uint8_t>& PayloadBuffer()
{
    // Every caller shares this one buffer, so its contents last only until the next compressed
    // level is read, and two such reads must not overlap.
    static std::vector<uint8_t> buffer;
    if (buffer.empty())
        buffer.resize(FileDDS::kMaxPayload);
    return buffer;
}

// Stretches a channel of bitsCount bits to 8 by repeating its bit pattern downwards, so that full
// scale stays full scale. The 3-bit value 5 adds 160, 20 and 2 at shifts 5, 2 and -1, giving 182.
// Channels of 8 bits or more keep their top eight, and an absent channel gives 0.
uint8_t Widen(uint32_t value, uint32_t bitsCount)
{
    if (bitsCount == 0)
        return 0;
    if (bitsCount >= 8)
        return uint8_t(value >> (bitsCount - 8));
    uint32_t out = 0;
    int shift = 8 - int(bitsCount);
    while (shift > -int(bitsCount)) {
        out |= shift >= 0 ? value << shift : value >> -shift;
        shift -= int(bitsCount);
    }
    return uint8_t(out);
}

} // namespace

// ---- DXT blocks ------------------------------------------------------------------

namespace {

void Expand565(uint16_t c, uint8_t out[3])
{
    // Each channel's top bits are repeated in its empty low bits, so 31 of 31 becomes 255 and not
    // 248. The colour 0x8410 expands to 132, 130, 132.
    out[0] = uint8_t((c >> 11) << 3 | c >> 13);
    out[1] = uint8_t(((c >> 5) & 63) << 2 | ((c >> 9) & 3));
    out[2] = uint8_t((c & 31) << 3 | ((c >> 2) & 7));
}

// Builds a palette of four colours from the two stored endpoints, then copies one entry per texel.
// It writes all 64 bytes, alpha included, which is why a caller with separate alpha must fill that
// in afterwards.
void DecodeColorBlock(const uint8_t* b, bool dxt1, uint8_t rgba[64])
{
    const uint16_t c0 = uint16_t(b[0] | b[1] << 8), c1 = uint16_t(b[2] | b[3] << 8);
    const uint32_t idx = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    uint8_t pal[4][4];
    Expand565(c0, pal[0]);
    Expand565(c1, pal[1]);
    pal[0][3] = pal[1][3] = 255;
    // The order of the raw endpoints selects the palette in DXT1: c0 above c1 gives two blends at
    // thirds (255 and 0 give 170 and 85), otherwise one midpoint (127) and a transparent black.
    // The other formats carry their own alpha, so they take the four-colour palette whatever the
    // order.
    if (!dxt1 || c0 > c1) {
        for (int k = 0; k < 3; ++k) {
            pal[2][k] = uint8_t((2 * pal[0][k] + pal[1][k]) / 3);
            pal[3][k] = uint8_t((pal[0][k] + 2 * pal[1][k]) / 3);
        }
        pal[2][3] = pal[3][3] = 255;
    } else {
        for (int k = 0; k < 3; ++k) {
            pal[2][k] = uint8_t((pal[0][k] + pal[1][k]) / 2);
            pal[3][k] = 0;
        }
        pal[2][3] = 255;
        pal[3][3] = 0;
    }
    // Texel t, counted row by row from the block's first row, has its palette index in bits 2t and
    // 2t + 1.
    for (int t = 0; t < 16; ++t)
        std::memcpy(rgba + t * 4, pal[(idx >> (2 * t)) & 3], 4);
}

} // namespace

// Expands one 4 x 4 block into 16 RGBA texels. DXT1 reads 8 bytes of block; the others read 16,
// alpha in the first half and colour in the second. DXT2 and DXT4 share the paths of DXT3 and
// DXT5, and their colours are left as stored, not divided by alpha.
void DecodeDxtBlock(uint32_t dxt, const uint8_t* block, uint8_t rgba[64])
{
    if (dxt == 1) {
        DecodeColorBlock(block, true, rgba);
        return;
    }
    // Colour comes first because it sets every alpha to 255; the alpha steps below then overwrite
    // those bytes.
    DecodeColorBlock(block + 8, false, rgba);
    if (dxt == 2 || dxt == 3) {
        for (int t = 0; t < 16; ++t) {
            // Two texels share a byte, the earlier one in the low half. Multiplying by 17 spreads
            // 0 to 15 over 0 to 255 exactly: 8 becomes 136.
            const uint8_t byte = block[t / 2];
            rgba[t * 4 + 3] = uint8_t(((t & 1) ? byte >> 4 : byte & 15) * 17);
        }
        return;
    }
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t a[8];
    a[0] = uint8_t(a0);
    a[1] = uint8_t(a1);
    // Here too the endpoint order picks the palette. With a0 above a1 there are six blends between
    // them, so 255 and 0 give 218 as the first; otherwise there are four blends (0 and 255 give 51
    // first), and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (int k = 1; k < 7; ++k)
            a[k + 1] = uint8_t(((7 - k) * a0 + k * a1) / 7);
    } else {
        for (int k = 1; k < 5; ++k)
            a[k + 1] = uint8_t(((5 - k) * a0 + k * a1) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    // The sixteen 3-bit indices fill 48 bits and cross byte borders, so the six bytes are joined
    // into one 64-bit word first, the lowest byte first.
    uint64_t bitsWord = 0;
    for (int k = 0; k < 6; ++k)
        bitsWord |= uint64_t(block[2 + k]) << (8 * k);
    for (int t = 0; t < 16; ++t)
        rgba[t * 4 + 3] = a[(bitsWord >> (3 * t)) & 7];
}

// ---- FileDDS -----------------------------------------------------------------------

FileDDS::FileDDS(const std::string& path)
{
    file = OpenData(path, kPreloadLimit);
    ReadHeader();
}

FileDDS::FileDDS(std::unique_ptr<FileBinary> source) : file(std::move(source))
{
    ReadHeader();
}

FileDDS::~FileDDS() = default;

void FileDDS::ReadHeader()
{
    // Each read moves the file on by one field, so the order of these statements is the header's
    // layout and must not change.
    magic = ReadU32(*file);
    headerSize = ReadU32(*file);
    flags = ReadU32(*file);
    height = ReadU32(*file);
    width = ReadU32(*file);
    pitchOrLinearSize = ReadU32(*file);
    depth = ReadU32(*file);
    mipMapCount = ReadU32(*file);
    file->Read(1, reserved1, sizeof(reserved1));
    pixelFormatSize = ReadU32(*file);
    pixelFormatFlags = ReadU32(*file);
    fourCC = ReadU32(*file);
    rgbBitCount = ReadU32(*file);
    redMask = ReadU32(*file);
    greenMask = ReadU32(*file);
    blueMask = ReadU32(*file);
    alphaMask = ReadU32(*file);
    for (uint32_t& c : caps)
        c = ReadU32(*file);
    reserved2 = ReadU32(*file);

    if (!(pixelFormatFlags & PixelFourCC))
        throw FileError(L"DDS format not supported (only DXTn)!");
    // This code later selects the reader in ReadLevel. It stays RGBA, meaning the blocks are
    // decoded here, when no render system is published or the block format is not one of DXT1 to
    // DXT5.
    formatCode = TextureFormatRGBA;
    if (RenderSystem* rs = RenderSystem::instance) {
        const uint32_t n = DxtNumber();
        if (n != 0) {
            // Both the support flags and the format codes are indexed by n - 1, so they must stay
            // consecutive: DXT3 tests FormatDXT1 << 2 and gets TextureFormatDXT1 + 2.
            if (!(rs->supportedTextureFormats & (FormatDXT1 << (n - 1))))
                throw FileError(L"Video card not supported DXT" + UIntToWString(n) + L"!");
            formatCode = TextureFormatDXT1 + (n - 1);
        }
    }
}

uint32_t FileDDS::LevelCount() const
{
    if (!(flags & FlagMipMapCount))
        return 1;
    // The header's count is capped by what halving the longer side down to one allows: a 256 x 64
    // picture has at most 9 levels.
    uint32_t chain = 1;
    for (uint32_t side = std::max(Width(), Height()); side > 1; side /= 2)
        ++chain;
    return std::min(mipMapCount, chain);
}

// Returns 1 to 5 for the matching code, or 0 for any other; callers use the 0 as "cannot be
// decoded".
uint32_t FileDDS::DxtNumber() const
{
    for (uint32_t n = 1; n <= 5; ++n)
        if (fourCC == FourCC('D', 'X', 'T', char('0' + n)))
            return n;
    return 0;
}

// Bytes per 4 x 4 block. An unknown code gives 0, which also makes LevelSize 0 for a
// block-compressed file.
uint32_t FileDDS::BlockBytes() const
{
    const uint32_t n = DxtNumber();
    return n == 0   ? 0
           : n == 1 ? 8
                    : 16;
}

void FileDDS::LevelSize3(uint32_t level, uint32_t& w, uint32_t& h) const
{
    w = Width();
    h = Height();
    // Each side halves, rounding down, and stops at 1. The loop ends once both are 1, so even a
    // huge level number costs few steps.
    for (uint32_t i = 0; i < level && (w > 1 || h > 1); ++i) {
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
    }
}

uint32_t FileDDS::LevelSize(uint32_t level) const
{
    uint32_t w, h;
    LevelSize3(level, w, h);
    uint32_t d = (flags & FlagDepth) ? depth : 1;
    for (uint32_t i = 0; i < level && d > 1; ++i)
        d = std::max<uint32_t>(1, d / 2);
    // Partial blocks at the right and bottom count as whole ones: a 10 x 6 DXT1 level is 3 x 2
    // blocks of 8 bytes, 48 in all. The sum is made in 64 bits and capped at the 32-bit maximum,
    // so an oversized level never looks small through wrapping.
    uint64_t size;
    if (pixelFormatFlags & PixelFourCC) {
        size = ((uint64_t(h) + 3) / 4) * ((uint64_t(w) + 3) / 4) * BlockBytes();
    } else {
        size = uint64_t(d) * (((uint64_t(w) * ((uint64_t(rgbBitCount) + 7) / 8)) + 3) / 4) * 4 * h;
    }
    return uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu));
}

uint64_t FileDDS::LevelOffset(uint32_t level) const
{
    // Levels lie one after another behind the header, so the offset is the sum of the earlier
    // sizes. It stops at the file's end, which keeps the later seek within the file.
    uint64_t offset = kHeaderSize;
    for (uint32_t i = 0; i < level && offset < file->GetSize(); ++i)
        offset += LevelSize(i);
    return std::min<uint64_t>(offset, file->GetSize());
}

// Replaces the image with one level's pixels. File errors raised by the size checks or by a reader
// end here, so the caller has only the returned flag to test.
bool FileDDS::ReadLevel(uint32_t level, Image& image)
{
    try {
        uint32_t w, h;
        LevelSize3(level, w, h);
        if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide || TooLarge(w, h))
            throw FormatError(*file);
        // The readers below take their bytes from the current position, so the seek must come
        // before them.
        file->Seek(0, int64_t(LevelOffset(level)));
        if (formatCode >= TextureFormatDXT1 && formatCode <= TextureFormatDXT5)
            ReadCompressed(level, w, h, image);
        else if (pixelFormatFlags & PixelRGB)
            ReadMasked(w, h, image);
        else
            ReadSoftware(w, h, image);
        return true;
    } catch (const FileError& e) {
        LogErrorW(e.message);
    }
    // A reader may fail after making the image, so it is cleared rather than left partly filled.
    image.Reset();
    return false;
}

void FileDDS::ReadCompressed(uint32_t level, uint32_t w, uint32_t h, Image& image)
{
    const uint32_t blockBytes = formatCode == TextureFormatDXT1 ? 8 : 16;
    const uint32_t levelSize = LevelSize(level);
    const uint32_t pixelBytes = std::max(levelSize, ((w + 3) / 4) * blockBytes);

    // The rest of the file is one snappy stream of this level's blocks; its
    // announced length must be the level's size before anything is made.
    const uint32_t payload = file->GetSize() > kHeaderSize ? file->GetSize() - kHeaderSize : 0;
    // The shared buffer has exactly this capacity, so the check must precede the read.
    if (payload > kMaxPayload)
        throw FormatError(*file);
    std::vector<uint8_t>& buffer = PayloadBuffer();
    file->Read(1, buffer.data(), payload);
    size_t length = 0;
    // The announced length is only a claim: snappy makes at most 64 bytes of
    // a 3-byte copy element, so the payload bounds what it can expand to.
    if (snappy_uncompressed_length(reinterpret_cast<const char*>(buffer.data()), payload, &length) != SNAPPY_OK ||
        length != levelSize || uint64_t(length) * kSnappyElementBytes > uint64_t(payload) * kSnappyElementOutput)
        throw FormatError(*file);
    image.Reset();
    image.Create(w, h, 32, true, pixelBytes);
    // Passed in as the room available and changed by snappy to the bytes written, which is then
    // compared with the level's size once more.
    size_t outLength = image.byteSize;
    if (snappy_uncompress(reinterpret_cast<const char*>(buffer.data()), payload,
                          reinterpret_cast<char*>(image.Pixels()), &outLength) != SNAPPY_OK ||
        outLength != levelSize)
        throw FormatError(*file);
}

void FileDDS::ReadSoftware(uint32_t w, uint32_t h, Image& image)
{
    // Only DXT1 to DXT5 blocks can be decoded; the blocks must all be there
    // before the picture is made.
    const uint32_t dxt = DxtNumber();
    const uint32_t blockBytes = BlockBytes();
    if (dxt == 0 || uint64_t((w + 3) / 4) * ((h + 3) / 4) * blockBytes > file->GetRemaining())
        throw FormatError(*file);
    image.Reset();
    // The floor of 64 bytes is one full block of RGBA texels, so even a 1 x 1 level gets that much
    // storage.
    image.Create(w, h, 32, true, std::max<uint32_t>(w * 4 * h, 64));
    uint8_t block[16];
    uint8_t texels[64];
    for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
            file->Read(1, block, blockBytes);
            DecodeDxtBlock(dxt, block, texels);
            // Blocks on the right and bottom edges may hang over the picture. At width 10 the
            // third block supplies 10 - 8 = 2 columns; copying all four would spill into the next
            // row or past the end.
            const uint32_t cols = std::min<uint32_t>(4, w - 4 * bx);
            const uint32_t rows = std::min<uint32_t>(4, h - 4 * by);
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(image.Pixels() + ((uint64_t(4 * by + r) * w) + 4 * bx) * 4, texels + r * 16, cols * 4);
        }
    }
}

// Converts pixels of four bytes each to RGBA using the header's channel masks. All rows must be in
// the file before the image is made, and they are then read one at a time.
void FileDDS::ReadMasked(uint32_t w, uint32_t h, Image& image)
{
    if (uint64_t(w) * 4 * h > file->GetRemaining())
        throw FormatError(*file);
    image.Reset();
    image.Create(w, h, 32, true);
    const uint32_t masks[4] = {redMask, greenMask, blueMask, alphaMask};
    std::vector<uint8_t> row(size_t(w) * 4);
    for (uint32_t y = 0; y < h; ++y) {
        file->Read(1, row.data(), uint32_t(row.size()));
        uint8_t* out = image.Pixels() + uint64_t(y) * w * 4;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v;
            std::memcpy(&v, &row[size_t(x) * 4], 4);
            for (int c = 0; c < 4; ++c) {
                const uint32_t m = masks[c];
                // A zero mask has no lowest set bit, so the search below would never find one and
                // would shift past the word's width.
                if (m == 0) {
                    out[x * 4 + c] = 0;
                    continue;
                }
                // The mask's lowest set bit and the run of ones above it locate the channel:
                // 0xF800 gives shift 11 and count 5, so a stored 31 widens to 255. The limit of 32
                // stops the run for masks that reach the top bit.
                uint32_t shift = 0;
                while (!((m >> shift) & 1))
                    ++shift;
                uint32_t count = 0;
                while (shift + count < 32 && ((m >> (shift + count)) & 1))
                    ++count;
                out[x * 4 + c] = Widen((v & m) >> shift, count);
            }
        }
    }
}

// ---- FilePVR -----------------------------------------------------------------------

FilePVR::FilePVR(const std::string& path)
{
    file = OpenData(path, 0);
    ReadWhole();
}

FilePVR::FilePVR(std::unique_ptr<FileBinary> source) : file(std::move(source))
{
    ReadWhole();
}

FilePVR::~FilePVR() = default;

void FilePVR::ReadWhole()
{
    // Loads the whole file, since ReadLevel works from memory. The size is checked at both ends
    // before anything is allocated or the header fields are copied.
    const uint32_t size = file->GetSize();
    if (size < kHeaderSize || size > kMaxImageBytes)
        throw FormatError(*file);
    data.resize(size);
    // A source handed in by the caller may already have been read from, so the position is put
    // back to the start.
    file->Seek(0, 0);
    file->Read(1, data.data(), size);
    uint32_t fields[13];
    std::memcpy(fields, data.data(), sizeof(fields));
    header.headerSize = fields[0];
    header.height = fields[1];
    header.width = fields[2];
    header.mipMapCount = fields[3];
    header.pixelFormatAndFlags = fields[4];
    header.dataSize = fields[5];
    header.bitsPerPixel = fields[6];
    header.redMask = fields[7];
    header.greenMask = fields[8];
    header.blueMask = fields[9];
    header.alphaMask = fields[10];
    header.tag = fields[11];
    header.surfaceCount = fields[12];
    // This code first names the format stored in the file; ReadLevel changes it to RGBA once it is
    // about to hand out expanded pixels. Types not listed leave it as it was.
    switch (PixelType()) {
    case 12:
    case 24: formatCode = TextureFormatPVRTC2; break;
    case 13:
    case 25: formatCode = TextureFormatPVRTC4; break;
    case 16: formatCode = TextureFormatRGBA4444; break;
    case 17: formatCode = TextureFormatRGBA5551; break;
    case 18: formatCode = TextureFormatRGBA; break;
    case 21: formatCode = TextureFormatRGB; break;
    default: break;
    }
    mipLevelCount = (header.pixelFormatAndFlags & FlagMipMaps) ? header.mipMapCount : 0;
    // The header's count is only a claim: no chain holds more levels than
    // halving the longer side down to one texel gives, nor more than the
    // file's bytes hold. Each level read re-walks the earlier ones, so an
    // unbounded count would cost quadratic time and one image per level.
    if (mipLevelCount > 0) {
        const uint32_t bound = std::min(LevelBound(), LevelsInData());
        mipLevelCount = std::min(mipLevelCount, bound);
    }
}

// Counts the halvings of the longer side down to one, plus the base level; zero sides still give
// 1.
uint32_t FilePVR::LevelBound() const
{
    uint32_t levels = 1;
    for (uint32_t side = std::max(header.width, header.height); side > 1; side /= 2)
        ++levels;
    return levels;
}

// Walks the chain just as ReadLevel does and counts the levels whose bytes lie fully inside the
// file. The two walks must keep the same size and halving rules, or the count would promise levels
// that cannot be read.
uint32_t FilePVR::LevelsInData() const
{
    uint32_t w = header.width, h = header.height;
    uint64_t offset = header.headerSize;
    const uint32_t bound = LevelBound();
    uint32_t levels = 0;
    // The bound also ends the loop when a level's size works out as zero and the offset stops
    // moving.
    while (levels < bound) {
        const uint64_t size = LevelSize(w, h);
        // Comparing the offset first keeps the unsigned subtraction from wrapping.
        if (offset > data.size() || data.size() - offset < size)
            break;
        offset += size;
        ++levels;
        // Stored levels shrink no further than 16 x 8 here: after 32 x 32 come 16 x 16 and 16 x 8,
        // and then 16 x 8 repeats.
        w = w > 31 ? w / 2 : 16;
        h = h > 15 ? h / 2 : 8;
    }
    return levels;
}

// Bytes from one level to the next, by the header's bits per pixel, rounded up. Types 24 and 25
// have a smallest stored size, so an 8 x 8 level of type 24 at 2 bits counts as 16 x 8 texels, 32
// bytes.
uint32_t FilePVR::LevelSize(uint32_t w, uint32_t h) const
{
    uint64_t texels;
    if (PixelType() == 24)
        texels = uint64_t(std::max<uint32_t>(w, 16)) * std::max<uint32_t>(h, 8);
    else if (PixelType() == 25)
        texels = uint64_t(std::max<uint32_t>(w, 8)) * std::max<uint32_t>(h, 8);
    else
        texels = uint64_t(w) * h;
    return uint32_t(std::min<uint64_t>((texels * header.bitsPerPixel + 7) / 8, 0xFFFFFFFFu));
}

bool FilePVR::ReadLevel(uint32_t level, Image& image)
{
    try {
        uint32_t w = header.width, h = header.height;
        uint64_t offset = header.headerSize;
        uint64_t size = LevelSize(w, h);
        if (level >= LevelBound())
            throw FormatError(*file);
        // Levels have no index in the file, so each earlier one is stepped over by its size.
        // Checking at every step rejects a level that starts past the end.
        for (uint32_t i = 0; i < level; ++i) {
            offset += size;
            if (offset > data.size())
                throw FormatError(*file);
            w = w > 31 ? w / 2 : 16;
            h = h > 15 ? h / 2 : 8;
            size = LevelSize(w, h);
        }
        const uint32_t type = PixelType();
        const bool pvrtc = type == 24 || type == 25;
        // PVRTC needs power-of-two sides of at least one block grid.
        if (w == 0 || h == 0 || TooLarge(w, h) ||
            (pvrtc && (!IsPowerOfTwo(w) || !IsPowerOfTwo(h) || w < (type == 24 ? 16u : 8u) || h < 8)))
            throw FormatError(*file);
        // The level's texels must be in the file before its image is made,
        // also for the types whose pixels are not decoded (their image stays
        // blank): a header alone never costs a full-size image.
        uint64_t needed = 0;
        // The need is taken from the texel count and the type, not from the header's bits per
        // pixel, because the decoders read that fixed amount whatever the header says. A 64 x 64
        // level of type 24 needs 1024 bytes.
        switch (type) {
        case 16:
        case 17: needed = uint64_t(w) * h * 2; break;
        case 18: needed = uint64_t(w) * h * 4; break;
        case 21: needed = uint64_t(w) * h * 3; break;
        case 12:
        case 24: needed = uint64_t(w) * h / 4; break;
        case 13:
        case 25: needed = uint64_t(w) * h / 2; break;
        default: needed = uint64_t(w) * h * 4; break;
        }
        if (offset > data.size() || data.size() - offset < needed)
            throw FormatError(*file);
        // From here on the caller gets 32-bit pixels, whatever the file stored.
        formatCode = TextureFormatRGBA;
        image.Reset();
        image.Create(w, h, 32, true, 0, 4);
        const uint8_t* src = data.data() + offset;
        uint8_t* out = image.Pixels();
        const uint64_t count = uint64_t(w) * h;
        if (type == 16) {
            for (uint64_t i = 0; i < count; ++i) {
                // Red and green sit in the second byte and blue and alpha in the first, the high
                // half before the low one. Bytes 0x34, 0x12 give 16, 32, 48, 64.
                const uint8_t lo = src[i * 2], hi = src[i * 2 + 1];
                out[i * 4 + 0] = uint8_t((hi >> 4) * 16);
                out[i * 4 + 1] = uint8_t((hi & 15) * 16);
                out[i * 4 + 2] = uint8_t((lo >> 4) * 16);
                out[i * 4 + 3] = uint8_t((lo & 15) * 16);
            }
        } else if (type == 18) {
            std::memcpy(out, src, count * 4);
        } else if (pvrtc) {
            PvrtcDecompress(src, type == 24, w, h, out);
        }
        return true;
    } catch (const FileError& e) {
        LogErrorW(e.message);
    }
    image.Reset();
    return false;
}

// ---- PVRTC -------------------------------------------------------------------------

namespace {

// Morton index of block (x, y) in a grid of xBlocks x yBlocks (powers of two):
// the bits of y and x interleaved, y in the lower bit, the longer axis's
// remaining bits on top.
uint32_t TwiddleIndex(uint32_t x, uint32_t y, uint32_t xBlocks, uint32_t yBlocks)
{
    // Only as many bits as the shorter side has are interleaved. In an 8 x 2 grid, block (5, 1)
    // takes one bit pair, giving 3, and the rest of x, 2, goes on top as 8, making 11.
    const uint32_t minor = std::min(xBlocks, yBlocks);
    uint32_t out = 0, bit = 1, shift = 0;
    while (bit < minor) {
        if (y & bit)
            out |= 1u << (2 * shift);
        if (x & bit)
            out |= 1u << (2 * shift + 1);
        bit <<= 1;
        ++shift;
    }
    const uint32_t rest = (xBlocks >= yBlocks ? x : y) >> shift;
    return out | rest << (2 * shift);
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Widens a 3, 4 or 5-bit channel to 8 bits by repeating its top bits below, so the largest value
// becomes 255; 4-bit 9 gives 153. Other widths pass through unchanged.
int Expand(uint32_t v, int bitsCount)
{
    switch (bitsCount) {
    case 3: return int((v << 5) | (v << 2) | (v >> 1));
    case 4: return int((v << 4) | v);
    case 5: return int((v << 3) | (v >> 2));
    default: return int(v);
    }
}

// Colour A: the low half of the colour word (bit 0 is the modulation mode).
Rgba ColorA(uint32_t c)
{
    Rgba out;
    // Bit 15 selects an opaque colour with 5-bit channels; when it is clear, three bits go to
    // alpha and the channels are narrower.
    if (c & 0x8000) {
        out.r = Expand((c >> 10) & 31, 5);
        out.g = Expand((c >> 5) & 31, 5);
        // Blue is one bit short because the mode takes bit 0, so its own top bit is repeated at
        // the bottom: 1000 becomes 10001 before widening.
        out.b = Expand(((c >> 1) & 15) << 1 | ((c >> 4) & 1), 5);
        out.a = 255;
    } else {
        out.r = Expand((c >> 8) & 15, 4);
        out.g = Expand((c >> 4) & 15, 4);
        out.b = Expand(((c >> 1) & 7) << 1 | ((c >> 3) & 1), 4);
        out.a = Expand((c >> 12) & 7, 3);
    }
    return out;
}

// Colour B: the high half of the colour word.
Rgba ColorB(uint32_t c)
{
    Rgba out;
    // Bit 31 plays the part that bit 15 plays for colour A. Blue keeps its full width here, as no
    // mode bit is taken from this half.
    if (c & 0x80000000u) {
        out.r = Expand((c >> 26) & 31, 5);
        out.g = Expand((c >> 21) & 31, 5);
        out.b = Expand((c >> 16) & 31, 5);
        out.a = 255;
    } else {
        out.r = Expand((c >> 24) & 15, 4);
        out.g = Expand((c >> 20) & 15, 4);
        out.b = Expand((c >> 16) & 15, 4);
        out.a = Expand((c >> 28) & 7, 3);
    }
    return out;
}

// A view of one compressed level that borrows the data and does not own it. The block counts must
// be non-zero, for the wrapping divides by them, and powers of two, for the block index is built
// from their bits.
struct PvrtcLevel {
    const uint8_t* data;
    bool twoBpp;
    uint32_t blockW; // texels per block horizontally: 8 or 4
    uint32_t xBlocks, yBlocks;

    void Words(uint32_t bx, uint32_t by, uint32_t& modulation, uint32_t& color) const
    {
        // Coordinates past the last block wrap to the first, then the twiddled index finds the
        // 8-byte block: modulation word first, colour word second.
        bx %= xBlocks;
        by %= yBlocks;
        const uint8_t* p = data + uint64_t(TwiddleIndex(bx, by, xBlocks, yBlocks)) * 8;
        modulation = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        color = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    }

    // The stored 2-bit value of a texel of the 2 bpp interpolated mode (only
    // texels with (x ^ y) even are stored), as a weight of 0 to 8.
    int StoredWeight2(uint32_t tx, uint32_t ty) const
    {
        static const int weights[4] = {0, 3, 5, 8};
        // The texel may be a neighbour in another block, so the block is looked up afresh, and it
        // may be in direct mode even though the asking block is not.
        const uint32_t bx = (tx / blockW) % xBlocks, by = (ty / 4) % yBlocks;
        const uint32_t lx = tx % blockW, ly = ty % 4;
        uint32_t mod, color;
        Words(bx, by, mod, color);
        if (!(color & 1)) // direct mode: one bit per texel
            return ((mod >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // Bit 0 (the first stored texel's low bit) and, when it is set,
        // bit 20 (the centre texel's) mark the sub-mode. Each of those texels
        // keeps only its high bit, doubled; the centre texel's only in the
        // horizontal-only and vertical-only modes.
        uint32_t bits = mod;
        // The centre texel is patched first, because the test needs bit 0 as stored and the next
        // step overwrites it. Doubling the high bit leaves 00 or 11, so these texels weigh 0 or 8.
        if (bits & 1) {
            if (bits & (1u << 21))
                bits |= 1u << 20;
            else
                bits &= ~(1u << 20);
        }
        if (bits & 2)
            bits |= 1;
        else
            bits &= ~1u;
        // Halving the texel's position packs the checkerboard: row 0 uses entries 0 to 3 for
        // columns 0, 2, 4, 6, and row 1 uses 4 to 7 for columns 1, 3, 5, 7. The centre texel (4,
        // 2) gets entry 10, bits 20 and 21.
        const uint32_t n = (ly * 8 + lx) / 2;
        return weights[(bits >> (2 * n)) & 3];
    }

    // Weight of texel (tx, ty) toward colour B (0 to 8); punch is set for
    // the punch-through value of the 4 bpp mode.
    int Weight(uint32_t tx, uint32_t ty, bool& punch) const
    {
        punch = false;
        const uint32_t width = xBlocks * blockW, height = yBlocks * 4;
        const uint32_t bx = tx / blockW, by = ty / 4, lx = tx % blockW, ly = ty % 4;
        uint32_t mod, color;
        Words(bx, by, mod, color);
        const bool mode = (color & 1) != 0;
        if (!twoBpp) {
            const uint32_t v = (mod >> (2 * (ly * 4 + lx))) & 3;
            // With the mode bit set, values 1 and 2 both mean an even mix, and 2 also asks for
            // zero alpha.
            if (mode) {
                static const int w[4] = {0, 4, 4, 8};
                punch = v == 2;
                return w[v];
            }
            static const int w[4] = {0, 3, 5, 8};
            return w[v];
        }
        if (!mode)
            return ((mod >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // Texels of even parity are stored. Those of odd parity have four direct neighbours of
        // even parity, and the even level sides keep that true across the wrap, so the averages
        // below need only stored values.
        if (((lx ^ ly) & 1) == 0)
            return StoredWeight2(tx, ty);
        // Sub-mode of an interpolated block: horizontal and vertical, or one of them.
        int sub = 1;
        if (mod & 1)
            sub = (mod & (1u << 20)) ? 3 : 2;
        // Adding the side before subtracting keeps the unsigned value from going below zero at
        // column or row 0.
        const uint32_t left = (tx + width - 1) % width, right = (tx + 1) % width;
        const uint32_t up = (ty + height - 1) % height, down = (ty + 1) % height;
        // The added 2 rounds the average: 3, 3, 5 and 8 give 21 / 4 = 5.
        if (sub == 1)
            return (StoredWeight2(tx, up) + StoredWeight2(tx, down) + StoredWeight2(left, ty) +
                    StoredWeight2(right, ty) + 2) /
                   4;
        if (sub == 2)
            return (StoredWeight2(left, ty) + StoredWeight2(right, ty) + 1) / 2;
        return (StoredWeight2(tx, up) + StoredWeight2(tx, down) + 1) / 2;
    }
};

} // namespace

// Writes width x height RGBA texels, blending two low-resolution colour planes by a weight per
// texel. The sides must be powers of two covering at least one block, and the input must hold 2 or
// 4 bits per texel; ReadLevel checks this before calling.
void PvrtcDecompress(const uint8_t* compressed, bool twoBitsPerPixel, uint32_t width, uint32_t height,
                     uint8_t* output)
{
    PvrtcLevel level;
    level.data = compressed;
    level.twoBpp = twoBitsPerPixel;
    level.blockW = twoBitsPerPixel ? 8 : 4;
    level.xBlocks = std::max<uint32_t>(1, width / level.blockW);
    level.yBlocks = std::max<uint32_t>(1, height / 4);
    const int bw = int(level.blockW), bh = 4;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Colours A and B are bilinear between the centres of the four
            // nearest blocks; the image wraps around its edges.
            const int gx = int(x) - bw / 2, gy = int(y) - bh / 2;
            // Division rounds toward zero, so texels left of or above the first block's centre
            // need -1 set by hand. With 4-wide blocks, x = 1 gives gx = -1, x0 = -1 and fx = 3,
            // and the wrap turns -1 into the last block.
            const int x0 = gx >= 0 ? gx / bw : -1, y0 = gy >= 0 ? gy / bh : -1;
            const int fx = gx - x0 * bw, fy = gy - y0 * bh;
            const uint32_t bx0 = uint32_t(x0 + int(level.xBlocks)) % level.xBlocks;
            const uint32_t by0 = uint32_t(y0 + int(level.yBlocks)) % level.yBlocks;
            const uint32_t bx1 = (bx0 + 1) % level.xBlocks, by1 = (by0 + 1) % level.yBlocks;
            // Only the colour words matter here, so m is overwritten each time; Weight reads the
            // modulation of the texel's own block itself.
            uint32_t m, cP, cQ, cR, cS;
            level.Words(bx0, by0, m, cP);
            level.Words(bx1, by0, m, cQ);
            level.Words(bx0, by1, m, cR);
            level.Words(bx1, by1, m, cS);
            // The four weights add up to the block's texel count. In a 4 x 4 block, fx = 3 and fy
            // = 0 give 4, 12, 0 and 0, a total of 16.
            const int wP = (bw - fx) * (bh - fy), wQ = fx * (bh - fy), wR = (bw - fx) * fy, wS = fx * fy;
            const int total = bw * bh;
            // Runs once per plane, with pick unpacking that plane's colour from each corner word.
            // Channels are widened to 8 bits before mixing, so opaque and translucent blocks blend
            // on one scale; half the total is added to round.
            auto blend = [&](Rgba (*pick)(uint32_t)) {
                const Rgba p = pick(cP), q = pick(cQ), r = pick(cR), s = pick(cS);
                Rgba out;
                out.r = (p.r * wP + q.r * wQ + r.r * wR + s.r * wS + total / 2) / total;
                out.g = (p.g * wP + q.g * wQ + r.g * wR + s.g * wS + total / 2) / total;
                out.b = (p.b * wP + q.b * wQ + r.b * wR + s.b * wS + total / 2) / total;
                out.a = (p.a * wP + q.a * wQ + r.a * wR + s.a * wS + total / 2) / total;
                return out;
            };
            const Rgba a = blend(ColorA), b = blend(ColorB);
            bool punch = false;
            // Weight 0 is pure A and 8 pure B; A = 0 and B = 255 at weight 3 give 765 / 8 = 95.
            const int w = level.Weight(x, y, punch);
            uint8_t* o = output + (uint64_t(y) * width + x) * 4;
            o[0] = uint8_t((a.r * (8 - w) + b.r * w) / 8);
            o[1] = uint8_t((a.g * (8 - w) + b.g * w) / 8);
            o[2] = uint8_t((a.b * (8 - w) + b.b * w) / 8);
            // A punch-through texel keeps its mixed colour and loses only its alpha.
            o[3] = punch ? 0 : uint8_t((a.a * (8 - w) + b.a * w) / 8);
        }
    }
}

} // namespace VelkorEngine
