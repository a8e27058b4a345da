#pragma once
// The memory side of a device texture: which files make up a texture name,
// its size and format before any pixel is read, the pixels themselves (a
// colour picture with an optional alpha companion, or the levels of a DDS or
// PVR file), padding to power-of-two sides, the device's size limits and the
// mip chain. The texture table "data\textures.tsf" lists names with their
// file suffixes and sizes so textures loaded on first use know their size
// without opening a file.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/render/VideoSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class FileBinary;
class Image;

enum TextureFormat : uint32_t {
    TextureFormatRGB = 1,
    TextureFormatRGBA = 3,
    TextureFormatRGBA4444 = 4,
    TextureFormatRGBA5551 = 5,
    TextureFormatDXT1 = 7,
    TextureFormatDXT2 = 8,
    TextureFormatDXT3 = 9,
    TextureFormatDXT4 = 10,
    TextureFormatDXT5 = 11,
    TextureFormatPVRTC2 = 12,
    TextureFormatPVRTC4 = 13,
};

struct TextureRecord {
    std::string name;
    std::string colorSuffix;
    std::string alphaSuffix;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    uint32_t format = 0;
    uint8_t flag = 0;
};

class TextureInfoBox : public GlobalPointerHolder<TextureInfoBox> {
public:
    static constexpr const char* kFileName = "data\\textures.tsf";
    static constexpr uint32_t kVersion = 100;

    // Reads the table; a missing or malformed file is logged and leaves the
    // table with the records read so far.
    TextureInfoBox();
    // An empty table (tests, tools).
    explicit TextureInfoBox(std::nullptr_t) {}
    virtual ~TextureInfoBox();

    // Reads the table from an open file. Raises FileError for a malformed
    // table; the records read before the fault stay.
    void Read(FileBinary& file);

    // The record of `name` (first of equal names) or null. Without a record
    // the colour file is probed (.dds, .jpg, .tga, .png, .bmp) and, for a
    // .jpg or .bmp colour file, an "_alpha" companion (.tga, .jpg, .bmp).
    const TextureRecord* FindTextureFiles(const std::string& name, std::string* colorPath,
                                          std::string* alphaPath) const;

    std::vector<TextureRecord> records;
};

// The smallest power of two not below n (1 for 0), 32768 above 32768.
uint32_t NextPowerOfTwo(uint32_t n);
bool IsPowerOfTwo(uint32_t n);
// Half-size copy averaging 2 x 2 blocks; the alpha image (when given)
// supplies the alpha byte and makes the result 32-bit.
void DownsampleImage(Image& destination, const Image& source, const Image* alpha);

class TextureImage {
public:
    TextureImage(const std::string& name, bool mipMaps, bool showMipMaps);
    TextureImage(std::unique_ptr<Image> colorImage, std::unique_ptr<Image> alphaImage, bool mipMaps,
                 bool showMipMaps);
    virtual ~TextureImage();
    TextureImage(const TextureImage&) = delete;
    TextureImage& operator=(const TextureImage&) = delete;

    void ReadInfo();
    void Load();
    void GenerateMipMaps();
    void FreeImages();

    // Levels the pixels make up: the colour image and its mip levels, or the
    // mip levels alone when there is no colour image.
    uint32_t LevelCount() const;
    // Level i of the device texture, and whether the alpha image applies to it.
    const Image* LevelImage(uint32_t level) const;

    VideoSettings settings;
    std::string name;
    std::string colorPath;
    std::string alphaPath;
    bool fromFile = false;
    std::unique_ptr<Image> colorImage;
    std::unique_ptr<Image> alphaImage;
    bool tableFlag = false;
    bool mipMaps = false;
    bool showMipMaps = false;
    std::vector<std::unique_ptr<Image>> mipLevels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    uint32_t format = 0;

private:
    bool LoadDDS();
    bool LoadPVR();
    void UseCheckerboard();
};

// The device limits the texture images scale down to (no limit without a
// render system).
uint32_t MaxTextureWidth();
uint32_t MaxTextureHeight();

} // namespace VelkorEngine
