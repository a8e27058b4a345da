/*
 * Keeps one texture per name and hands out plain pointers to it while the map owns the object.
 * Both getters raise the count of a registered texture or have the render system create a new one,
 * and ReleaseTexture deletes it when the count runs out. Trim works apart from the counts: it
 * unloads device memory while the texture objects stay registered.
 */
#include "engine/render/TextureManager.h"

#include "engine/images/Image.h"
#include "engine/render/RenderSystem.h"

namespace VelkorEngine {

TextureManager::TextureManager() : settings(BindVideoSettings()) {}

TextureManager::~TextureManager()
{
    textures.clear();
}

Texture2D* TextureManager::GetTexture(const std::string& name, bool buildMipMaps, bool skipHeader, bool loadOnFirstUse)
{
    // A name already registered wins: the options of this call are ignored and only the count
    // rises.
    auto it = textures.find(name);
    if (it != textures.end()) {
        ++it->second->referenceCount;
        return it->second.get();
    }
    RenderSystem* rs = RenderSystem::instance;
    if (!rs)
        return nullptr;
    TextureLoadOptions options;
    options.buildMipMaps = buildMipMaps;
    options.skipHeader = skipHeader;
    options.loadOnFirstUse = loadOnFirstUse;
    options.markMipLevels = *settings.showMipMaps;
    std::unique_ptr<Texture2D> texture = rs->CreateTexture(name, options);
    Texture2D* raw = texture.get();
    textures.emplace(name, std::move(texture));
    return raw;
}

Texture2D* TextureManager::GetTextureFromImage(const std::string& name, std::unique_ptr<Image> image, bool buildMipMaps,
                                               bool loadOnFirstUse)
{
    auto it = textures.find(name);
    if (it != textures.end()) {
        // The registered texture is kept, so the picture passed in is freed unused.
        image.reset();
        ++it->second->referenceCount;
        return it->second.get();
    }
    RenderSystem* rs = RenderSystem::instance;
    if (!rs)
        return nullptr;
    TextureLoadOptions options;
    options.buildMipMaps = buildMipMaps;
    options.loadOnFirstUse = loadOnFirstUse;
    options.markMipLevels = *settings.showMipMaps;
    std::unique_ptr<Texture2D> texture = rs->CreateTexture(name, std::move(image), nullptr, options);
    Texture2D* raw = texture.get();
    textures.emplace(name, std::move(texture));
    return raw;
}

void TextureManager::ReleaseTexture(Texture2D* texture)
{
    if (!texture)
        return;
    if (--texture->referenceCount > 0)
        return;
    auto it = textures.find(texture->name);
    // Only the registered texture itself is deleted; an unregistered one
    // stays with whoever holds it.
    if (it != textures.end() && it->second.get() == texture)
        textures.erase(it);
}

uint32_t TextureManager::GetUsedMemory() const
{
    uint32_t sum = 0;
    for (const auto& [name, texture] : textures)
        sum += texture->memorySize;
    return sum;
}

void TextureManager::GetTextureList(std::vector<Texture2D*>& out) const
{
    out.clear();
    for (const auto& [name, texture] : textures)
        out.push_back(texture.get());
}

uint32_t TextureManager::EvictOne()
{
    uint32_t sum = 0;
    Texture2D* kept = nullptr;
    for (const auto& [name, texture] : textures) {
        sum += texture->memorySize;
        // Only textures with loadOnFirstUse, a nonzero idle counter and memory to give back can be
        // chosen. On equal counters the first in name order is taken.
        if (texture->loadOnFirstUse && texture->idleCounter != 0 && texture->memorySize != 0 &&
            (kept == nullptr || texture->idleCounter > kept->idleCounter))
            kept = texture.get();
    }
    if (!kept)
        return sum;
    const uint32_t freed = kept->memorySize;
    kept->Unload();
    return sum - freed;
}

void TextureManager::Trim()
{
    uint32_t used = GetUsedMemory();
    while (used > budget) {
        const uint32_t after = EvictOne();
        // An unchanged total means nothing could be unloaded; without this exit the loop would
        // never end while over budget.
        if (after == used)
            break;
        used = after;
    }
    // Counters rise after the eviction, so a texture at 0 survives this call and becomes a
    // candidate in the next one unless its counter is reset.
    for (const auto& [name, texture] : textures)
        if (texture->loadOnFirstUse)
            ++texture->idleCounter;
}

} // namespace VelkorEngine
