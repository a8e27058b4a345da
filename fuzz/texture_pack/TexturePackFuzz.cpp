// Reads arbitrary bytes as a texture pack from memory, then asks every frame
// of every layer for mask bits at its corners and beyond, as a sprite's hit
// test would.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "game_tools/texture_pack/TexturePack.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameTools::TexturePackLayerMap layers;
    try {
        auto file = VelkorEngine::FileBinary::FromMemory(L"data\\fuzz\\fuzz.pak", data, size);
        GameTools::ReadTexturePackFile(*file, "data\\fuzz\\fuzz.pak", layers);
    } catch (const VelkorEngine::Error&) {
        return 0;
    }
    if (layers.empty())
        __builtin_trap();
    // A layer may hold no frames at all; only the layer count must not be 0.
    for (const auto& [name, layer] : layers) {
        for (const auto& frame : layer->frames) {
            const uint32_t w = frame->maskWidth, h = frame->maskHeight;
            for (uint32_t x : {0u, w / 2, w - 1, w, 0xFFFFFFFFu})
                for (uint32_t y : {0u, h / 2, h - 1, h, 0xFFFFFFFFu})
                    (void)frame->IsMaskHit(x, y);
        }
    }
    return 0;
}
