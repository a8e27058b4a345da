/*
 * Loads bitmap fonts from font files and shares them between names. A GUIFont obtains its shader,
 * reads glyph records and kerning pairs, then sorts the glyphs by code so that lookups can search
 * by halving. Init must come before Read, which needs to know whether the texture has several
 * frames, and Finish must follow even a failed Read. GUIFontManager owns the fonts through two
 * maps, by name and by file path; several names can lead to one font, which is deleted when its
 * last name is removed or with the manager.
 */
#include "engine/gui/GUIFont.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"

#include <algorithm>
#include <cstring>

namespace VelkorEngine {

namespace {

constexpr uint32_t kFontPreloadLimit = 0x800000;
constexpr uint16_t kSpaceCode = 32;

[[noreturn]] void RaiseFormatError(const std::string& path)
{
    throw FileError(L"Incorrect '" + ToWide(path) + L"' file format");
}

// Raises the format error unless `count` items of `itemSize` bytes can still
// be read: a count read from the file is never trusted for a loop or an
// allocation before this check.
void RequireBytes(FileBinary& file, uint64_t count, uint64_t itemSize, const std::string& path)
{
    // The product is formed in 64 bits, so a 32-bit count times 4 cannot wrap round and pass the
    // test.
    if (count * itemSize > uint64_t(file.GetRemaining()))
        RaiseFormatError(path);
}

// Extends the sign of the byte: 0x41 stays 0x0041, but 0xC0 becomes 0xFFC0. Kerning keys of
// version 300 files are stored in this form.
uint16_t WidenSignedByte(char byte)
{
    return uint16_t(int16_t(static_cast<signed char>(byte)));
}

} // namespace

// A FileError is logged and not passed on, so the caller gets a usable font holding whatever was
// read, possibly no glyphs at all.
GUIFont::GUIFont(const ShaderDescriptor& source, bool animatedTexture, Camera* fontCamera, const std::string& path)
    : camera(fontCamera)
{
    Init(source, animatedTexture);
    try {
        if (FileManager::instance == nullptr)
            throw FileError(L"Failed to open '" + ToWide(path) + L"' file");
        std::unique_ptr<FileBinary> file = FileManager::instance->OpenFile(path, kFontPreloadLimit, false);
        Read(*file, path);
    } catch (const FileError& error) {
        LogErrorW(error.message);
    }
    Finish();
}

GUIFont::GUIFont(const ShaderDescriptor& source, bool animatedTexture, Camera* fontCamera, FileBinary& file,
                 const std::string& path)
    : camera(fontCamera)
{
    Init(source, animatedTexture);
    try {
        Read(file, path);
    } catch (const FileError& error) {
        LogErrorW(error.message);
    }
    Finish();
}

// The glyphs are owned here as plain pointers. The shader belongs to its manager, so it is given
// back rather than deleted, and only while that manager exists.
GUIFont::~GUIFont()
{
    for (auto& entry : glyphs)
        delete entry.second;
    glyphs.clear();
    if (shader != nullptr && ShaderManager::instance != nullptr)
        ShaderManager::instance->ReleaseShader(shader);
    shader = nullptr;
}

void GUIFont::Init(const ShaderDescriptor& source, bool animatedTexture)
{
    descriptor = source;
    if (ShaderManager::instance != nullptr)
        shader = ShaderManager::instance->GetShader(source, ShaderSharedAnimated, !animatedTexture, false);
    // A material without a texture layer counts as one frame.
    const uint32_t frames = source.layers.empty() ? 1u : source.layers[0].AnimationFrameCount();
    // Read uses this to give glyphs their frame, so it has to be set before reading starts.
    multiFrame = frames > 1;
    frameCounts.assign(frames, 0);
    frameNextIndices.assign(frames, 0);
    frameModels.assign(frames, nullptr);
}

// Reads the file strictly in sequence; a field skipped or read at the wrong version shifts all
// that follow. An error leaves the glyphs read so far in place.
void GUIFont::Read(FileBinary& file, const std::string& path)
{
    const uint32_t storedSize = ReadU32(file);
    char magic[5] = {};
    file.Read(1, magic, 5);
    // The stored size counts the whole file, its own four bytes included, so a truncated or
    // extended file is refused here.
    if (std::memcmp(magic, "VEFNT", 5) != 0 || storedSize != file.GetSize())
        RaiseFormatError(path);
    const uint32_t fileVersion = ReadU32(file);
    if (fileVersion != 202 && fileVersion != 203 && fileVersion != 300 && fileVersion != 301)
        RaiseFormatError(path);
    // Set only for an accepted version; otherwise it stays 0.
    version = fileVersion;
    // Old versions are reported but still read.
    if (fileVersion == 202 || fileVersion == 203)
        LogErrorW(L"Deprecated '" + ToWide(path) + L"' format version, current is " + UIntToWString(CurrentVersion));
    const bool modern = fileVersion >= 300;

    glyphCount = ReadU32(file);
    for (uint32_t i = 0; i < glyphCount; ++i) {
        // Held by a unique_ptr until it enters the table, so a glyph is freed if a read throws
        // midway or its record is skipped.
        auto glyph = std::make_unique<GUIGlyph>();
        const uint16_t code = ReadU16(file);
        glyph->u = ReadF32(file);
        glyph->v = ReadF32(file);
        glyph->uvWidth = ReadF32(file);
        glyph->uvHeight = ReadF32(file);
        glyph->aspect = ReadF32(file);
        // A record takes 22 bytes in version 203, 23 in version 202 with its typeable byte, and 38
        // from version 300 on. Fields missing from a version keep their defaults, so glyphs are
        // typeable outside 202.
        if (modern) {
            glyph->xOffset = ReadF32(file);
            glyph->word1 = ReadU32(file);
            glyph->word2 = ReadU32(file);
            glyph->advance = ReadI32(file);
        }
        if (fileVersion == 202)
            glyph->typeable = ReadU8(file) != 0;
        maximumAspect = std::max(maximumAspect, glyph->aspect);
        // The space is dropped only after its whole record is read, which keeps the next record
        // aligned. Its aspect still counts towards maximumAspect, but FindGlyph returns null for
        // it.
        if (code == kSpaceCode)
            continue;
        // With several frames, the record's index is the frame. Skipped spaces count too: if
        // record 0 is the space, record 1 still uses frame 1.
        glyph->frameIndex = multiFrame ? int32_t(i) : 0;
        glyphs.emplace_back(code, glyph.release());
    }
    // Versions 202 and 203 end after the glyphs, so their fonts have no kerning and their metric
    // words stay 0.
    if (!modern)
        return;

    if (fileVersion == 300) {
        const uint32_t keyCount = ReadU32(file);
        // Every key takes at least its count byte.
        RequireBytes(file, keyCount, 1, path);
        std::vector<std::string> keys(keyCount);
        if (keyCount > 0)
            ReadStringArray(file, keys.data(), keyCount);
        const uint32_t valueCount = ReadU32(file);
        // There may be more values than keys. The surplus is read as well, to reach the metric
        // words behind it, and then ignored.
        if (valueCount < keyCount)
            RaiseFormatError(path);
        RequireBytes(file, valueCount, 4, path);
        std::vector<int32_t> values(valueCount);
        for (uint32_t i = 0; i < valueCount; ++i)
            values[i] = ReadI32(file);
        for (uint32_t i = 0; i < keyCount; ++i) {
            const std::string& key = keys[i];
            // A key's first two bytes name the pair; a missing byte counts as 0. If a pair occurs
            // twice, the later value replaces the earlier one.
            const uint16_t first = key.size() > 0 ? WidenSignedByte(key[0]) : 0;
            const uint16_t second = key.size() > 1 ? WidenSignedByte(key[1]) : 0;
            kerning[{first, second}] = values[i];
        }
    } else {
        const uint32_t wordCount = ReadU32(file);
        RequireBytes(file, wordCount, 4, path);
        std::vector<uint32_t> words(wordCount);
        for (uint32_t i = 0; i < wordCount; ++i)
            words[i] = ReadU32(file);
        const uint32_t valueCount = ReadU32(file);
        // Each value needs two words, so 3 values need at least 6. The product is widened because
        // 0x80000000 * 2 would wrap to 0 in 32 bits.
        if (uint64_t(wordCount) < uint64_t(valueCount) * 2)
            RaiseFormatError(path);
        RequireBytes(file, valueCount, 4, path);
        for (uint32_t i = 0; i < valueCount; ++i) {
            const int32_t value = ReadI32(file);
            // Value i belongs to words 2i and 2i + 1, so value 2 uses words 4 and 5; only the low
            // 16 bits of each are the character code.
            kerning[{uint16_t(words[2 * std::size_t(i)] & 0xFFFF), uint16_t(words[2 * std::size_t(i) + 1] & 0xFFFF)}] =
                value;
        }
    }
    metricA = ReadU32(file);
    metricB = ReadU32(file);
    metricC = ReadU32(file);
    metricD = ReadU32(file);
    metricE = ReadU32(file);
    metricF = ReadU32(file);
    metricG = ReadU32(file);
    metricH = ReadU32(file);
}

// The sort is stable, so records with the same code keep their file order and FindGlyph returns
// the first of them.
void GUIFont::Finish()
{
    // Sorted also after a failed read, so the binary search of FindGlyph
    // stays valid over whatever was read.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    color[0] = color[1] = color[2] = color[3] = 1.0f;
}

// Narrows to the first entry whose code is not below the one sought, then checks for equality.
// Among codes 65, 66 and 70, a search for 66 ends at index 1; one for 67 ends at index 2, holds 70
// there and gives null.
const GUIGlyph* GUIFont::FindGlyph(uint16_t code) const
{
    std::size_t count = glyphs.size();
    std::size_t first = 0;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (glyphs[first + half].first < code) {
            first = first + half + 1;
            count = count - half - 1;
        } else {
            count = half;
        }
    }
    if (first < glyphs.size() && glyphs[first].first == code)
        return glyphs[first].second;
    return nullptr;
}

