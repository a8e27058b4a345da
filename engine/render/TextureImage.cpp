/*
 * Resolves a texture name to its files, reads size and format, and turns the files into pictures
 * ready for the device. The table, or a probe of the disk, fills the paths; ReadInfo may then give
 * the size early, while Load settles the final pixels. DDS and PVR files supply their own levels
 * and skip the later steps. Other pictures are matched with their alpha, padded, limited and then
 * reduced level by level. A picture that cannot be read becomes a checkerboard, so Load ends with
 * a colour image in place.
 */
#include "engine/render/TextureImage.h"

#include "engine/core/PowerOfTwo.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureFiles.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace VelkorEngine {

namespace {

// Gives the text after the last dot with its case kept, or an empty string without a dot;
// "data/wall.dds" gives "dds".
std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool DataFileExists(const std::string& path)
{
    // Without a file manager every probe fails, so FindTextureFiles falls back to its default
    // ".bmp" path.
    if (FileManager::instance)
        return FileManager::instance->FileExists(path);
    return false;
}

} // namespace

// A limit of 0 counts as unset. The largest 32-bit value then stands for "no limit", so callers
// can pass the result to std::min without a special case.
uint32_t MaxTextureWidth()
{
    RenderSystem* rs = RenderSystem::instance;
    return rs && rs->maxTextureWidth ? rs->maxTextureWidth : std::numeric_limits<uint32_t>::max();
}

uint32_t MaxTextureHeight()
{
    RenderSystem* rs = RenderSystem::instance;
    return rs && rs->maxTextureHeight ? rs->maxTextureHeight : std::numeric_limits<uint32_t>::max();
}

// ---- TextureInfoBox ----------------------------------------------------------------

TextureInfoBox::TextureInfoBox()
{
    // Errors end here, so a texture table that cannot be read does not stop construction; names
    // without a record are probed on disk instead.
    try {
        std::unique_ptr<FileBinary> file;
        if (FileManager::instance)
            file = FileManager::instance->OpenFile(kFileName, 0, false);
        else
            file = std::make_unique<FileBinary>(ToWide(kFileName), false, 0, false);
        Read(*file);
    } catch (const FileError& e) {
        LogErrorW(e.message);
    }
}

TextureInfoBox::~TextureInfoBox() = default;

// Layout: a 32-bit file size, five magic bytes, a 32-bit version, a 32-bit record count, then the
// records back to back. The stored size must equal the real one, which catches truncated files
// before any record is parsed.
void TextureInfoBox::Read(FileBinary& file)
{
    const std::wstring formatError = L"Incorrect '" + ToWide(kFileName) + L"' file format";
    const uint32_t size = ReadU32(file);
    char magic[5];
    for (char& c : magic)
        c = static_cast<char>(ReadU8(file));
    if (std::memcmp(magic, "VETSF", 5) != 0 || size != file.GetSize())
        throw FileError(formatError);
    const uint32_t version = ReadU32(file);
    if (version != kVersion)
        throw FileError(L"Incorrect '" + ToWide(kFileName) + L"' format version, current is " + L"100");
    const uint32_t count = ReadU32(file);
    const uint32_t rest = file.GetRemaining();
    // The records are parsed from memory, so each bound check compares against the bytes really
    // present. Nothing is allocated from the count; one that is too large simply runs out of data
    // and raises the error.
    std::vector<uint8_t> buffer(rest);
    if (rest)
        file.Read(1, buffer.data(), rest);

    // Every record needs at least three one-byte strings and 17 bytes.
    size_t pos = 0;
    // A string is a length byte, then that many bytes including a closing zero: "abc" is stored as
    // 4, 'a', 'b', 'c', 0, and an empty string as 1, 0. The check of the closing zero is what
    // makes the assign from a plain char pointer stop inside the buffer.
    auto readString = [&](std::string& out) {
        if (pos >= buffer.size())
            throw FileError(formatError);
        const uint32_t length = buffer[pos++];
        if (length == 0 || buffer.size() - pos < length || buffer[pos + length - 1] != 0)
            throw FileError(formatError);
        out.assign(reinterpret_cast<const char*>(&buffer[pos]));
        pos += length;
    };
    // Little-endian, whatever the host's byte order. It has no bound check of its own; the caller
    // must first make sure the bytes are there.
    auto readU32 = [&]() {
        uint32_t v = uint32_t(buffer[pos]) | uint32_t(buffer[pos + 1]) << 8 | uint32_t(buffer[pos + 2]) << 16 |
                     uint32_t(buffer[pos + 3]) << 24;
        pos += 4;
        return v;
    };
    for (uint32_t i = 0; i < count; ++i) {
        TextureRecord record;
        readString(record.name);
        readString(record.colorSuffix);
        readString(record.alphaSuffix);
        // Covers the whole fixed part at once: four 32-bit values and one flag byte, 4 * 4 + 1 =
        // 17. The subtraction cannot wrap, as readString never moves pos past the end.
        if (buffer.size() - pos < 17)
            throw FileError(formatError);
        record.width = readU32();
        record.height = readU32();
        record.bits = readU32();
        record.format = readU32();
        record.flag = buffer[pos++];
        records.push_back(std::move(record));
    }
}

