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
namespace VelkorEngine {
class GUIWindow;
class Texture2D;
} // namespace VelkorEngine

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
    // The effect named by the layer's "effect" attribute (compared exactly),
    // or null for a name this factory does not make.
    virtual SceneEffectBase* CreateEffect(SceneLayer* layer);

protected:
    // What the effects read their pictures from and bind their variables in;
    // a game's factory hands them to the effects it makes.
    const GameTools::DataKeeper* GetResources() const { return resources; }
    SceneVariableManager* GetVariables() const { return variables; }

private:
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

    // The effects by their text; equal texts in insertion order.
    const std::multimap<std::string, std::unique_ptr<SceneEffectBase>>& GetEffects() const { return effects; }

private:
    std::multimap<std::string, std::unique_ptr<SceneEffectBase>> effects;
};

// Shared steps of the effects that show a picture in a window of their own.

// A layer window counts as shown while its effective alpha is at least this.
constexpr float kEffectVisibleAlpha = 0.0001f;

// The layer's window is shown (not faded out below the threshold).
bool IsEffectWindowShown(const VelkorEngine::GUIWindow* window);

// Puts a copy of a one-texture material over `texture` (registered under
// `textureName`) on the window's model with alpha blending (source alpha,
// inverse source alpha). The texture reference passes to the material.
void SetWindowTexture(VelkorEngine::GUIWindow* window, const std::string& textureName,
                      VelkorEngine::Texture2D* texture);

} // namespace SceneTools