// The order of the pair matters: first and second swapped is a different entry. Pairs not listed
// give 0.
int32_t GUIFont::GetKerning(uint16_t first, uint16_t second) const
{
    auto found = kerning.find({first, second});
    return found != kerning.end() ? found->second : 0;
}

// Gives 0 for codes without a glyph, the space among them.
int32_t GUIFont::GetGlyphAdvance(uint16_t code) const
{
    const GUIGlyph* glyph = FindGlyph(code);
    return glyph != nullptr ? glyph->advance : 0;
}

GUIFontManager::GUIFontManager(Camera* guiCamera) : camera(guiCamera) {}

// A font can stand under several names and also under its path, so the pointers are gathered
// without repeats first; deleting while walking the maps would free a shared font more than once.
GUIFontManager::~GUIFontManager()
{
    std::vector<GUIFont*> distinct;
    for (auto& [name, font] : names)
        if (std::find(distinct.begin(), distinct.end(), font) == distinct.end())
            distinct.push_back(font);
    for (auto& [path, font] : files)
        if (std::find(distinct.begin(), distinct.end(), font) == distinct.end())
            distinct.push_back(font);
    names.clear();
    files.clear();
    for (GUIFont* font : distinct)
        delete font;
}

// When the path is already loaded, the new name gets the existing font, and the descriptor and
// animatedTexture passed here have no effect.
GUIFont* GUIFontManager::AddFont(bool animatedTexture, const std::string& name, const std::string& path,
                                 const ShaderDescriptor& descriptor)
{
    if (names.count(name) != 0)
        return nullptr;
    // A reference to the map's slot: a new path makes a null entry, which is filled in below.
    GUIFont*& font = files[path];
    if (font == nullptr)
        font = new GUIFont(descriptor, animatedTexture, camera, path);
    names[name] = font;
    return font;
}

GUIFont* GUIFontManager::GetFont(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    auto found = names.find(name);
    return found != names.end() ? found->second : nullptr;
}

// If two names share a font, removing the first just unbinds it; removing the second deletes the
// font, and pointers obtained from GetFont are then invalid. Unknown names are ignored.
void GUIFontManager::RemoveFont(const std::string& name)
{
    auto found = names.find(name);
    if (found == names.end())
        return;
    GUIFont* font = found->second;
    names.erase(found);
    for (const auto& [other, bound] : names)
        if (bound == font)
            return;
    // The path entry must go too, or a later AddFont for that path would hand out the deleted font
    // instead of reading the file again.
    for (auto it = files.begin(); it != files.end();) {
        if (it->second == font)
            it = files.erase(it);
        else
            ++it;
    }
    delete font;
}

} // namespace VelkorEngine