// The returned pointer refers into records and is valid only until that vector changes. Either
// output path may be null.
const TextureRecord* TextureInfoBox::FindTextureFiles(const std::string& name, std::string* colorPath,
                                                      std::string* alphaPath) const
{
    // The binary search needs the records in strcmp order of their names. Read keeps the order of
    // the file, so the table must be written sorted.
    auto it = std::lower_bound(records.begin(), records.end(), name,
                               [](const TextureRecord& r, const std::string& n) { return std::strcmp(r.name.c_str(), n.c_str()) < 0; });
    if (it != records.end() && std::strcmp(it->name.c_str(), name.c_str()) == 0) {
        // Suffixes are appended to the name as they stand: "wall" with the suffix ".dds" gives
        // "wall.dds".
        if (colorPath)
            *colorPath = name + it->colorSuffix;
        if (alphaPath)
            *alphaPath = it->alphaSuffix.empty() ? std::string() : name + it->alphaSuffix;
        return &*it;
    }
    // The order of the extensions is the priority: with both a .dds and a .tga on disk, the .dds
    // wins. If none exists the path still gets ".bmp", but found stays empty, so no alpha
    // companion is looked for.
    if (colorPath) {
        std::string found;
        for (const char* ext : {".dds", ".jpg", ".tga", ".png", ".bmp"}) {
            if (DataFileExists(name + ext)) {
                found = ext;
                break;
            }
        }
        *colorPath = name + (found.empty() ? std::string(".bmp") : found);
        if (alphaPath) {
            alphaPath->clear();
            if (found == ".jpg" || found == ".bmp") {
                for (const char* ext : {".tga", ".jpg", ".bmp"}) {
                    if (DataFileExists(name + "_alpha" + ext)) {
                        *alphaPath = name + "_alpha" + ext;
                        break;
                    }
                }
            }
        }
    } else if (alphaPath) {
        alphaPath->clear();
    }
    return nullptr;
}

// ---- helpers -------------------------------------------------------------------------

uint32_t NextPowerOfTwo(uint32_t n)
{
    return PowerOfTwoAtLeast(n, 32768);
}

// False for 0, as the next power of two is 1, and false above 32768, where NextPowerOfTwo stops
// growing.
bool IsPowerOfTwo(uint32_t n)
{
    return NextPowerOfTwo(n) == n;
}

