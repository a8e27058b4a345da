#pragma once
// The service that makes and releases shaders. It keeps shaders by texture
// key (to find textures to share), keeps the animated shaders that it advances
// once per frame, owns the texture manager and runs its memory budget after
// the animations, and holds a fallback shader over the texture bad_texture (a
// black and yellow checkerboard that stands in for every missing texture).
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/ObjectManager.h"
#include "engine/shaders/Shader.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace VelkorEngine {

class TextureManager;

// Modes of GetShader.
enum ShaderMode : int32_t {
    ShaderSharedAnimated = 0, // shared textures, advanced every frame
    ShaderSharedStatic = 1,   // shared textures, never advanced
    ShaderOwnStatic = 2,      // own textures, not entered under its key (any other mode too)
};

class ShaderManager : public GlobalPointerHolder<ShaderManager> {
public:
    static constexpr const char* kBadTextureName = "bad_texture";

    ShaderManager();
    virtual ~ShaderManager();
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // A shader for the descriptor (copied; the caller keeps its own). Load
    // now: textures are fetched at once and stay loaded; otherwise they are
    // fetched when first bound and count against the budget. Textures
    // supplied: the shader fetches nothing; the caller stores the textures.
    Shader* GetShader(const ShaderDescriptor& descriptor, int32_t mode = ShaderSharedAnimated, bool loadNow = true,
                      bool texturesSupplied = false);
    // A shader for a material file; a file that cannot be read (logged by
    // the reader) gives a shader without layers.
    Shader* GetShaderFromFile(const std::string& path, bool loadNow, int32_t mode);
    // A copy with its own animation state and shared textures; null for null.
    Shader* CloneShader(const Shader* shader);
    // Deletes the shader and takes it out of the lists. Null is ignored.
    void ReleaseShader(Shader* shader);
    // Once per frame: advances the animated shaders, then trims the texture
    // memory to the budget.
    void Update();

    TextureManager* GetTextureManager() const { return textureManager.get(); }
    Shader* GetFallbackShader() const { return fallbackShader; }
    // Shaders entered under a key (modes 0 and 1 and clones with layers).
    std::size_t GetShaderCount() const { return keyMap.size(); }

    std::unique_ptr<TextureManager> textureManager;
    std::unique_ptr<ShaderTexturesManager> shaderTexturesManager;
    std::multimap<std::string, Shader*> keyMap;
    ObjectManager<Shader> animatedShaders;
    Shader* fallbackShader = nullptr;
};

} // namespace VelkorEngine
