#include "scene_tools/player/SceneEffects.h"

namespace SceneTools {

SceneEffectBase* SceneEffectsFactoryBase::CreateEffect(SceneLayer*)
{
    // The effect kinds join the factory as they are built; until then no
    // "effect" text makes one.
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

} // namespace SceneTools
