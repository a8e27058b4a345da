#pragma once
// A texture atlas: one material (the ".srf" file beside the pack, whose layers
// name the atlas textures) and a table of named layers, each an animation of
// frames cut out of those textures, with a position offset and a one-bit hit
// mask per frame. Texture-pack sprites take a layer by name, play its frames
// and test clicks against the current frame's mask.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
class Shader;
} // namespace VelkorEngine

namespace GameTools {

struct TexturePackFrame {
    // Which texture of the shader's first layer holds the frame; -1 on frame
    // 0 of a layer makes a sprite of that layer show no shader.
    int32_t textureIndex = 0;
    // Texture coordinates of two opposite corners.
    float ua = 0.0f, va = 0.0f, ub = 0.0f, vb = 0.0f;
    // Stored turned by a quarter turn in the texture.
    bool rotated = false;
    // Position relative to frame 0's placement.
    float offsetX = 0.0f, offsetY = 0.0f;
    // The mask's size in the orientation in which the frame is shown.
    uint32_t maskWidth = 0, maskHeight = 0;
    // One bit per pixel, row after row, bit index x + width * y, least
    // significant bit first. Empty: every pixel counts as hit.
    std::vector<uint8_t> mask;

    // The mask bit of pixel (x, y), the coordinates clamped into the mask's
    // size: true for an empty mask, false for a bit beyond the stored bytes.
    bool IsMaskHit(uint32_t x, uint32_t y) const;
};

struct TexturePackLayer {
    float framesPerSecond = 0.0f;
    std::vector<std::unique_ptr<TexturePackFrame>> frames; // in file order
};

// Layer name (narrow, exact comparison) to layer, in name order.
using TexturePackLayerMap = std::map<std::string, std::unique_ptr<TexturePackLayer>>;

class TexturePack {
public:
    static constexpr const char* kMagic = "GFTPF";
    static constexpr const char* kDefaultName = "default";

    // Reads the pack at the data path; its shader comes from the material
    // file at the same path with the extension "srf" (textures loaded now
    // unless `temporaryTextures`). Any problem with the pack raises Error
    // with the file's message; nothing read is kept.
    TexturePack(const std::string& path, bool temporaryTextures);
    // The fallback pack: path "default", a clone of the shader, and the one
    // layer "default" with a single whole-texture frame.
    explicit TexturePack(const VelkorEngine::Shader* shader);
    virtual ~TexturePack();
    TexturePack(const TexturePack&) = delete;
    TexturePack& operator=(const TexturePack&) = delete;

    // The layer of that name; an unknown name is logged and answered with
    // the first layer in name order.
    TexturePackLayer* GetLayer(const std::string& name) const;
    // The layer's frame count; an unknown name is logged and answered with 1.
    uint32_t GetFrameCount(const std::string& name) const;

    const std::string& GetPath() const { return path; }
    VelkorEngine::Shader* GetShader() const { return shader; }
    const TexturePackLayerMap& GetLayers() const { return layers; }

    std::string path;
    VelkorEngine::Shader* shader = nullptr;
    TexturePackLayerMap layers;

private:
    void LogUnknownLayer(const std::string& name) const;
};

// Reads a texture pack file from an open file positioned at its start: the
// common header (magic "GFTPF", no checksums; versions below 102 read like
// 101, above 103 like 103) and the layer table into `layers`. `path` names
// the file in messages. Raises FileError:
//   "TexturePack ('" + path + "'): No textures in pack" for no layers;
//   "TexturePack ('" + path + " '): Layer '" + name + "' is dublicated";
//   "Incorrect '" + path + "' file format" for a header problem, a count
//     that the bytes left cannot hold, or a layer without frames;
//   the short-read error of the binary file for a truncated table.
void ReadTexturePackFile(VelkorEngine::FileBinary& file, const std::string& path, TexturePackLayerMap& layers);

} // namespace GameTools
