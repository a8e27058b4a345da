#pragma once
// The base of every widget: a node of the GUI tree (parent and ordered
// children, not owned), an optional model drawn by the model manager (a
// textured unit quad, or a copy of an existing model), and a hit test run once
// per frame by the GUI manager's input pass.
//
// Coordinates are GUI units: x to the right, y upward. A window's position is
// the lower-left corner of its rectangle relative to its parent; its size
// extends right and up from there. A root window has depth -175; a child's
// depth is its parent's depth minus layer x 0.01, and a smaller depth is drawn
// in front.
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace VelkorEngine {

class Camera;
class ClipRegion;
class Model;
class ShaderDescriptor;

// Depth of every root window.
constexpr float kGUIRootDepth = -175.0f;
// Depth step of one layer.
constexpr float kGUILayerStep = 0.01f;
// Alpha at or below which a window counts as fully transparent.
constexpr float kGUIAlphaThreshold = 0.0001f;

class GUIWindow {
public:
    // Every argument may be null. With a source model the window draws a
    // copy of it (its size then scales the model); else with a descriptor a
    // unit quad of that material; else nothing.
    GUIWindow(Camera* camera, GUIWindow* parent, Vector2 position, Vector2 size, const Model* sourceModel,
              const ShaderDescriptor* descriptor);
    // Detaches from the parent, turns the children into roots and deletes
    // the model (the clip region is not owned).
    virtual ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Hit test of the input pass. The result says whether the window took
    // part (visible, enabled, not transparent), not whether it is hovered.
    virtual bool ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed);
    // The same test without the clip region.
    virtual bool ProcessMouseUnclipped(Vector2 cursorPoint, bool buttonDown, bool buttonPressed);
    virtual void SetPosition(Vector2 newPosition);
    virtual void SetSize(Vector2 newSize);
    virtual void SetLayer(int32_t newLayer);
    virtual void SetCamera(Camera* newCamera);
    virtual void SetClipRegion(ClipRegion* region);
    virtual void UpdateVisible();
    virtual void UpdateEnabled();
    // Sets the enabled flag and refreshes the subtree, only when the flag
    // changes: the engine and the game refresh every change of the flag where
    // they make it, so a window whose flag stays holds its subtree's state
    // already. For callers that set the same state every frame.
    void SetEnabled(bool value);
    virtual void UpdateAlpha();

    // Null makes the window a root.
    void SetParent(GUIWindow* newParent);
    void RemoveChild(GUIWindow* child);
    // Sum of the positions of all ancestors; (0, 0) for a root.
    Vector2 GetParentPosition() const;
    // Own layer plus the absolute layer of the parent.
    int32_t GetAbsoluteLayer() const;
    // The rectangle test without camera, zoom or clip region (strict edges).
    bool IsPointInside(Vector2 point) const;
    // Whether the input pass's hit test would find the window under `point`
    // now (shown, enabled, not transparent, inside its rectangle and clip
    // region), without touching its hover state.
    bool TakesPointerAt(Vector2 point) const;
    // Whether the window is drawn under `point` now (shown, not transparent,
    // inside its rectangle and clip region), enabled or not: a disabled
    // control still covers what lies beneath it.
    bool ShowsAt(Vector2 point) const;
    // Per-frame model update of the refresh pass; false (and nothing done)
    // while the window is effectively hidden.
    bool UpdateModel();
    void SetColor(float r, float g, float b, float a);
    void SetAlpha(float newAlpha);
    // Returns the new alpha.
    float ChangeAlpha(float delta);
    // Texture-coordinate edits of the window's quad; no effect without model.
    void FlipHorizontal();
    void FlipVertical();
    void RotateTexture90(bool direction);
    // Rebuilds the boxes of the clip regions this subtree owns.
    void UpdateClipBoxes();

    bool visible = true;
    bool effectiveVisible = true;
    bool enabled = true;
    bool effectiveEnabled = true;
    Vector2 position;
    Vector2 size;
    GUIWindow* parent = nullptr;
    std::vector<GUIWindow*> children;
    Camera* camera = nullptr;
    int32_t layer = 1;
    float depth = kGUIRootDepth;
    bool hover = false;
    bool over = false;
    bool hoverKept = false;
    int32_t clickPriority = 0;
    Vector2 cursor;
    bool hasCustomMatrix = false;
    Matrix4 customMatrix;
    bool rectangleFromSize = true;
    Model* model = nullptr;
    ClipRegion* clipRegion = nullptr;
    float alpha = 1.0f;
    float effectiveAlpha = 1.0f;
    float appliedAlpha = 1.0f;
    float modelExtent[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bool modal = false;
    // Whether the window takes a click wherever it lands, not only over its
    // rectangle (a running dialog, moved on by a click anywhere). The GUI's
    // double-click rule reads it: such a window would take every press while
    // it shows, and it stays the receiver of a click while it fades from one
    // of its lines to the next.
    bool takesClicksAnywhere = false;
    // Whether the pointer is kept from the window and everything under it
    // while it stays shown and enabled: a paused level lies under the pause
    // menu, its windows drawn as they are but hit by nothing. Enabling is
    // the content's own state (what a scene shows as open or shut), which a
    // pause must not change.
    bool pointerShut = false;
    // Whether this window or one of its ancestors keeps the pointer out.
    bool IsPointerShut() const;
    // The model's transform before any window placement.
    Matrix4 modelBaseTransform;

protected:
    bool HitTest(Vector2 cursorPoint, bool withClip);
    // The hit test's reckoning: false when the window takes no part (hidden,
    // transparent, or disabled where `needEnabled`); else `mapped` is the pointer in the window's
    // camera space and `inside` whether it lies over the window.
    bool Reach(Vector2 cursorPoint, bool withClip, Vector2& mapped, bool& inside, bool needEnabled = true) const;
    // The rectangle of step "without a custom matrix", in absolute units.
    void GetRectangle(Vector2& minimum, Vector2& maximum) const;
    void ShowModel(bool show);
    void SetModelDepth();
};

// The window's position plus its parent position; (0, 0) for null.
Vector2 GetWindowAbsolutePosition(const GUIWindow* window);

} // namespace VelkorEngine
