#pragma once
// The one way tests and the effects benchmark reach into an effect's private
// state, where the public face cannot arrange what they need: a flashlight's
// light put at a place directly (as the cursor or the scene variables would
// put it, without a shown layer), and an ember's emitter swapped for a
// recorder. Everything else is checked through the effects' accessors.
#include "scene_tools/player/Ember.h"
#include "scene_tools/player/Flashlight.h"

#include <memory>
#include <utility>

namespace SceneTools {

struct SceneEffectsTestPeer {
    static void PlaceLight(Flashlight& light, float x, float y)
    {
        light.lightX = x;
        light.lightY = y;
    }
    static void SetEmitter(Ember& ember, std::unique_ptr<EmberParticles::IEmberParticleEmitter> emitter)
    {
        ember.emitter = std::move(emitter);
    }
};

} // namespace SceneTools
