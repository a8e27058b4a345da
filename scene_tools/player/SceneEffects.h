#pragma once
// Live effects that scene layers carry by their "effect" attribute. The
// scene's factory makes them while the scene loads; the effects manager owns
// them and updates each once per playing frame.
#include <map>
#include <memory>
#include <string>

namespace GameTools {
class DataKeeper;
}

namespace SceneTools {

class SceneLayer;
class SceneVariableManager;

class SceneEffectBase {
public:
    virtual ~SceneEffectBase() = default;
    virtual void Update(bool /*paused*/) {}
};

class SceneEffectsFactoryBase {
public:
    SceneEffectsFactoryBase(const GameTools::DataKeeper* resources, SceneVariableManager* variables)
        : resources(resources), variables(variables)
    {
    }
    virtual ~SceneEffectsFactoryBase() = default;
    // The effect named by the layer's "effect" attribute, or null for a name
    // this factory does not make.
    virtual SceneEffectBase* CreateEffect(SceneLayer* layer);

    const GameTools::DataKeeper* resources;
    SceneVariableManager* variables;
};

class SceneEffectsManager {
public:
    SceneEffectsManager() = default;
    virtual ~SceneEffectsManager() = default;
    SceneEffectsManager(const SceneEffectsManager&) = delete;
    SceneEffectsManager& operator=(const SceneEffectsManager&) = delete;

    // Takes the effect; equal texts keep their insertion order.
    void AddEffect(SceneEffectBase* effect, const std::string& text);
    // Every effect in text order.
    void Update(bool paused);

    std::multimap<std::string, std::unique_ptr<SceneEffectBase>> effects;
};

} // namespace SceneTools
