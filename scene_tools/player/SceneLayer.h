#pragma once
// One layer of a scene: a named, addressable sprite with its path, clock,
// animation player, cursor, drawing depth, optional replacement of its click
// area by another layer, snapping to its parent or the screen, a row layout
// of its children, event subscriptions and its saved visible state.
#include "scene_tools/player/SceneAnimation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VelkorEngine {
class FileBinary;
class GUIWindow;
} // namespace VelkorEngine
namespace GameTools {
class DataKeeper;
class Sprite2D;
} // namespace GameTools

namespace SceneTools {

class SceneEventManager;
class SceneLayerContainer;

enum SnapCode : int32_t {
    SnapNone = 0,
    SnapLeft = 1,  // top for the vertical codes
    SnapRight = 2, // bottom
    SnapLeftAbsolute = 3,
    SnapRightAbsolute = 4,
    SnapCenter = 5,
};

// The saved visible state of one layer.
class SceneLayerState {
public:
    SceneLayerState();
    virtual ~SceneLayerState();
    virtual void Write(VelkorEngine::FileBinary& file) const;
    // The name read must equal the name held and the values must be finite;
    // otherwise a FileError, as for any other misfit of the file.
    virtual void Read(VelkorEngine::FileBinary& file);

    std::string name;
    float clock = 0.0f;
    float alpha = 1.0f;
    bool visible = true;
    bool enabled = true;
    float position[2] = {0.0f, 0.0f};
    float scale[2] = {0.0f, 0.0f};
    std::string cursor;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t height = 0;
    bool flipped = false;
    float angle = 0.0f;
    float pivot[2] = {0.0f, 0.0f};
    std::string childSceneState;
    std::unique_ptr<SceneAnimationState> animation;
};

class SceneLayer {
public:
    SceneLayer(SceneLayer* parentLayer, const std::string& path, const XMLNodeA* element,
               const GameTools::DataKeeper* resources, VelkorEngine::GUIWindow* parentWindow, int32_t baseLayer);
    virtual ~SceneLayer();
    SceneLayer(const SceneLayer&) = delete;
    SceneLayer& operator=(const SceneLayer&) = delete;

    void CreateSprite();
    void BindExternalSelection(SceneLayerContainer& container);
    void SubscribeToMaps(SceneEventManager& events, const SceneAnimationContainer& animations,
                         const XMLNodeA* maps);
    void LayoutChildren();
    void ApplySnapping();

    VelkorEngine::GUIWindow* GetWindow() const;
    // The replacement window when there is one, else the own window.
    VelkorEngine::GUIWindow* GetTestWindow() const;
    bool IsMouseOver() const;
    // Notes the layer in the record of click receivers as having taken this
    // frame's click, under its window (a button layer is one receiver
    // whether its scene or its button takes the click).
    void NoteClickTaken() const;
    void SetEnabled(bool enabled);
    void SaveState(SceneLayerState& state) const;
    void LoadState(const SceneLayerState& state);
    // The window's depth: the base layer raised by the height, held to the
    // range of a depth whatever height a saved state or the content gave.
    int32_t Depth() const;

    const std::string& GetName() const { return name; }
    // The path from the scene's top layer, "/" between the names.
    const std::string& GetPath() const { return path; }
    const XMLNodeA* GetElement() const { return element; }
    GameTools::Sprite2D* GetSprite() const { return sprite.get(); }
    SceneLayer* GetParentLayer() const { return parentLayer; }
    const std::vector<SceneLayer*>& GetChildren() const { return children; }
    // The window that takes this layer's clicks in place of its own, if any.
    VelkorEngine::GUIWindow* GetReplacementWindow() const { return replacementWindow; }
    // The layer that shows the selection of this one, when another does.
    SceneLayer* GetSelectionOwner() const { return selectionOwner; }
    SceneAnimation* GetAnimation() const { return animation.get(); }
    void SetAnimation(std::unique_ptr<SceneAnimation> player) { animation = std::move(player); }
    bool IsCameraIgnored() const { return cameraIgnored; }
    // The height above the base layer (see Depth).
    int32_t GetHeight() const { return height; }
    void SetHeight(int32_t value) { height = value; }
    // The cursor shown over the layer.
    const std::string& GetCursor() const { return cursor; }
    void SetCursor(const std::string& cursorName) { cursor = cursorName; }
    // The layer's clock, which its animations play by.
    float GetClock() const { return clock; }
    void AdvanceClock(float step) { clock += step; }
    // "open" while the layer shows its child scene, else "close".
    const std::string& GetChildSceneState() const { return childSceneState; }
    void SetChildSceneState(const std::string& state) { childSceneState = state; }

private:
    std::string name;
    std::string path;
    const XMLNodeA* element = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    std::unique_ptr<GameTools::Sprite2D> sprite;
    VelkorEngine::GUIWindow* parentWindow = nullptr;
    SceneLayer* parentLayer = nullptr;
    std::vector<SceneLayer*> children;
    VelkorEngine::GUIWindow* replacementWindow = nullptr;
    SceneLayer* selectionOwner = nullptr;
    std::unique_ptr<SceneAnimation> animation;
    int32_t baseLayer = 0;
    int32_t height = 0;
    std::string cursor;
    float clock = 0.0f;
    bool cameraIgnored = false;
    int32_t hsnap = SnapNone;
    int32_t vsnap = SnapNone;
    int32_t childrenHsnap = SnapNone;
    int32_t childrenVsnap = SnapNone;
    std::string childSceneState = "close";
};

} // namespace SceneTools
