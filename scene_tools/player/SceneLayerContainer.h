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
//
// Each scene enters its layers in its own hover pass, once a frame, so in a
// frame where the pointer moved the scenes that have not made their pass yet
// still hold entries for where the pointer was. A question about the
// front-most layer (CurrentFront) therefore first lets every such scene make
// its pass for this frame's pointer: one click, however quickly it follows
// the pointer's move, is answered by one scene only.
class SceneHoverList {
public:
    static SceneHoverList& Instance();
    // Takes the player's entries and its record out (the player is going).
    void RemovePlayer(const ScenePlayer* player);
    void Clear()
    {
        entries.clear();
        passes.clear();
    }
    // Starts a player's hover pass: its entries leave the list, and the
    // player is noted as the one that made the latest pass, for the pointer
    // at the given point.
    void BeginPass(ScenePlayer* player, VelkorEngine::Vector2 pointer);
    // Puts a player's hovered layer in at the given drawing depth (the
    // absolute GUI layer), in place of what another layer left there. While
    // scenes catch up with the pointer, an entry of a scene whose pass was
    // already made for this pointer is kept: that pass counts as the later.
    void Set(int32_t absoluteLayer, SceneLayer* layer, ScenePlayer* player);
    // The front-most entry's layer and player as the passes left them, nulls
    // when none is hovered.
    std::pair<SceneLayer*, ScenePlayer*> Front() const
    {
        return entries.empty() ? std::pair<SceneLayer*, ScenePlayer*>{} : entries.begin()->second;
    }
    // The front-most entry for the GUI's pointer of this frame: first every
    // scene whose last pass was made for another pointer position makes its
    // pass again (a scene that is not playing makes none and keeps its
    // entries), the least recently passed first.
    std::pair<SceneLayer*, ScenePlayer*> CurrentFront();

private:
    struct Pass {
        ScenePlayer* player = nullptr;
        VelkorEngine::Vector2 pointer;
    };
    std::map<int32_t, std::pair<SceneLayer*, ScenePlayer*>> entries;
    // One record per player that made a pass, the least recent first.
    std::vector<Pass> passes;
    // The players catching up with the pointer, while they do.
    std::vector<const ScenePlayer*> catchingUp;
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
    // Settles this frame's pointer on the buttons whose layers say
    // front_only="1": each counts as under the pointer only where it or a
    // layer inside it is the front-most layer under the pointer of all
    // scenes (and the scene takes input). Run before the scene's scripts.
    void SettleFrontOnlyButtons(const ScenePlayer* player) const;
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
    std::vector<SceneLayer*> frontOnlyButtons;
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

// The layer under the cursor when the front-most hovered layer (for this
// frame's pointer, SceneHoverList::CurrentFront) belongs to the player, else
// null.
SceneLayer* GetLayerUnderCursor(const ScenePlayer* player);

} // namespace SceneTools