// The destination is reset before the source is read, so the two must be different images. A
// source without enough pixel data leaves the destination created at its new size but with nothing
// averaged into it.
void DownsampleImage(Image& destination, const Image& source, const Image* alpha)
{
    // Sides are halved rounding down but stay at least 1, so an 8 x 1 picture goes to 4 x 1, 2 x 1
    // and 1 x 1.
    const uint32_t w = std::max<uint32_t>(1, source.width / 2);
    const uint32_t h = std::max<uint32_t>(1, source.height / 2);
    const uint32_t srcBpp = source.bits / 8;
    const uint32_t bits = alpha ? 32 : source.bits;
    destination.Reset();
    destination.Create(w, h, bits, true);
    const uint32_t dstBpp = bits / 8;
    if (!source.Pixels() || srcBpp == 0 || uint64_t(source.width) * source.height * srcBpp > source.byteSize)
        return;
    const uint32_t alphaBpp = alpha ? alpha->bits / 8 : 0;
    // The alpha image is sampled at the source's coordinates, so it must be at least as large in
    // both directions. An alpha image that fails this test gives opaque texels instead of reads
    // outside its data.
    const bool alphaOk = alpha && alpha->Pixels() && alphaBpp != 0 && alpha->width >= source.width &&
                         alpha->height >= source.height &&
                         uint64_t(alpha->width) * alpha->height * alphaBpp <= alpha->byteSize;
    uint8_t* out = destination.Pixels();
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t y0 = std::min(2 * y, source.height - 1);
        // With a side of 1 both samples fall on the same row, so the average still has four terms.
        // For an odd side such as 5, the last row is left out: y = 1 reads rows 2 and 3.
        const uint32_t y1 = source.height == 1 ? y0 : std::min(2 * y + 1, source.height - 1);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t x0 = std::min(2 * x, source.width - 1);
            const uint32_t x1 = source.width == 1 ? x0 : std::min(2 * x + 1, source.width - 1);
            const uint32_t xs[4] = {x0, x1, x0, x1};
            const uint32_t ys[4] = {y0, y0, y1, y1};
            uint8_t* d = out + (uint64_t(y) * w + x) * dstBpp;
            auto average = [&](const Image& img, uint32_t bpp, uint32_t channel) {
                uint32_t sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += img.Pixels()[(uint64_t(ys[k]) * img.width + xs[k]) * bpp + channel];
                // Adding 2 rounds to the nearest value: 1, 2, 2, 2 sum to 7 and give 9 / 4 = 2,
                // where plain division would give 1.
                return uint8_t((sum + 2) / 4);
            };
            // A one-byte source is grey. It stays one byte without an alpha image; with one the
            // result is 32-bit and the grey fills the three colour bytes.
            if (srcBpp == 1) {
                const uint8_t g = average(source, 1, 0);
                if (dstBpp == 1) {
                    d[0] = g;
                } else {
                    d[0] = d[1] = d[2] = g;
                }
            } else {
                for (uint32_t c = 0; c < std::min<uint32_t>(3, dstBpp); ++c)
                    d[c] = average(source, srcBpp, c);
                if (dstBpp == 4 && !alpha)
                    d[3] = srcBpp == 4 ? average(source, 4, 3) : 255;
            }
            // A 32-bit alpha image supplies its fourth byte, any other format its first.
            if (alpha && dstBpp == 4)
                d[3] = alphaOk ? average(*alpha, alphaBpp, alphaBpp == 4 ? 3 : 0) : 255;
        }
    }
}

// ---- TextureImage --------------------------------------------------------------------

TextureImage::TextureImage(const std::string& textureName, bool wantMipMaps, bool wantShowMipMaps)
    : settings(BindVideoSettings()), name(textureName), fromFile(true)
{
    // The global mip mapping setting overrides the caller: when it is off, both flags are false.
    mipMaps = *settings.useMipMapping ? wantMipMaps : false;
    showMipMaps = *settings.useMipMapping ? wantShowMipMaps : false;
    const TextureRecord* record = nullptr;
    if (TextureInfoBox::instance) {
        record = TextureInfoBox::instance->FindTextureFiles(name, &colorPath, &alphaPath);
    } else {
        // Without a loaded table, an empty one still does the probing for files.
        TextureInfoBox empty(nullptr);
        empty.FindTextureFiles(name, &colorPath, &alphaPath);
    }
    // A record with nonzero size and bits lets ReadInfo return at once without opening the file.
    if (record) {
        width = record->width;
        height = record->height;
        bits = record->bits;
        format = record->format;
        tableFlag = record->flag != 0;
    }
}

// Takes ownership of both pictures. A missing or empty colour picture becomes a checkerboard, so
// width and height can be read from it right away.
TextureImage::TextureImage(std::unique_ptr<Image> colour, std::unique_ptr<Image> alpha, bool wantMipMaps,
                           bool wantShowMipMaps)
    : settings(BindVideoSettings()), fromFile(false), colorImage(std::move(colour)), alphaImage(std::move(alpha))
{
    mipMaps = *settings.useMipMapping ? wantMipMaps : false;
    showMipMaps = *settings.useMipMapping ? wantShowMipMaps : false;
    if (!colorImage)
        colorImage = std::make_unique<Image>();
    if (colorImage->empty)
        colorImage->MakeCheckerboard();
    width = std::min(colorImage->width, MaxTextureWidth());
    height = std::min(colorImage->height, MaxTextureHeight());
    bits = alphaImage               ? 32
           : colorImage->bits == 32 ? 32
                                    : 24;
    format = bits == 24 ? TextureFormatRGB : TextureFormatRGBA;
}

TextureImage::~TextureImage() = default;

