/*
 * Turns a material descriptor into texture stage state, with layer i driving stage i. Update
 * advances each layer's animation and stores the outcome, a texture index or an atlas cell
 * transform, in the layer state. Apply later reads that state, lets ShaderTextures bind the
 * texture and then sets addressing and the texture matrix. The constructors either create the
 * ShaderTextures of a layer or take a share in existing ones, and the destructor gives that share
 * back.
 */
#include "engine/shaders/Shader.h"

#include "engine/animation/AnimationControl.h"
#include "engine/materials/MaterialStates.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"

#include <cmath>

namespace VelkorEngine {

// ---- ShaderTextures ---------------------------------------------------------

ShaderTextures::ShaderTextures(bool loadOnFirstUse, bool loadTextures, TextureManager* textureManager,
                               const ShaderDescriptor& descriptor, uint32_t layerIndex)
    : textureManager(textureManager), descriptor(descriptor), layerIndex(layerIndex),
      loadOnFirstUse(loadOnFirstUse), loadTextures(loadTextures)
{
    // A layer index past the end leaves the slot list empty, so Bind finds no texture instead of
    // reading outside the layer list.
    if (layerIndex < descriptor.layers.size()) {
        const ShaderLayer& layer = descriptor.layers[layerIndex];
        mipMaps = layer.mipMaps;
        // A frame-file layer with no frames still has its one slot, so that
        // every frame index the animation reports stays inside the list.
        textures.assign(layer.TextureSlotCount(), nullptr);
    }
    // Eager loading runs over the slots, not the frames, so a layer with one slot makes one
    // request however many frames its animation has.
    if (loadTextures && !loadOnFirstUse && textureManager != nullptr) {
        for (uint32_t frame = 0; frame < textures.size(); ++frame)
            textures[frame] = textureManager->GetTexture(descriptor.GetTextureName(layerIndex, frame), mipMaps,
                                                         false, false);
    }
}

ShaderTextures::~ShaderTextures()
{
    // One reference is given back per filled slot, so a texture that stands in two slots is
    // released twice.
    for (Texture2D* texture : textures) {
        if (texture != nullptr && textureManager != nullptr)
            textureManager->ReleaseTexture(texture);
    }
}

Texture2D* ShaderTextures::GetFrameTexture(bool skipHeader, uint32_t frame)
{
    if (textureManager == nullptr)
        return nullptr;
    return textureManager->GetTexture(descriptor.GetTextureName(layerIndex, frame), mipMaps, skipHeader,
                                      loadOnFirstUse);
}

bool ShaderTextures::Bind(uint32_t stage, uint32_t frame, bool filtering)
{
    RenderSystem* rs = RenderSystem::instance;
    if (rs == nullptr || stage >= rs->stageTextures.size())
        return false;
    Texture2D* texture = nullptr;
    // A frame outside the list leaves the texture null. The null still passes through the cache
    // below, so the stage does not keep the texture of the shader drawn before.
    if (frame < textures.size()) {
        // The result is kept in the slot, so the fetch happens once; if it yields null, the next
        // bind tries again.
        if (textures[frame] == nullptr && loadTextures && loadOnFirstUse)
            textures[frame] = GetFrameTexture(true, frame);
        texture = textures[frame];
    }
    // The cache entry is written before the call because UpdateTexture is given only the stage
    // number. With force set, even an unchanged value is sent again.
    if (rs->force || rs->stageTextures[stage] != texture) {
        rs->stageTextures[stage] = texture;
        rs->UpdateTexture(stage);
    }
    if (texture == nullptr)
        return false;
    texture->idleCounter = 0;
    // 0 stands for filtering off, 1 for filtering without mip maps and 2 for filtering with them.
    // A texture that has no image gets 1.
    int32_t filter = 0;
    if (filtering) {
        const TextureImage* image = texture->textureImage.get();
        filter = (image != nullptr && (image->mipMaps || image->showMipMaps)) ? 2 : 1;
    }
    if (stage < rs->stageFilter.size() && (rs->force || rs->stageFilter[stage] != filter)) {
        rs->stageFilter[stage] = filter;
        rs->UpdateTextureFilter(stage);
    }
    return true;
}

// ---- ShaderLayerState ---------------------------------------------------------

ShaderLayerState::ShaderLayerState() = default;
// Defined here, where AnimationControl is a complete type, because the header only declares it and
// the unique_ptr must be able to delete it. The shared textures are not touched: the Shader
// destructor does the share counting.
ShaderLayerState::~ShaderLayerState() = default;

namespace {

std::unique_ptr<AnimationControl> MakeLayerAnimation(const ShaderLayer& layer)
{
    auto animation = std::make_unique<AnimationControl>(layer.AnimationFrameCount());
    animation->speed = layer.framesPerSecond;
    animation->position = 0.0f;
    animation->looping = true;
    animation->playing = true;
    return animation;
}

} // namespace

// ---- Shader ------------------------------------------------------------------------

Shader::Shader(const ShaderDescriptor& descriptor, ShaderTexturesManager* texturesManager, bool loadNow,
               bool texturesSupplied)
    : ShaderDescriptor(descriptor), shaderTexturesManager(texturesManager)
{
    // Without a textures manager this is null, which leaves the slots unfilled by any fetch.
    TextureManager* textureManager = texturesManager ? texturesManager->textureManager : nullptr;
    layerStates.reserve(layers.size());
    for (uint32_t i = 0; i < layers.size(); ++i) {
        auto state = std::make_unique<ShaderLayerState>();
        state->animation = MakeLayerAnimation(layers[i]);
        // Passing *this makes ShaderTextures copy the descriptor part of the shader, so it can
        // still build texture names after this shader is deleted while others share the object.
        state->textures = new ShaderTextures(!loadNow, !texturesSupplied, textureManager, *this, i);
        state->textures->shareCount = 1;
        layerStates.push_back(std::move(state));
    }
}

Shader::Shader(const ShaderDescriptor& descriptor, const Shader& texturesFrom)
    : ShaderDescriptor(descriptor), shaderTexturesManager(texturesFrom.shaderTexturesManager)
{
    layerStates.reserve(layers.size());
    for (uint32_t i = 0; i < layers.size(); ++i) {
        auto state = std::make_unique<ShaderLayerState>();
        state->animation = MakeLayerAnimation(layers[i]);
        // Equal keys mean equal layer lists, so the other shader has this
        // layer; a missing one (never expected) simply gets no textures.
        if (i < texturesFrom.layerStates.size()) {
            // The loading flags come along with the shared object, so whether these textures load
            // at once or on first use was settled by the shader that created them.
            state->textures = texturesFrom.layerStates[i]->textures;
            if (state->textures != nullptr)
                ++state->textures->shareCount;
        }
        layerStates.push_back(std::move(state));
    }
}

Shader::Shader(const Shader& source)
    : ShaderDescriptor(source), shaderTexturesManager(source.shaderTexturesManager)
{
    layerStates.reserve(source.layerStates.size());
    for (const auto& from : source.layerStates) {
        auto state = std::make_unique<ShaderLayerState>();
        // The animation is copied, not shared, so the clone starts at the same position and then
        // runs independently.
        state->animation = std::make_unique<AnimationControl>(*from->animation);
        state->frameIndex = from->frameIndex;
        state->textures = from->textures;
        if (state->textures != nullptr)
            ++state->textures->shareCount;
        state->scaleU = from->scaleU;
        state->scaleV = from->scaleV;
        state->offsetU = from->offsetU;
        state->offsetV = from->offsetV;
        layerStates.push_back(std::move(state));
    }
}

Shader::~Shader()
{
    for (auto& state : layerStates) {
        // The state lets go of its pointer before the count drops. With two shaders on one object,
        // the first destructor takes the count from 2 to 1 and the textures stay; the second
        // reaches 0 and deletes them.
        ShaderTextures* textures = state->textures;
        state->textures = nullptr;
        if (textures != nullptr && --textures->shareCount == 0)
            delete textures;
    }
    layerStates.clear();
}

ShaderTextures* Shader::GetLayerTextures(uint32_t layer) const
{
    return layer < layerStates.size() ? layerStates[layer]->textures : nullptr;
}

void Shader::Update()
{
    for (uint32_t i = 0; i < layerStates.size() && i < layers.size(); ++i) {
        layerStates[i]->animation->Update();
        ShowLayerFrame(i);
    }
}

void Shader::ShowLayerFrame(uint32_t layer)
{
    if (layer >= layerStates.size() || layer >= layers.size())
        return;
    ShaderLayerState& state = *layerStates[layer];
    // An atlas layer always draws from slot 0 and selects its cell through scale and offset. A
    // frame-file layer sets the index instead and leaves scale and offset alone, which are 1 and 0
    // unless something else has set them.
    state.frameIndex = 0;
    const LayerFrame frame = SelectLayerFrame(layers[layer], state.animation->frameA, state.animation->frameCount);
    if (!frame.atlas) {
        state.frameIndex = frame.textureIndex;
        return;
    }
    state.scaleU = frame.scaleU;
    state.scaleV = frame.scaleV;
    state.offsetU = frame.offsetU;
    state.offsetV = frame.offsetV;
}

void Shader::Apply()
{
    RenderSystem* rs = RenderSystem::instance;
    if (rs == nullptr)
        return;
    ApplyMaterialBlend(*rs, *this);
    for (uint32_t i = 0; i < layerStates.size() && i < layers.size(); ++i) {
        ShaderLayerState& state = *layerStates[i];
        // When Bind fails, the addressing and matrix of this stage are left as they were, since
        // there is no texture to apply them to.
        if (state.textures == nullptr || !state.textures->Bind(i, state.frameIndex, filtering))
            continue;
        const int32_t wrap = int32_t(layers[i].wrap);
        if (i < rs->stageAddressU.size() && (rs->force || rs->stageAddressU[i] != wrap)) {
            rs->stageAddressU[i] = wrap;
            rs->UpdateTextureAdressU(i);
        }
        if (i < rs->stageAddressV.size() && (rs->force || rs->stageAddressV[i] != wrap)) {
            rs->stageAddressV[i] = wrap;
            rs->UpdateTextureAdressV(i);
        }
        // No range check is needed here: Bind returned true, which it does only for an index
        // inside the list with a texture in its slot.
        const Texture2D* texture = state.textures->textures[state.frameIndex];
        // Half-texel correction: sample texel centres, as the device's
        // texture coordinates address texel corners.
        const float halfU = texture->width > 0 ? 0.5f / float(texture->width) : 0.0f;
        const float halfV = texture->height > 0 ? 0.5f / float(texture->height) : 0.0f;
        // The correction is added in U and subtracted in V. For a 128 x 64 texture with zero
        // offsets, halfU is 0.5 / 128 = 0.00390625 and halfV is 0.5 / 64 = 0.0078125, so the
        // offsets passed are 0.00390625 and -0.0078125. A zero dimension gives no correction,
        // which avoids dividing by zero.
        rs->SetTextureMatrix(i, state.scaleU, state.scaleV, state.offsetU + halfU, state.offsetV - halfV);
    }
    // A shader with three layers uses stages 0 to 2 and passes 3, the first stage it does not use.
    ClearTextureStages(*rs, uint32_t(layerStates.size()));
}

Texture2D* Shader::GetTexture(uint32_t frame)
{
    ShaderTextures* textures = GetLayerTextures(0);
    if (textures == nullptr || frame >= textures->textures.size())
        return nullptr;
    // The fetched texture goes into the shared slot, so a later Bind uses it without fetching
    // again, and ShaderTextures releases it with the others.
    if (textures->textures[frame] == nullptr && textures->loadTextures && textures->loadOnFirstUse)
        textures->textures[frame] = textures->GetFrameTexture(false, frame);
    return textures->textures[frame];
}

} // namespace VelkorEngine
