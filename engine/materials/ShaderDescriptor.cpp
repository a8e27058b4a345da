/*
 * Holds a material's blend settings and texture layers, filled either from a file through Read or
 * in code through the Add methods. Read checks the size, signature and version before it stores
 * any field, and the path constructors turn its FileError into a logged Error. Once the layers
 * exist, SelectLayerFrame tells which texture and which atlas cell a frame uses, GetTextureName
 * gives the file name for a frame, and GetKey condenses the layer list into one string. Layer
 * order matters, since the index returned by an Add method is the position in the list.
 */
#include "engine/materials/ShaderDescriptor.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"

#include <algorithm>
#include <cstring>

namespace VelkorEngine {

namespace {

// The smallest stored layer: every fixed field plus an empty name's count.
constexpr uint32_t kMinimumLayerBytes = 1 + 4 + 4 + 4 + 2 + 4 + 4 + 1;

FileError FormatError(const std::string& path)
{
    return FileError(L"Incorrect '" + ToWide(path) + L"' file format");
}

} // namespace

uint32_t ShaderLayer::AnimationFrameCount() const
{
    return frameCount == 0 ? 1u : frameCount;
}

uint32_t ShaderLayer::TextureSlotCount() const
{
    // Any kind other than LayerFrameFiles counts as one texture, so an atlas keeps a single slot
    // however many frames it plays.
    return kind == LayerFrameFiles ? AnimationFrameCount() : 1u;
}

LayerFrame SelectLayerFrame(const ShaderLayer& layer, uint32_t frame, uint32_t animationFrameCount)
{
    LayerFrame result;
    if (layer.columns <= 1 || layer.rows <= 1 || animationFrameCount <= 1) {
        // The slot count is at least 1, so the subtraction cannot wrap. Frame 9 of a four-file
        // series gives texture 3, while a single texture gives 0 for any frame.
        result.textureIndex = std::min(frame, layer.TextureSlotCount() - 1);
        return result;
    }
    // A grid atlas: one texture, the cell chosen by the texture transform.
    const uint64_t cells = uint64_t(layer.columns) * layer.rows;
    // The product is formed in 64 bits because two 32-bit grid sizes can overflow 32. Clamping to
    // the last cell also keeps the row subtraction below from going under zero.
    const uint64_t f = std::min<uint64_t>(frame, cells - 1);
    const uint32_t column = uint32_t(f % layer.columns);
    // Frames run left to right from the top row, while texture rows count from the bottom. With 4
    // columns and 2 rows, frame 5 lands in column 1 and row 2 - 1 - 1 = 0.
    const uint32_t row = layer.rows - 1 - uint32_t(f / layer.columns);
    result.atlas = true;
    result.scaleU = (1.0f / float(layer.columns)) * 0.999f;
    result.scaleV = (1.0f / float(layer.rows)) * 0.999f;
    // Dividing by 0.999 recovers the full cell width, so the margin shifts the start without
    // moving the cell. For column 1 of 4 the scale is 0.24975 and the offset 0.250125, so sampling
    // ends at 0.499875, just short of the next cell at 0.5.
    result.offsetU = (float(column) + 0.0005f) * result.scaleU / 0.999f;
    result.offsetV = (float(row) + 0.0005f) * result.scaleV / 0.999f;
    return result;
}

ShaderDescriptor::ShaderDescriptor() = default;
ShaderDescriptor::ShaderDescriptor(const ShaderDescriptor& other) = default;
ShaderDescriptor& ShaderDescriptor::operator=(const ShaderDescriptor& other) = default;
ShaderDescriptor::~ShaderDescriptor() = default;

ShaderDescriptor::ShaderDescriptor(const std::string& path)
{
    try {
        FileManager* files = FileManager::instance;
        if (files == nullptr)
            throw FileError(L"Failed to open '" + ToWide(path) + L"' file");
        std::unique_ptr<FileBinary> file = files->OpenFile(path, FilePreloadLimit, false);
        Read(*file, path);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        throw Error(error.message);
    }
}

ShaderDescriptor::ShaderDescriptor(FileBinary& file, const std::string& path)
{
    try {
        Read(file, path);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        throw Error(error.message);
    }
}

void ShaderDescriptor::Read(FileBinary& file, const std::string& path)
{
    // The reads below consume the file in its stored order, so none of them can be moved or
    // dropped without shifting all that follow.
    const uint32_t storedSize = ReadU32(file);
    char magic[5];
    for (char& c : magic)
        c = char(ReadU8(file));
    const uint32_t version = ReadU32(file);
    // The signature has no terminating zero in the file, hence a comparison of exactly five bytes.
    // Size and signature are judged before the version, so a foreign file is reported as a wrong
    // format rather than a wrong version.
    if (std::memcmp(magic, "VESRF", 5) != 0 || storedSize != file.GetSize())
        throw FormatError(path);
    if (version != FileVersion)
        throw FileError(L"Incorrect '" + ToWide(path) + L"' format version, current is " +
                        UIntToWString(FileVersion));

    filtering = ReadU8(file) != 0;
    alphaBlend = ReadU8(file) != 0;
    blendSource = ReadU32(file);
    blendDestination = ReadU32(file);
    // The fixed fields and an empty name's count come to 24 bytes. With 100 bytes remaining, a
    // count of 4 passes and a count of 5 raises the format error.
    const uint32_t layerCount = ReadU32(file);
    // Each layer takes at least its fixed fields: a count the file cannot
    // hold is a broken file, not a reason to reserve memory for it.
    if (layerCount > file.GetRemaining() / kMinimumLayerBytes)
        throw FormatError(path);
    layers.clear();
    layers.reserve(layerCount);

    const std::string folder = GetFolderPart(path);
    for (uint32_t i = 0; i < layerCount; ++i) {
        ShaderLayer& layer = layers.emplace_back();
        layer.mipMaps = ReadU8(file) != 0;
        layer.kind = ReadU32(file);
        layer.columns = ReadU32(file);
        layer.rows = ReadU32(file);
        layer.frameCount = ReadU16(file);
        layer.framesPerSecond = ReadF32(file);
        layer.wrap = ReadU32(file);
        layer.textureName = ReadCountedString(file);
        // A bare name lies beside the material file; a name with a folder is
        // a data path from the base folder. A material without a folder
        // leaves bare names as they are.
        if (!layer.textureName.empty() && layer.textureName.find('\\') == std::string::npos && !folder.empty())
            layer.textureName = folder + "\\" + layer.textureName;
    }
}

uint32_t ShaderDescriptor::AddTexture(const std::string& textureName, bool mipMaps, bool clamp)
{
    ShaderLayer& layer = layers.emplace_back();
    layer.mipMaps = mipMaps;
    layer.kind = LayerSingleTexture;
    layer.columns = 1;
    layer.rows = 1;
    // One frame in a 1 by 1 grid makes SelectLayerFrame take its plain texture path, never the
    // atlas one.
    layer.frameCount = 1;
    layer.framesPerSecond = 0.0f;
    // The stored field has the opposite sense to the parameter: clamp true is written as 0, repeat
    // as 1.
    layer.wrap = clamp ? 0 : 1;
    layer.textureName = textureName;
    return uint32_t(layers.size() - 1);
}

uint32_t ShaderDescriptor::AddAnimatedTexture(const std::string& textureName, uint16_t frameCount,
                                              float framesPerSecond, bool mipMaps, bool clamp)
{
    ShaderLayer& layer = layers.emplace_back();
    layer.mipMaps = mipMaps;
    // This kind makes the layer hold one texture per frame and makes GetTextureName number the
    // name, so textureName must already be that of frame 0.
    layer.kind = LayerFrameFiles;
    layer.columns = 1;
    layer.rows = 1;
    layer.frameCount = frameCount;
    layer.framesPerSecond = framesPerSecond;
    layer.wrap = clamp ? 0 : 1;
    layer.textureName = textureName;
    return uint32_t(layers.size() - 1);
}

uint32_t ShaderDescriptor::AddAtlasTexture(uint32_t columns, uint32_t rows, const std::string& textureName,
                                           uint16_t frameCount, float framesPerSecond, bool mipMaps, bool clamp)
{
    ShaderLayer& layer = layers.emplace_back();
    layer.mipMaps = mipMaps;
    // The grid must have more than one column and more than one row to animate by cells. A
    // frameCount below columns times rows leaves the last cells unplayed.
    layer.kind = LayerGridAtlas;
    layer.columns = columns;
    layer.rows = rows;
    layer.frameCount = frameCount;
    layer.framesPerSecond = framesPerSecond;
    layer.wrap = clamp ? 0 : 1;
    layer.textureName = textureName;
    return uint32_t(layers.size() - 1);
}

std::string ShaderDescriptor::GetTextureName(uint32_t layerIndex, uint32_t frame) const
{
    if (layerIndex >= layers.size())
        return {};
    const ShaderLayer& layer = layers[layerIndex];
    std::string name = layer.textureName;
    if (layer.kind == LayerFrameFiles && !name.empty()) {
        const std::string digits = UIntToString(frame);
        // Only as many characters are replaced as the number has digits, which keeps leading
        // zeros: "fire00" becomes "fire07" for frame 7 and "fire12" for frame 12. The name must
        // therefore end in enough digits for the highest frame number.
        if (name.size() >= digits.size())
            name.replace(name.size() - digits.size(), digits.size(), digits);
    }
    return name;
}

std::string ShaderDescriptor::GetKey() const
{
    // The key holds zero bytes inside it, so it must be compared as a whole std::string, not as a
    // C string. Layers "a" with 4 frames and "b" with 1 give "4_a", a zero, "1_b", a zero.
    std::string key;
    for (const ShaderLayer& layer : layers) {
        key += UShortToString(layer.frameCount);
        key += '_';
        key += layer.textureName;
        key += '\0';
    }
    return key;
}

void ShaderDescriptor::ClearLayers()
{
    // Filtering and blend settings stay as they are; the Add methods then hand out indices from 0
    // again.
    layers.clear();
}

} // namespace VelkorEngine