// Does nothing once size and bits are known. If a DDS or PVR file cannot be opened the fields keep
// their values, so a later call tries again.
void TextureImage::ReadInfo()
{
    if (width && height && bits)
        return;
    const std::string ext = Extension(colorPath);
    if (ext == "dds" || ext == "pvr") {
        try {
            uint32_t levelCount = 1;
            if (ext == "dds") {
                FileDDS file(colorPath);
                width = file.Width();
                height = file.Height();
                format = file.formatCode;
                levelCount = file.LevelCount();
            } else {
                FilePVR file(colorPath);
                width = file.header.width;
                height = file.header.height;
                format = file.formatCode;
                levelCount = file.mipLevelCount;
            }
            bits = 32;
            mipMaps = levelCount >= 2;
            if (levelCount < 2)
                showMipMaps = false;
        } catch (const FileError& e) {
            LogMessageW(e.message, MessageNormal);
        }
        return;
    }
    Image header;
    if (!header.Load(colorPath, false) || header.empty)
        header.MakeCheckerboard();
    if (!IsPowerOfTwo(header.width) || !IsPowerOfTwo(header.height))
        LogWarningW(L"Texture Image: '" + ToWide(colorPath) + L"' image size should be power of two");
    width = std::min(header.width, MaxTextureWidth());
    height = std::min(header.height, MaxTextureHeight());
    bits = (header.bits == 32 || alphaImage) ? 32 : 24;
    format = bits == 24 ? TextureFormatRGB : TextureFormatRGBA;
}

// Also drops the mip levels and file-loaded alpha that a failed load may have left, so they do not
// mix with the checkerboard.
void TextureImage::UseCheckerboard()
{
    if (fromFile) {
        colorImage.reset();
        alphaImage.reset();
    }
    mipLevels.clear();
    colorImage = std::make_unique<Image>();
    colorImage->MakeCheckerboard();
}

// A false result can leave a partly filled picture and some levels behind; Load clears them
// through UseCheckerboard. Levels are appended, so mipLevels must be empty on entry.
bool TextureImage::LoadDDS()
{
    try {
        FileDDS file(colorPath);
        colorImage = std::make_unique<Image>();
        if (!file.ReadLevel(0, *colorImage))
            return false;
        const uint32_t n = file.LevelCount();
        if (mipMaps) {
            for (uint32_t level = 1; level < n; ++level) {
                mipLevels.push_back(std::make_unique<Image>());
                if (!file.ReadLevel(level, *mipLevels.back()))
                    return false;
            }
        }
        width = colorImage->width;
        height = colorImage->height;
        bits = colorImage->bits == 32 ? 32 : 24;
        format = file.formatCode;
        mipMaps = n >= 2;
        if (n < 2)
            showMipMaps = false;
        return true;
    } catch (const FileError& e) {
        LogMessageW(e.message, MessageNormal);
    }
    return false;
}

bool TextureImage::LoadPVR()
{
    try {
        FilePVR file(colorPath);
        colorImage = std::make_unique<Image>();
        if (!file.ReadLevel(0, *colorImage))
            return false;
        const uint32_t n = file.mipLevelCount;
        if (mipMaps) {
            for (uint32_t level = 1; level < n; ++level) {
                mipLevels.push_back(std::make_unique<Image>());
                if (!file.ReadLevel(level, *mipLevels.back()))
                    return false;
            }
        }
        width = colorImage->width;
        height = colorImage->height;
        bits = 32;
        format = file.formatCode;
        mipMaps = n >= 2;
        if (n < 2)
            showMipMaps = false;
        return true;
    } catch (const FileError& e) {
        LogMessageW(e.message, MessageNormal);
    }
    return false;
}

