// Reads arbitrary bytes as a material file from memory, then asks every
// layer read for its frame names and frame selection, as a shader would.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/materials/ShaderDescriptor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        auto file = VelkorEngine::FileBinary::FromMemory(L"data\\fuzz\\fuzz.srf", data, size);
        VelkorEngine::ShaderDescriptor descriptor(*file, "data\\fuzz\\fuzz.srf");
        (void)descriptor.GetKey();
        for (uint32_t i = 0; i < descriptor.layers.size(); ++i) {
            const VelkorEngine::ShaderLayer& layer = descriptor.layers[i];
            const uint32_t frames = layer.AnimationFrameCount();
            for (uint32_t frame : {0u, frames - 1, frames, 0xFFFFFFFFu}) {
                (void)descriptor.GetTextureName(i, frame);
                const auto selected = VelkorEngine::SelectLayerFrame(layer, frame, frames);
                if (selected.textureIndex >= layer.TextureSlotCount())
                    __builtin_trap();
            }
        }
    } catch (const VelkorEngine::Error&) {
    }
    return 0;
}
