#pragma once
// Sub-animations that move a layer or change its window: movement along
// points (straight or on a spline), scaling through scale pairs, rotation
// between two angles about a pivot, following the mouse (pick, drop, put),
// and window settings. The child-scene kind has a file of its own.
#include "engine/core/Math.h"
#include "scene_tools/player/SceneAnimation.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VelkorEngine {
class AnimationControl;
class GUIWindow;
} // namespace VelkorEngine
namespace GameTools {
class Spline;
}

namespace SceneTools {

struct ScenePointWalkRecord;

// A walk along a point list, one animation-control frame per point; shared
// by the movement and scale kinds.
class PointWalk {
public:
    PointWalk();
    ~PointWalk();
    // Reads the "points" child (kept when absent); with instant only the
    // last point stays.
    void ReadPoints(const SceneSubAnimation& owner, const XMLNodeA* element, bool instant);
    // A new control placed `distance` along the path.
    void Start(float distance, float speed, bool loop, bool randomPosition);
    // Advances the control; returns the point reached.
    VelkorEngine::Vector2 Advance(float speed);

    const std::vector<VelkorEngine::Vector2>& GetPoints() const { return points; }
    // Puts in a new point list; the control and the segment stay.
    void SetPoints(std::vector<VelkorEngine::Vector2> list);
    // The segment control, null until a start on two points or more.
    const VelkorEngine::AnimationControl* GetControl() const { return control.get(); }
    void SetPaused(bool paused);
    // The points the current segment runs between.
    int32_t GetFromIndex() const { return fromIndex; }
    int32_t GetToIndex() const { return toIndex; }

    // The saved form: the control's range, the segment, the points and the
    // given speed.
    void Save(float speed, ScenePointWalkRecord& record) const;
    // Takes the saved points and segment; the control is made again only
    // for a path of two points or more.
    void Restore(const ScenePointWalkRecord& record);

private:
    std::vector<VelkorEngine::Vector2> points;
    std::unique_ptr<VelkorEngine::AnimationControl> control;
    int32_t fromIndex = 0;
    int32_t toIndex = 0;

    // The length of the current segment, kept until the segment changes.
    float SegmentLength();
    int32_t lengthFrom = -1;
    int32_t lengthTo = -1;
    float length = 0.0f;
};

class SceneMovementSubAnimation : public SceneSubAnimation {
public:
    SceneMovementSubAnimation(const SceneAnimationContext& context, int32_t kind);
    ~SceneMovementSubAnimation() override;
    void Update(float clock) override;
    void SetPaused(bool paused) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

    float GetSpeed() const { return speed; }
    const PointWalk& GetWalk() const { return walk; }
    // The spline through the points, while the walk follows one.
    const GameTools::Spline* GetSpline() const { return splineObject.get(); }

private:
    float speed = 0.0f;
    PointWalk walk;
    bool loop = true;
    bool spline = false;
    std::unique_ptr<GameTools::Spline> splineObject;
    float start = 0.0f;
    bool paused = false;
};

class SceneScaleSubAnimation : public SceneSubAnimation {
public:
    SceneScaleSubAnimation(const SceneAnimationContext& context, int32_t kind);
    void Update(float clock) override;
    void SetPaused(bool paused) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

    const PointWalk& GetWalk() const { return walk; }

private:
    float speed = 0.0f;
    PointWalk walk;
    bool loop = true;
    bool paused = false;
};

class SceneRotateSubAnimation : public SceneSubAnimation {
public:
    SceneRotateSubAnimation(const SceneAnimationContext& context, int32_t kind);
    void Update(float clock) override;
    void SetPaused(bool paused) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

private:
    float angleFrom = 0.0f;
    float angleTo = 0.0f;
    float start = 0.0f;
    VelkorEngine::Vector2 pivot;
    float speed = 0.0f;
    bool loop = true;
    bool paused = false;
};

class SceneFollowMouseSubAnimation : public SceneSubAnimation {
public:
    enum States : int32_t {
        None = 0,
        Picked = 1,
        Dropped = 2,
        Put = 3
    };

    SceneFollowMouseSubAnimation(const SceneAnimationContext& context, int32_t kind);
    void Update(float clock) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

private:
    int32_t state = None;
    // Travel with the saved state only.
    float spare[2] = {0.0f, 0.0f};
    VelkorEngine::Vector2 home;
    VelkorEngine::GUIWindow* homeWindow = nullptr;
    VelkorEngine::Vector2 offset;
    VelkorEngine::Vector2 dropStart;
    float progress = 0.0f;
    VelkorEngine::GUIWindow* topWindow = nullptr;

    // Moves the layer's window under `window`, keeping its place on screen.
    void MoveUnder(VelkorEngine::GUIWindow* window);
    // The home position in the top window's coordinates.
    VelkorEngine::Vector2 HomeInTopWindow() const;
};

class SceneWindowSubAnimation : public SceneSubAnimation {
public:
    using SceneSubAnimation::SceneSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
};

} // namespace SceneTools