// Pictures already in memory are not read again, which is how a texture built from images gets
// through here without a path.
void TextureImage::Load()
{
    if (!colorImage || colorImage->empty) {
        const std::string ext = Extension(colorPath);
        if (ext == "dds" || ext == "pvr") {
            mipLevels.clear();
            // Success returns early: the size, format and levels of the file are used as they are,
            // without padding, limiting or generated levels. After a failure the checkerboard goes
            // on through the steps below like any other picture.
            if (ext == "dds" ? LoadDDS() : LoadPVR())
                return;
            UseCheckerboard();
        } else {
            colorImage = std::make_unique<Image>();
            if (!colorImage->Load(colorPath, true) || colorImage->empty || !colorImage->Pixels())
                colorImage->MakeCheckerboard();
            if (!alphaPath.empty()) {
                alphaImage = std::make_unique<Image>();
                // An unusable alpha file is dropped, and the texture then takes its bits from the
                // colour picture alone.
                if (!alphaImage->Load(alphaPath, true) || alphaImage->empty || !alphaImage->Pixels())
                    alphaImage.reset();
            }
        }
    }

    // Must come before the padding: both pictures are padded to the same sides, so a different
    // alpha size would no longer line up with the colour.
    if (alphaImage && (alphaImage->width != colorImage->width || alphaImage->height != colorImage->height)) {
        LogWarningW(L"Texture Image: '" + ToWide(alphaPath) + L"' image size should be the same as '" +
                    ToWide(colorPath) + L"'");
        alphaImage->Resize(colorImage->width, colorImage->height);
    }

    if (!IsPowerOfTwo(colorImage->width) || !IsPowerOfTwo(colorImage->height)) {
        LogWarningW(L"Texture Image: '" + ToWide(colorPath) + L"' image size should be power of two");
        const uint32_t pw = NextPowerOfTwo(colorImage->width), ph = NextPowerOfTwo(colorImage->height);
        // Pads without scaling, placing the picture at 0, 0 of the larger one: 300 x 200 ends up
        // in 512 x 256.
        auto pad = [&](std::unique_ptr<Image>& image) {
            auto padded = std::make_unique<Image>();
            padded->Create(pw, ph, image->bits, true);
            padded->Blit(0, 0, *image);
            image = std::move(padded);
        };
        pad(colorImage);
        if (alphaImage)
            pad(alphaImage);
    }

    // Each side is limited on its own, so proportions can change: with a limit of 2048, 4096 x
    // 1024 becomes 2048 x 1024.
    if (colorImage->width > MaxTextureWidth() || colorImage->height > MaxTextureHeight()) {
        const uint32_t w = std::min(colorImage->width, MaxTextureWidth());
        const uint32_t h = std::min(colorImage->height, MaxTextureHeight());
        colorImage->Resize(w, h);
        if (alphaImage)
            alphaImage->Resize(w, h);
    }

    width = colorImage->width;
    height = colorImage->height;
    bits = alphaImage               ? 32
           : colorImage->bits == 32 ? 32
                                    : 24;
    format = bits == 24 ? TextureFormatRGB : TextureFormatRGBA;
    // Comes last because the levels are reduced from the padded and limited picture.
    GenerateMipMaps();
}

void TextureImage::GenerateMipMaps()
{
    if (!mipMaps && !showMipMaps)
        return;
    mipLevels.clear();
    if (!colorImage)
        return;
    uint32_t s = std::max(colorImage->width, colorImage->height);
    if (s <= 1)
        return;
    for (;;) {
        auto level = std::make_unique<Image>();
        // Only the first level takes the alpha image. It comes out 32-bit with the alpha in its
        // fourth byte, and the later levels average that byte along.
        if (mipLevels.empty())
            DownsampleImage(*level, *colorImage, alphaImage.get());
        else
            DownsampleImage(*level, *mipLevels.back(), nullptr);
        if (*settings.showMipMaps && (level->bits == 24 || level->bits == 32) && level->Pixels()) {
            const uint32_t bpp = level->bits / 8;
            // Marks the levels so that they stand out on screen: green when mipMaps is set, red
            // when only showMipMaps is. The alpha byte is left alone.
            const uint8_t r = mipMaps ? 0 : 255, g = mipMaps ? 255 : 0;
            for (uint64_t i = 0; i < uint64_t(level->width) * level->height; ++i) {
                uint8_t* p = level->Pixels() + i * bpp;
                p[0] = r;
                p[1] = g;
                p[2] = 0;
            }
        }
        mipLevels.push_back(std::move(level));
        const uint32_t before = s;
        // s is the longer side of the picture just reduced. From 4 the loop adds levels with
        // longer sides 2 and 1, then stops as s reaches 1.
        s /= 2;
        if (before < 2 || s < 2)
            break;
    }
}

// Pictures handed to the constructor are kept, as there is no file to read them from again. Load
// restores whatever is freed here.
void TextureImage::FreeImages()
{
    if (fromFile) {
        colorImage.reset();
        alphaImage.reset();
    }
    mipLevels.clear();
}

uint32_t TextureImage::LevelCount() const
{
    return static_cast<uint32_t>(mipLevels.size()) + (colorImage ? 1u : 0u);
}

const Image* TextureImage::LevelImage(uint32_t level) const
{
    if (colorImage) {
        if (level == 0)
            return colorImage.get();
        // With a colour image present the levels are shifted by one, so level 1 is mipLevels[0].
        // Levels past the end give null.
        --level;
    }
    return level < mipLevels.size() ? mipLevels[level].get() : nullptr;
}

} // namespace VelkorEngine
