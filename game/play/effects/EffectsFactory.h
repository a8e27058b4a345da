#pragma once
// The game's effects factory: a layer with the attribute "sparkles" gets the
// game's sparkles (a particle effect that marks hidden objects and that the
// player can switch off in the difficulty settings); every "effect" kind
// goes to the scene player's own factory.
#include "scene_tools/player/SceneEffects.h"

#include <memory>

namespace SceneTools {
class Ember;
}

namespace TheGame {

// Sparkles over the layer's particle effect, running only while the layer
// is enabled and the player's setting allows sparkles on hidden objects.
class Sparkles : public SceneTools::SceneEffectBase {
public:
    // `sparklesOn` is the game logic's difficulty-derived flag, read every
    // frame; null counts as off.
    Sparkles(const bool* sparklesOn, SceneTools::SceneLayer* layer, SceneTools::SceneVariableManager* variables);
    ~Sparkles() override;

    void Update(bool paused) override;

    SceneTools::SceneLayer* layer = nullptr;
    const bool* sparklesOn = nullptr;
    std::unique_ptr<SceneTools::Ember> particles;
};

class EffectsFactory : public SceneTools::SceneEffectsFactoryBase {
public:
    EffectsFactory(const GameTools::DataKeeper* resources, SceneTools::SceneVariableManager* variables,
                   const bool* sparklesOn);
    ~EffectsFactory() override = default;

    SceneTools::SceneEffectBase* CreateEffect(SceneTools::SceneLayer* layer) override;

    const bool* sparklesOn = nullptr;
};

} // namespace TheGame
