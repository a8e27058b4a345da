#pragma once
// Every texture of the system by name, shared through a reference count, and
// the texture memory budget: once per frame the textures idle longest are
// unloaded until the device memory they hold is within the budget.
#include "engine/render/RenderResources.h"
#include "engine/render/VideoSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class Image;

class TextureManager {
public:
    static constexpr uint32_t kDefaultBudget = 0x10000000;

    TextureManager();
    virtual ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    Texture2D* GetTexture(const std::string& name, bool buildMipMaps, bool skipHeader, bool loadOnFirstUse);
    Texture2D* GetTextureFromImage(const std::string& name, std::unique_ptr<Image> image, bool buildMipMaps,
                                   bool loadOnFirstUse);
    void ReleaseTexture(Texture2D* texture);
    uint32_t GetUsedMemory() const;
    void GetTextureList(std::vector<Texture2D*>& out) const;
    void Trim();

    VideoSettings settings;
    uint32_t budget = kDefaultBudget;
    std::map<std::string, std::unique_ptr<Texture2D>> textures;

private:
    uint32_t EvictOne();
};

} // namespace VelkorEngine
