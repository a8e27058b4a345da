#pragma once
// Readers of pre-built texture files. DDS files carry DXT1 to DXT5 block data
// behind the 128-byte header: as one raw snappy stream of level 0 when the
// card takes the format (the blocks go to the device still compressed), or
// as plain blocks level after level for the software decoder used when no
// render system exists. PVR files (52-byte header) carry PVRTC or plain RGBA
// levels, decoded here into 32-bit images.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class FileBinary;
class Image;

class FileDDS {
public:
    static constexpr uint32_t kHeaderSize = 128;
    static constexpr uint32_t kPreloadLimit = 0x800000;
    // The largest compressed level accepted (the shared read buffer's size).
    static constexpr uint32_t kMaxPayload = 0x400000;

    static constexpr uint32_t FlagHeight = 0x2;
    static constexpr uint32_t FlagWidth = 0x4;
    static constexpr uint32_t FlagMipMapCount = 0x20000;
    static constexpr uint32_t FlagDepth = 0x800000;
    static constexpr uint32_t PixelFourCC = 0x4;
    static constexpr uint32_t PixelRGB = 0x40;

    // Opens the file and reads the header; raises FileError.
    explicit FileDDS(const std::string& path);
    explicit FileDDS(std::unique_ptr<FileBinary> file);
    virtual ~FileDDS();

    // Reads one level into the image; a failure is logged, the image reset
    // and the result false.
    bool ReadLevel(uint32_t level, Image& image);
    // Bytes of a level (0 for an unknown FourCC); saturates instead of wrapping.
    uint32_t LevelSize(uint32_t level) const;
    uint32_t Width() const { return (flags & FlagWidth) ? width : 1; }
    uint32_t Height() const { return (flags & FlagHeight) ? height : 1; }
    // The header's count, but no more than halving the longer side down to
    // one texel gives: every level past that would read the same bytes again.
    uint32_t LevelCount() const;
    // 8 for DXT1, 16 for DXT2 to DXT5, 0 for anything else.
    uint32_t BlockBytes() const;
    // 1 to 5 for "DXT1" to "DXT5", 0 otherwise.
    uint32_t DxtNumber() const;

    std::unique_ptr<FileBinary> file;
    uint32_t magic = 0;
    uint32_t headerSize = 0;
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t pitchOrLinearSize = 0;
    uint32_t depth = 0;
    uint32_t mipMapCount = 0;
    uint8_t reserved1[44] = {};
    uint32_t pixelFormatSize = 0;
    uint32_t pixelFormatFlags = 0;
    uint32_t fourCC = 0;
    uint32_t rgbBitCount = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    uint32_t caps[4] = {};
    uint32_t reserved2 = 0;
    uint32_t formatCode = 0;

private:
    void ReadHeader();
    void LevelSize3(uint32_t level, uint32_t& w, uint32_t& h) const;
    uint64_t LevelOffset(uint32_t level) const;
    void ReadCompressed(uint32_t level, uint32_t w, uint32_t h, Image& image);
    void ReadSoftware(uint32_t w, uint32_t h, Image& image);
    void ReadMasked(uint32_t w, uint32_t h, Image& image);
};

class FilePVR {
public:
    static constexpr uint32_t kHeaderSize = 52;
    static constexpr uint32_t FlagMipMaps = 0x100;

    explicit FilePVR(const std::string& path);
    explicit FilePVR(std::unique_ptr<FileBinary> file);
    virtual ~FilePVR();

    bool ReadLevel(uint32_t level, Image& image);
    uint32_t LevelSize(uint32_t width, uint32_t height) const;
    uint32_t PixelType() const { return header.pixelFormatAndFlags & 0xFF; }

    struct Header {
        uint32_t headerSize = 0;
        uint32_t height = 0;
        uint32_t width = 0;
        uint32_t mipMapCount = 0;
        uint32_t pixelFormatAndFlags = 0;
        uint32_t dataSize = 0;
        uint32_t bitsPerPixel = 0;
        uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
        uint32_t tag = 0;
        uint32_t surfaceCount = 0;
    };

    std::unique_ptr<FileBinary> file;
    Header header;
    uint32_t mipLevelCount = 0;
    std::vector<uint8_t> data;
    uint32_t formatCode = 0;

private:
    void ReadWhole();
    // Levels a chain from the header's size can have at most (the longer
    // side halved down to one texel).
    uint32_t LevelBound() const;
    // Levels from the first whose whole data lies within the file.
    uint32_t LevelsInData() const;
};

// Decodes PVRTC data of width x height texels (at least 16 x 8 for 2 bpp,
// 8 x 8 for 4 bpp) into R, G, B, A bytes; `compressed` must hold the whole
// level and `output` width x height x 4 bytes. Widths and heights are
// powers of two.
void PvrtcDecompress(const uint8_t* compressed, bool twoBitsPerPixel, uint32_t width, uint32_t height,
                     uint8_t* output);

// Decodes one 4 x 4 block (dxt 1 to 5; 2 decodes as 3, 4 as 5) into 16
// texels of R, G, B, A, row after row.
void DecodeDxtBlock(uint32_t dxt, const uint8_t* block, uint8_t rgba[64]);

} // namespace VelkorEngine
