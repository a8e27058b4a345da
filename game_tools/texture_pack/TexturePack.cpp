/*
 * Loads a texture pack's layer table and shader, or builds a one-frame pack around a cloned
 * shader, and answers lookups by layer name and by mask pixel. The file constructor and
 * ReadTexturePackFile both process the header first and pass its version to ReadLayerTable, which
 * uses it to decide which fields to read. The map owns layers and frames, so a pointer from
 * GetLayer is valid only while the pack keeps that layer. The shader is obtained from the
 * ShaderManager and released to it.
 */
#include "game_tools/texture_pack/TexturePack.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileFormatHeader.h"
#include "engine/shaders/ShaderManager.h"

#include <algorithm>
#include <utility>

namespace GameTools {

using VelkorEngine::FileBinary;
using VelkorEngine::FileError;
using VelkorEngine::ToWide;

namespace {

// Versions are compared with >=, so a newer layout includes the fields of the older ones.
constexpr uint32_t kFirstVersion = 101;
constexpr uint32_t kMaskVersion = 102;    // frames per second and masks
constexpr uint32_t kRotatedVersion = 103; // rotated flag

// The smallest number of bytes a frame takes in a file of the version.
uint32_t MinFrameBytes(uint32_t version)
{
    // Gives 28 bytes for version 101, 40 for 102 and 41 for 103. It has to change together with
    // the reads in ReadLayerTable, or valid files would be refused.
    uint32_t bytes = 4 + 16 + 8; // texture index, rectangle, offset
    if (version >= kRotatedVersion)
        bytes += 1;
    if (version >= kMaskVersion)
        bytes += 12; // mask size and byte count
    return bytes;
}

// The smallest number of bytes a layer takes: its name count and frame count
// (a layer may hold no frame at all).
uint32_t MinLayerBytes(uint32_t version) { return 1 + 4 + (version >= kMaskVersion ? 4 : 0); }

FileError FormatError(const std::string& path) { return FileError(L"Incorrect '" + ToWide(path) + L"' file format"); }

} // namespace

bool TexturePackFrame::IsMaskHit(uint32_t x, uint32_t y) const
{
    if (mask.empty())
        return true;
    // A size of 0 is handled apart because maskWidth - 1 would wrap to a huge limit. In a 10 by 4
    // mask, pixel (12, 2) clamps to (9, 2), which is bit 29: byte 3, bit 5.
    const uint64_t cx = maskWidth == 0 ? 0 : std::min<uint64_t>(x, maskWidth - 1);
    const uint64_t cy = maskHeight == 0 ? 0 : std::min<uint64_t>(y, maskHeight - 1);
    const uint64_t bit = cx + uint64_t(maskWidth) * cy;
    const uint64_t byte = bit / 8;
    if (byte >= mask.size())
        return false;
    return ((mask[byte] >> (bit % 8)) & 1u) != 0;
}

namespace {

// The layer table behind the header, for the version found there.
void ReadLayerTable(FileBinary& file, uint32_t version, const std::string& path, TexturePackLayerMap& layers)
{
    // Clamped before any size is computed, so the minimum sizes and the field reads follow the
    // same layout.
    if (version < kFirstVersion)
        version = kFirstVersion;
    if (version > kRotatedVersion)
        version = kRotatedVersion;

    const uint32_t layerCount = VelkorEngine::ReadU32(file);
    if (layerCount == 0)
        throw FileError(L"TexturePack ('" + ToWide(path) + L"'): No textures in pack");
    // Bounds the loop by the bytes left: at version 103 a layer takes at least 9, so 100 layers
    // need 900. The 64-bit product cannot wrap.
    if (uint64_t(layerCount) * MinLayerBytes(version) > file.GetRemaining())
        throw FormatError(path);

    for (uint32_t l = 0; l < layerCount; ++l) {
        const std::string name = VelkorEngine::ReadCountedString(file);
        auto layer = std::make_unique<TexturePackLayer>();
        if (version >= kMaskVersion)
            layer->framesPerSecond = VelkorEngine::ReadF32(file);
        const uint32_t frameCount = VelkorEngine::ReadU32(file);
        // A layer may be empty: its sprites show nothing.
        if (uint64_t(frameCount) * MinFrameBytes(version) > file.GetRemaining())
            throw FormatError(path);
        // Reached only once the count is known to fit the remaining bytes, so the reservation
        // stays in proportion to the file.
        layer->frames.reserve(frameCount);
        for (uint32_t f = 0; f < frameCount; ++f) {
            auto frame = std::make_unique<TexturePackFrame>();
            frame->textureIndex = VelkorEngine::ReadI32(file);
            frame->ua = VelkorEngine::ReadF32(file);
            frame->va = VelkorEngine::ReadF32(file);
            frame->ub = VelkorEngine::ReadF32(file);
            frame->vb = VelkorEngine::ReadF32(file);
            // The flag sits between the corners and the offset in the file. The reads must keep
            // this order, since each one starts where the last ended.
            if (version >= kRotatedVersion)
                frame->rotated = VelkorEngine::ReadU8(file) != 0;
            frame->offsetX = VelkorEngine::ReadF32(file);
            frame->offsetY = VelkorEngine::ReadF32(file);
            // For a rotated frame, a stored size of 64 by 32 becomes 32 by 64. The mask bytes are
            // not rearranged, and IsMaskHit takes the swapped width as its row length.
            if (version >= kMaskVersion) {
                frame->maskWidth = VelkorEngine::ReadU32(file);
                frame->maskHeight = VelkorEngine::ReadU32(file);
                // The file holds a rotated frame's mask size as stored; the
                // frame keeps it as shown.
                if (frame->rotated)
                    std::swap(frame->maskWidth, frame->maskHeight);
                // The byte count is not compared with width times height; IsMaskHit answers false
                // for bits beyond it. A count of 0 leaves the mask empty, which makes the whole
                // frame clickable.
                const uint32_t maskBytes = VelkorEngine::ReadU32(file);
                if (maskBytes > file.GetRemaining())
                    throw FormatError(path);
                frame->mask.resize(maskBytes);
                if (maskBytes != 0)
                    file.Read(1, frame->mask.data(), maskBytes);
            }
            layer->frames.push_back(std::move(frame));
        }
        // emplace leaves an existing entry in place and reports false for a repeated name. Layers
        // read before that point remain in `layers` when the error leaves this function.
        if (!layers.emplace(name, std::move(layer)).second)
            throw FileError(L"TexturePack ('" + ToWide(path) + L" '): Layer '" + ToWide(name) + L"' is dublicated");
    }
}

} // namespace

void ReadTexturePackFile(FileBinary& file, const std::string& path, TexturePackLayerMap& layers)
{
    uint32_t version = 0;
    VelkorEngine::FileFormatHeader header(TexturePack::kMagic, 0, false);
    header.Begin(&version, file, ToWide(path), false, true);
    ReadLayerTable(file, version, path, layers);
}

TexturePack::TexturePack(const std::string& packPath, bool temporaryTextures) : path(packPath)
{
    std::string materialPath = path;
    VelkorEngine::ChangeExtension("srf", materialPath);
    // Fetched outside the try block, so an error raised here passes on unchanged, with no layer
    // read yet. Without a ShaderManager the shader stays null and the table is still read.
    if (VelkorEngine::ShaderManager* shaders = VelkorEngine::ShaderManager::instance)
        shader = shaders->GetShaderFromFile(materialPath, !temporaryTextures, VelkorEngine::ShaderSharedAnimated);

    try {
        VelkorEngine::FileFormatHeader header(kMagic, 0, false);
        uint32_t version = 0;
        std::unique_ptr<FileBinary> file = header.OpenFile(path, &version);
        ReadLayerTable(*file, version, path, layers);
    } catch (const VelkorEngine::Error& error) {
        // Nothing of a broken pack is kept, its shader included (the
        // destructor does not run for an object whose construction failed).
        layers.clear();
        if (VelkorEngine::ShaderManager::instance)
            VelkorEngine::ShaderManager::instance->ReleaseShader(shader);
        shader = nullptr;
        // Only the message is carried over, so callers catch Error and not the more specific
        // FileError.
        throw VelkorEngine::Error(error.message);
    }
}

TexturePack::TexturePack(const VelkorEngine::Shader* source) : path(kDefaultName)
{
    if (VelkorEngine::ShaderManager* shaders = VelkorEngine::ShaderManager::instance)
        shader = shaders->CloneShader(source);
    auto layer = std::make_unique<TexturePackLayer>();
    // The mask stays empty, so every pixel counts as hit, and the layer's framesPerSecond stays 0.
    auto frame = std::make_unique<TexturePackFrame>();
    frame->textureIndex = 0;
    frame->ua = 0.0f;
    frame->va = 0.0f;
    frame->ub = 1.0f;
    frame->vb = 1.0f;
    layer->frames.push_back(std::move(frame));
    layers.emplace(kDefaultName, std::move(layer));
}

TexturePack::~TexturePack()
{
    layers.clear();
    // The manager is looked up again because it may no longer exist when the pack is destroyed.
    if (VelkorEngine::ShaderManager::instance)
        VelkorEngine::ShaderManager::instance->ReleaseShader(shader);
    shader = nullptr;
}

void TexturePack::LogUnknownLayer(const std::string& name) const
{
    VelkorEngine::LogErrorW(L"Texture pack '" + ToWide(path) + L"' is not contain '" + ToWide(name) + L"' layer");
}

TexturePackLayer* TexturePack::GetLayer(const std::string& name) const
{
    auto found = layers.find(name);
    if (found != layers.end())
        return found->second.get();
    LogUnknownLayer(name);
    // Null comes back only from a pack without layers. The pointer is not owned by the caller.
    return layers.empty() ? nullptr : layers.begin()->second.get();
}

// Does its own lookup instead of going through GetLayer, so for an unknown name the count need not
// match the layer GetLayer returns: that layer may hold 8 frames while this answers 1. A known but
// empty layer gives 0.
uint32_t TexturePack::GetFrameCount(const std::string& name) const
{
    auto found = layers.find(name);
    if (found != layers.end())
        return uint32_t(found->second->frames.size());
    LogUnknownLayer(name);
    return 1;
}

} // namespace GameTools
