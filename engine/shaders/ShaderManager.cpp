/*
 * Creates, registers and deletes shaders. A shared request is looked up by descriptor key; on a
 * match the new shader borrows the textures already there, yet each caller still gets its own
 * object with its own animation. Update advances the animated shaders and then trims the texture
 * manager. ReleaseShader removes a shader from the lists before deleting it, and the destructor
 * deletes whatever is still registered.
 */
#include "engine/shaders/ShaderManager.h"

#include "engine/core/Errors.h"
#include "engine/images/Image.h"
#include "engine/render/RenderResources.h"
#include "engine/render/TextureManager.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace VelkorEngine {

ShaderManager::ShaderManager()
{
    textureManager = std::make_unique<TextureManager>();
    shaderTexturesManager = std::make_unique<ShaderTexturesManager>(textureManager.get());

    ShaderDescriptor descriptor;
    descriptor.AddTexture(kBadTextureName, true, true);
    // Textures count as supplied, so the slot stays null and nothing is fetched under this name
    // before the checkerboard is put in below.
    fallbackShader = GetShader(descriptor, ShaderOwnStatic, true, true);

    // Every later request for the name bad_texture finds this checkerboard.
    auto image = std::make_unique<Image>();
    image->MakeCheckerboard();
    Texture2D* texture = textureManager->GetTextureFromImage(kBadTextureName, std::move(image), true, false);
    // The returned pointer carries one reference. The slot takes it over, or it is given back at
    // once when there is no slot.
    if (ShaderTextures* textures = fallbackShader->GetLayerTextures(0); textures != nullptr && !textures->textures.empty())
        textures->textures[0] = texture;
    else if (texture != nullptr)
        textureManager->ReleaseTexture(texture);
}

ShaderManager::~ShaderManager()
{
    // The fallback was made with ShaderOwnStatic and stands in neither list, so the sweep below
    // would not reach it.
    ReleaseShader(fallbackShader);
    fallbackShader = nullptr;

    // A shader may stand both under its key and in the animated list: each
    // one is deleted exactly once, and all of them before the texture
    // manager, whose textures they release.
    std::vector<Shader*> remaining;
    std::unordered_set<Shader*> seen;
    for (const auto& [key, shader] : keyMap) {
        if (seen.insert(shader).second)
            remaining.push_back(shader);
    }
    keyMap.clear();
    while (animatedShaders.Size() > 0) {
        Shader* shader = animatedShaders.At(animatedShaders.Size() - 1);
        animatedShaders.Remove(shader);
        if (seen.insert(shader).second)
            remaining.push_back(shader);
    }
    for (Shader* shader : remaining)
        delete shader;

    shaderTexturesManager.reset();
    textureManager.reset();
}

Shader* ShaderManager::GetShader(const ShaderDescriptor& descriptor, int32_t mode, bool loadNow, bool texturesSupplied)
{
    // A shader without layers is not registered in any mode; ReleaseShader makes the same test and
    // simply deletes it.
    if (descriptor.layers.empty())
        return new Shader(descriptor, shaderTexturesManager.get(), loadNow, texturesSupplied);

    if (mode != ShaderSharedAnimated && mode != ShaderSharedStatic) {
        Shader* shader = new Shader(descriptor, shaderTexturesManager.get(), loadNow, texturesSupplied);
        shader->isStatic = true;
        return shader;
    }

    const std::string key = descriptor.GetKey();
    Shader* shader = nullptr;
    auto found = keyMap.find(key);
    // Any shader under the key will do as the source. It may be released first, because the share
    // count keeps the textures alive for the new one.
    if (found != keyMap.end())
        shader = new Shader(descriptor, *found->second);
    else
        shader = new Shader(descriptor, shaderTexturesManager.get(), loadNow, texturesSupplied);
    keyMap.emplace(key, shader);
    if (mode == ShaderSharedStatic)
        shader->isStatic = true;
    else
        animatedShaders.Add(shader);
    return shader;
}

Shader* ShaderManager::GetShaderFromFile(const std::string& path, bool loadNow, int32_t mode)
{
    std::unique_ptr<ShaderDescriptor> descriptor;
    try {
        descriptor = std::make_unique<ShaderDescriptor>(path);
    } catch (const Error&) {
        // The reader has logged the error; the shader draws without texture.
        descriptor = std::make_unique<ShaderDescriptor>();
    }
    return GetShader(*descriptor, mode, loadNow, false);
}

Shader* ShaderManager::CloneShader(const Shader* shader)
{
    if (shader == nullptr)
        return nullptr;
    Shader* copy = new Shader(*shader);
    // The copy constructor leaves isStatic false, even for a static source, so the clone belongs
    // in the animated list and ReleaseShader will look for it there.
    if (!copy->layers.empty()) {
        keyMap.emplace(copy->GetKey(), copy);
        animatedShaders.Add(copy);
    }
    return copy;
}

void ShaderManager::ReleaseShader(Shader* shader)
{
    if (shader == nullptr)
        return;
    if (shader->layers.empty()) {
        delete shader;
        return;
    }
    if (!shader->isStatic)
        animatedShaders.Remove(shader);
    // Shaders with equal descriptors have equal keys, so the entry is matched by pointer. The key
    // is computed anew, so the descriptor values it is built from must not change while the shader
    // is registered.
    auto [first, last] = keyMap.equal_range(shader->GetKey());
    for (auto it = first; it != last; ++it) {
        if (it->second == shader) {
            keyMap.erase(it);
            break;
        }
    }
    delete shader;
}

void ShaderManager::Update()
{
    for (Shader* shader : animatedShaders.Objects())
        shader->Update();
    textureManager->Trim();
}

} // namespace VelkorEngine
