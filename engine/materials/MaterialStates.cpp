/*
 * Brings the device's blending and texture stages in line with a material, comparing with the
 * render system's cached values first. An unchanged state therefore costs no device update, unless
 * force is set.
 */
#include "engine/materials/MaterialStates.h"

#include "engine/materials/ShaderDescriptor.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>

namespace VelkorEngine {

void ApplyMaterialBlend(RenderSystem& renderSystem, const ShaderDescriptor& descriptor)
{
    if (!descriptor.alphaBlend) {
        if (renderSystem.force || renderSystem.alphaBlend) {
            renderSystem.alphaBlend = false;
            renderSystem.UpdateAlphaBlend();
        }
        // The blend factors are left alone here; they are compared again when blending is next
        // switched on.
        return;
    }
    if (renderSystem.force || !renderSystem.alphaBlend) {
        renderSystem.alphaBlend = true;
        renderSystem.UpdateAlphaBlend();
    }
    const auto source = static_cast<BlendFactor>(descriptor.blendSource);
    const auto destination = static_cast<BlendFactor>(descriptor.blendDestination);
    if (renderSystem.force || renderSystem.blendSource != source || renderSystem.blendDestination != destination) {
        renderSystem.blendSource = source;
        renderSystem.blendDestination = destination;
        renderSystem.UpdateBlend();
    }
}

void ClearTextureStages(RenderSystem& renderSystem, uint32_t firstStage)
{
    // Taking the smaller count keeps the index inside stageTextures. A firstStage at or past it
    // clears nothing.
    const uint32_t stages = std::min<uint32_t>(renderSystem.textureUnits, uint32_t(renderSystem.stageTextures.size()));
    for (uint32_t stage = firstStage; stage < stages; ++stage) {
        if (renderSystem.force || renderSystem.stageTextures[stage] != nullptr) {
            renderSystem.stageTextures[stage] = nullptr;
            renderSystem.UpdateTexture(stage);
        }
    }
}

} // namespace VelkorEngine
