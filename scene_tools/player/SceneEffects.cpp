/*
 * Makes the live effect that a layer asks for, holds the made effects and passes each update on to
 * them. CreateEffect returns a raw pointer that its caller owns until AddEffect takes it over.
 * SetWindowTexture gives an effect's window its own alpha-blended copy of a one-texture material.
 */
#include "scene_tools/player/SceneEffects.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "scene_tools/player/Ember.h"
#include "scene_tools/player/Eye.h"
#include "scene_tools/player/Flashlight.h"
#include "scene_tools/player/GaussianBlur.h"
#include "scene_tools/player/SceneLayer.h"

namespace SceneTools {

SceneEffectBase* SceneEffectsFactoryBase::CreateEffect(SceneLayer* layer)
{
    // A missing layer, element or attribute becomes the empty string, which matches none of the
    // names below, so the result is null.
    const char* attribute = layer && layer->GetElement() ? layer->GetElement()->GetAttribute("effect") : nullptr;
    const std::string effect = attribute ? attribute : "";
    if (effect == "eye")
        return new Eye(layer, resources);
    if (effect == "orpheuseye")
        return new Flashlight(Flashlight::KindOrpheusEye, resources, layer, variables);
    if (effect == "night")
        return new Flashlight(Flashlight::KindNight, resources, layer, variables);
    if (effect == "hole")
        return new Flashlight(Flashlight::KindHole, resources, layer, variables);
    if (effect == "blur")
        return new GaussianBlur(variables, layer, resources);
    if (effect == "ember")
        return new Ember(layer, variables);
    return nullptr;
}

void SceneEffectsManager::AddEffect(SceneEffectBase* effect, const std::string& text)
{
    effects.emplace(text, std::unique_ptr<SceneEffectBase>(effect));
}

void SceneEffectsManager::Update(bool paused)
{
    for (auto& [text, effect] : effects)
        effect->Update(paused);
}

bool IsEffectWindowShown(const VelkorEngine::GUIWindow* window)
{
    return window != nullptr && window->effectiveAlpha >= kEffectVisibleAlpha;
}

void SetWindowTexture(VelkorEngine::GUIWindow* window, const std::string& textureName,
                      VelkorEngine::Texture2D* texture)
{
    using namespace VelkorEngine;
    ShaderManager* shaders = ShaderManager::instance;
    TextureManager* textures = shaders ? shaders->GetTextureManager() : nullptr;
    if (shaders == nullptr || textures == nullptr) {
        return;
    }
    ShaderDescriptor descriptor;
    descriptor.AddTexture(textureName, false, true);
    Shader* shader = shaders->GetShader(descriptor, ShaderSharedAnimated, false, true);
    ShaderTextures* layerTextures = shader ? shader->GetLayerTextures(0) : nullptr;
    // The manager may hand out a material that an earlier call already filled. The slot is
    // therefore written only while it is empty; otherwise, or without a shader, the caller's
    // texture reference is given back here.
    if (layerTextures != nullptr && !layerTextures->textures.empty() && layerTextures->textures[0] == nullptr)
        layerTextures->textures[0] = texture;
    else
        textures->ReleaseTexture(texture); // a shared material already holds it
    if (shader == nullptr)
        return;
    shader->alphaBlend = true;
    shader->blendSource = 4;
    shader->blendDestination = 5;
    // The model gets a copy, so the reference from GetShader is no longer needed and is returned
    // below. The copy has to come first, while the shader is still held, and after the blend
    // settings it should carry.
    if (window != nullptr && window->model != nullptr)
        window->model->SetShaderCopy(shader);
    shaders->ReleaseShader(shader);
}

} // namespace SceneTools
