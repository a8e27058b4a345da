/*
 * Chooses the effect object for a scene layer from the attributes of its element, and runs the
 * sparkles among them. CreateEffect makes a Sparkles or passes the layer to the base factory; each
 * Sparkles then reads the shared sparklesOn flag through a pointer, so a changed setting takes
 * effect at its next Update.
 */
#include "game/play/effects/EffectsFactory.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "scene_tools/player/Ember.h"
#include "scene_tools/player/SceneLayer.h"

namespace TheGame {

Sparkles::Sparkles(const bool* sparklesOn, SceneTools::SceneLayer* layer, SceneTools::SceneVariableManager* variables)
    : layer(layer), sparklesOn(sparklesOn), particles(std::make_unique<SceneTools::Ember>(layer, variables))
{
}

Sparkles::~Sparkles() = default;

void Sparkles::Update(bool paused)
{
    if (!particles)
        return;
    const VelkorEngine::GUIWindow* window = nullptr;
    if (layer != nullptr)
        window = layer->GetTestWindow();
    // A missing layer or window counts as disabled. The particles are still updated below while
    // off.
    const bool layerEnabled = window != nullptr && window->effectiveEnabled;
    particles->SetEnabled(layerEnabled && sparklesOn != nullptr && *sparklesOn);
    particles->Update(paused);
}

EffectsFactory::EffectsFactory(const GameTools::DataKeeper* resources, SceneTools::SceneVariableManager* variables,
                               const bool* sparklesOn)
    : SceneEffectsFactoryBase(resources, variables), sparklesOn(sparklesOn)
{
}

SceneTools::SceneEffectBase* EffectsFactory::CreateEffect(SceneTools::SceneLayer* layer)
{
    const auto* element = layer != nullptr ? layer->GetElement() : nullptr;
    if (element == nullptr)
        return nullptr;
    // Tested before "effect", so a layer with both attributes gets only the sparkles.
    if (element->GetAttribute("sparkles") != nullptr)
        return new Sparkles(sparklesOn, layer, GetVariables());
    if (element->GetAttribute("effect") == nullptr)
        return nullptr;
    SceneTools::SceneEffectBase* effect = SceneEffectsFactoryBase::CreateEffect(layer);
    // Layers without an "effect" attribute have already returned, so only a kind the base can't
    // make is logged.
    if (effect == nullptr)
        VelkorEngine::LogErrorW(L"Layer '" + VelkorEngine::ToWide(layer->GetPath()) + L"' defines unknown effect!");
    return effect;
}

} // namespace TheGame
