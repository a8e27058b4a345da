#pragma once
// The device states a material sets as a whole, through the render system's
// state cache (a value is stored and its Update operation called only when it
// differs from the cached one or the cache is forced).
#include <cstdint>

namespace VelkorEngine {

class RenderSystem;
class ShaderDescriptor;

// Alpha blending on with the descriptor's two blend factors (both stored and
// applied together when either differs), or alpha blending off.
void ApplyMaterialBlend(RenderSystem& renderSystem, const ShaderDescriptor& descriptor);

// Unbinds the texture of every stage from `firstStage` up to the device's
// texture-unit count, so that stages a material does not use draw nothing
// left over from a material with more layers.
void ClearTextureStages(RenderSystem& renderSystem, uint32_t firstStage);

} // namespace VelkorEngine
