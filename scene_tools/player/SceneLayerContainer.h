#pragma once
// The layers of one scene: the layer tree read from "layers" with every
// layer's drawing depth, sprites and animation players, the path look-up the
// whole game uses, hit tests, the per-frame layer pass, the process-wide list
// of hovered layers, slider queries and the saved state of all layers.
#include "engine/core/Math.h"
#include "scene_tools/player/SceneLayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VelkorEngine {
class Camera;
class FileBinary;
class GUISlider;
class GUIWindow;
} // namespace VelkorEngine

namespace SceneTools {

class ScenePlayer;

// The layers under the cursor in all playing scenes, keyed by minus their
// absolute GUI layer: the first entry is the front-most.
class SceneHoverList {
public:
    static SceneHoverList& Instance();
    void RemovePlayer(const ScenePlayer* player);
    void Clear() { entries.clear(); }
    // Puts a player's hovered layer in at the given drawing depth (the
    // absolute GUI layer), in place of what another layer left there.
    void Set(int32_t absoluteLayer, SceneLayer* layer, ScenePlayer* player)
    {
        entries[-absoluteLayer] = {layer, player};
    }
    // The front-most entry's layer and player, nulls when none is hovered.
    std::pair<SceneLayer*, ScenePlayer*> Front() const
    {
        return entries.empty() ? std::pair<SceneLayer*, ScenePlayer*>{} : entries.begin()->second;
    }

private:
    std::map<int32_t, std::pair<SceneLayer*, ScenePlayer*>> entries;
};

// One layer state per layer, in container order; no count of its own.
class SceneLayerContainerState {
public:
    virtual ~SceneLayerContainerState() = default;
    virtual void Write(VelkorEngine::FileBinary& file) const;
    virtual void Read(VelkorEngine::FileBinary& file);
    std::vector<std::unique_ptr<SceneLayerState>> layers;
};

class SceneLayerContainer {
public:
    SceneLayerContainer(const GUITools::GUITextTool* texts, const XMLNodeA* root,
                        const GameTools::DataKeeper* resources, SceneVariableManager* variables,
                        VelkorEngine::GUIWindow* parentWindow);
    virtual ~SceneLayerContainer();
    SceneLayerContainer(const SceneLayerContainer&) = delete;
    SceneLayerContainer& operator=(const SceneLayerContainer&) = delete;

    void LoadLayers(const XMLNodeA* root);
    bool FinishLoading();
    void BindMaps(const XMLNodeA* root, SceneEventManager& events, const SceneAnimationContainer& animations);

    SceneLayer* FindLayer(const std::string& basePath, const std::string& path) const;
    std::size_t FindLayersByName(const std::string& name, std::vector<SceneLayer*>& out) const;
    std::size_t FindLayersByPathSubstring(const std::string& text, std::vector<SceneLayer*>& out) const;
    SceneLayer* GetLayerAtPoint(VelkorEngine::Vector2 point) const;
    void UpdateHoverList(ScenePlayer* player);
    std::string GetCursorName() const;
    void Advance();
    void SetPaused(bool paused);
    void SetCamera(VelkorEngine::Camera* camera);
    std::string GetSliderTick(const std::string& path) const;
    std::string GetSliderTickCount(const std::string& path) const;

    SceneLayerContainerState* CreateState() const;
    void SaveState(SceneLayerContainerState& state) const;
    void LoadState(const SceneLayerContainerState& state);

    const std::vector<std::unique_ptr<SceneLayer>>& GetLayers() const { return layers; }
    const std::vector<SceneLayer*>& GetTopLayers() const { return topLayers; }
    VelkorEngine::GUIWindow* GetOverlayWindow() const { return overlayWindow; }
    VelkorEngine::GUIWindow* GetLayerRootWindow() const { return layerRootWindow; }
    // The camera the layers are drawn with, once set.
    VelkorEngine::Camera* GetCamera() const { return camera; }
    // Whether the scene takes clicks and hovering at all; the game turns it
    // off while a screen covers the scene.
    bool AcceptsInput() const { return acceptsInput; }
    void SetAcceptsInput(bool accepts) { acceptsInput = accepts; }
    // Whether any layer was under the cursor at the last hover pass.
    bool AnyHovered() const { return anyHovered; }

    // Deepest layer nesting a scene may have.
    static constexpr int MaxDepth = 512;

private:
    const GameTools::DataKeeper* resources;
    const GUITools::GUITextTool* texts;
    SceneVariableManager* variables;
    std::vector<std::unique_ptr<SceneLayer>> layers;
    std::vector<SceneLayer*> topLayers;
    std::map<std::string, SceneLayer*> layersByPath;
    std::map<std::string, VelkorEngine::GUISlider*> slidersByPath;
    VelkorEngine::GUIWindow* layerRootWindow = nullptr;
    VelkorEngine::GUIWindow* overlayWindow = nullptr;
    std::string defaultCursor;
    VelkorEngine::Camera* camera = nullptr;
    std::size_t loadingPosition = 0;
    bool firstPassDone = false;
    bool anyHovered = false;
    bool acceptsInput = true;

    void LoadLayerTree(const XMLNodeA* element, SceneLayer* parent, const std::string& parentPath,
                       VelkorEngine::GUIWindow* window, int32_t base, int32_t& counter, int depth);
    VelkorEngine::GUISlider* FindSlider(const std::string& path) const;
};

// The layer under the cursor when the front-most hovered layer belongs to
// the player, else null.
SceneLayer* GetLayerUnderCursor(const ScenePlayer* player);

} // namespace SceneTools
