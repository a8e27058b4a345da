#pragma once
// A material in use: a copy of its descriptor plus, per layer, the running
// animation and the textures of the layer's frames. Applying a shader sets the
// blend states and binds every layer's current texture to its stage with its
// filter, addressing and texture transform, all through the render system's
// state cache.
//
// Textures are shared twice over: shaders whose descriptors have equal keys
// share one ShaderTextures object per layer (counted by its share count), and
// every user of a texture name shares the texture manager's texture (its
// reference count).
#include "engine/materials/ShaderDescriptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class AnimationControl;
class Texture2D;
class TextureManager;

// The textures of one layer of a descriptor, one slot per frame for a layer
// of frame files, else one slot. Every texture in a slot holds one reference
// of the texture manager, released when this object is deleted; a creator
// that stores textures itself (load textures off) hands one reference over
// with each pointer it stores.
class ShaderTextures {
public:
    // Fetches every slot at once when load textures is set and load on first
    // use is not; otherwise the slots stay empty. Share count 0.
    ShaderTextures(bool loadOnFirstUse, bool loadTextures, TextureManager* textureManager,
                   const ShaderDescriptor& descriptor, uint32_t layerIndex);
    virtual ~ShaderTextures();
    ShaderTextures(const ShaderTextures&) = delete;
    ShaderTextures& operator=(const ShaderTextures&) = delete;

    // Binds the texture of `frame` to `stage` through the state cache (a
    // missing slot is fetched first when both loading flags are set) and sets
    // its filter. Returns whether a texture is bound.
    bool Bind(uint32_t stage, uint32_t frame, bool filtering);
    // The texture manager's texture for the frame's texture name (a new
    // reference); null without a texture manager.
    Texture2D* GetFrameTexture(bool skipHeader, uint32_t frame);

    TextureManager* textureManager = nullptr;
    ShaderDescriptor descriptor;
    uint32_t layerIndex = 0;
    bool loadOnFirstUse = false;
    bool loadTextures = true;
    bool mipMaps = false;
    std::vector<Texture2D*> textures;
    uint32_t shareCount = 0;
};

// The maker of ShaderTextures: it only carries the texture manager they fetch
// from.
class ShaderTexturesManager {
public:
    explicit ShaderTexturesManager(TextureManager* textureManager) : textureManager(textureManager) {}
    virtual ~ShaderTexturesManager() = default;
    ShaderTexturesManager(const ShaderTexturesManager&) = delete;
    ShaderTexturesManager& operator=(const ShaderTexturesManager&) = delete;

    TextureManager* textureManager = nullptr;
};

// The running state of one layer of a shader.
struct ShaderLayerState {
    ShaderLayerState();
    ~ShaderLayerState();
    ShaderLayerState(const ShaderLayerState&) = delete;
    ShaderLayerState& operator=(const ShaderLayerState&) = delete;

    std::unique_ptr<AnimationControl> animation;
    uint32_t frameIndex = 0;            // which of the layer's textures is current
    ShaderTextures* textures = nullptr; // shared; its share count counts this state
    float scaleU = 1.0f, scaleV = 1.0f; // grid atlas cell selection
    float offsetU = 0.0f, offsetV = 0.0f;
};

class Shader : public ShaderDescriptor {
public:
    // A shader with its own textures: per layer an animation over the
    // layer's frame count (1 when 0) at the layer's frames per second,
    // looping and playing, and a new ShaderTextures (load on first use = not
    // load now, load textures = not textures supplied) with share count 1.
    // Without a textures manager the layers get no textures.
    Shader(const ShaderDescriptor& descriptor, ShaderTexturesManager* texturesManager, bool loadNow,
           bool texturesSupplied);
    // A shader over the descriptor that shares, layer by layer, the textures
    // of `texturesFrom` (a shader of the same key) and runs its own
    // animations.
    Shader(const ShaderDescriptor& descriptor, const Shader& texturesFrom);
    // A copy with its own animation state (copied controls, frame indices,
    // scales and offsets) and the source's textures. Not static.
    Shader(const Shader& source);
    Shader& operator=(const Shader&) = delete;
    // Each layer's textures lose one share and are deleted at 0.
    ~Shader() override;

    // Makes the shader current on the device through the state cache.
    void Apply();
    // Advances the layer animations and picks each layer's frame (texture or
    // atlas cell).
    void Update();
    // Picks the layer's frame from its animation as it stands, without
    // advancing it: a frame set on the animation after this frame's update
    // (a button's state picture, chosen in the GUI refresh) is drawn in this
    // frame already, not in the next.
    void ShowLayerFrame(uint32_t layer);
    // The texture of `frame` of layer 0, fetched (header only) when missing
    // and fetchable; null when there is none.
    Texture2D* GetTexture(uint32_t frame);

    // The layer's ShaderTextures, or null.
    ShaderTextures* GetLayerTextures(uint32_t layer) const;

    ShaderTexturesManager* shaderTexturesManager = nullptr;
    std::vector<std::unique_ptr<ShaderLayerState>> layerStates;
    bool isStatic = false; // a static shader is not in the animated list
};

} // namespace VelkorEngine
