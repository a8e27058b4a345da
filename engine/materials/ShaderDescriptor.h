#pragma once
// A material: texture filtering, alpha blending with its two blend factors,
// and an ordered list of texture layers, layer i on texture stage i. A layer
// is one texture, a grid atlas of animation frames inside one texture, or a
// numbered series of frame files. Descriptors come from material files
// (".srf") or are built in code; the shader manager turns them into shaders
// with loaded textures and running animations.
//
// The material file, little-endian:
//   u32 total size (must equal the file's size), "VESRF", u32 version 302,
//   u8 filtering, u8 alpha blend, u32 blend source, u32 blend destination,
//   u32 layer count, then per layer: u8 mip maps, u32 kind, u32 columns,
//   u32 rows, u16 frame count, f32 frames per second, u32 wrap, and the
//   texture name as a u8 count (including the terminating zero) and that
//   many bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {

class FileBinary;

enum ShaderLayerKind : uint32_t {
    LayerSingleTexture = 0,
    LayerGridAtlas = 1,
    LayerFrameFiles = 2,
};

struct ShaderLayer {
    bool mipMaps = false;
    uint32_t kind = LayerSingleTexture;
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint16_t frameCount = 0; // 0 plays as one frame
    float framesPerSecond = 0.0f;
    uint32_t wrap = 0;       // non-zero: repeat in both directions; 0: clamp
    std::string textureName; // frame files: the name of frame 0, ending in its number

    // Frames the layer's animation counts: the frame count, at least 1.
    uint32_t AnimationFrameCount() const;
    // Textures the layer holds: one per frame for frame files, else one;
    // always at least one, so a frame index below it is always valid.
    uint32_t TextureSlotCount() const;
};

// Where a layer samples for one animation frame: which of its textures and,
// for a grid atlas, the texture transform that selects the frame's cell.
struct LayerFrame {
    uint32_t textureIndex = 0;
    bool atlas = false; // scale and offsets apply
    float scaleU = 1.0f, scaleV = 1.0f;
    float offsetU = 0.0f, offsetV = 0.0f;
};

// The texture and cell of `frame` of a layer whose animation has
// `animationFrameCount` frames. A grid of more than one column and more than
// one row animates through its cells (rows counted from the bottom, images
// being stored bottom-up), inside a cell by a margin of 0.0005 of a cell; a
// frame past the last cell shows the last cell. Any other layer picks a
// texture by the frame, clamped to its texture slots.
LayerFrame SelectLayerFrame(const ShaderLayer& layer, uint32_t frame, uint32_t animationFrameCount);

class ShaderDescriptor {
public:
    static constexpr uint32_t FileVersion = 302;
    static constexpr uint32_t FilePreloadLimit = 0x800000;

    // Filtering on, no blending, factors 0 and 0, no layers.
    ShaderDescriptor();
    ShaderDescriptor(const ShaderDescriptor& other);
    ShaderDescriptor& operator=(const ShaderDescriptor& other);
    // Reads the material file at the data path. Every failure is logged as
    // an error and raised as Error with the file's message.
    explicit ShaderDescriptor(const std::string& path);
    // Reads a material file already open; `path` names it in messages and
    // is the folder that relative texture names hang from. Raises the same
    // way as the path constructor.
    ShaderDescriptor(FileBinary& file, const std::string& path);
    virtual ~ShaderDescriptor();

    // Each returns the new layer's index.
    uint32_t AddTexture(const std::string& textureName, bool mipMaps, bool clamp);
    uint32_t AddAnimatedTexture(const std::string& textureName, uint16_t frameCount, float framesPerSecond,
                                bool mipMaps, bool clamp);
    uint32_t AddAtlasTexture(uint32_t columns, uint32_t rows, const std::string& textureName, uint16_t frameCount,
                             float framesPerSecond, bool mipMaps, bool clamp);

    // The texture name of one frame of a layer. Frame files print the frame
    // number over the last characters of the name (when the name has room);
    // every other kind gives its name for every frame. An index past the
    // layers gives the empty name.
    std::string GetTextureName(uint32_t layer, uint32_t frame) const;
    // The key by which shaders share textures: per layer its frame count, "_"
    // and its texture name, each layer closed by a zero byte (texture names
    // never contain one, so different layer lists never share a key).
    std::string GetKey() const;
    void ClearLayers();

    bool filtering = true;
    bool alphaBlend = false;
    uint32_t blendSource = 0;
    uint32_t blendDestination = 0;
    std::vector<ShaderLayer> layers;

private:
    void Read(FileBinary& file, const std::string& path);
};

} // namespace VelkorEngine
