#pragma once
// The saved records of the sub-animation kinds that carry more than the four
// base flags. Every record starts with the base record; the kinds add their
// own fields behind it. Numbers are little-endian, a bool is one byte.
#include "engine/core/Math.h"
#include "game_tools/video/VideoPlayerState.h"
#include "scene_tools/player/SceneAnimation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class AnimationControl;
}

namespace SceneTools {

// The playback of an animation control as a 27-byte record: f32 speed,
// f32 position, u8 loop, u8 interpolation, u8 playing, i32 range id,
// u32 frame, u32 next frame, f32 blend. The paused and completed flags are
// not kept: a restored control has both cleared.
struct SceneAnimationControlRecord {
    static constexpr uint32_t Size = 27;

    float speed = 0.0f;
    float position = 0.0f;
    bool loop = false;
    bool interpolation = false;
    bool playing = false;
    int32_t rangeId = -1;
    uint32_t frame = 0;
    uint32_t nextFrame = 0;
    float blend = 0.0f;

    void Write(VelkorEngine::FileBinary& file) const;
    void Read(VelkorEngine::FileBinary& file);
    void CopyFrom(const VelkorEngine::AnimationControl& control);
    void ApplyTo(VelkorEngine::AnimationControl& control) const;
};

// The part shared by the model and shader records: the control record, the
// current range (id, first, last) and the counted repetition.
struct SceneRangeRecord {
    SceneAnimationControlRecord control;
    int32_t rangeId = -1;
    int32_t first = 0;
    int32_t last = 0;

    // Copies the control and its current range.
    void CopyFrom(const VelkorEngine::AnimationControl& control);
    // Sets the stored range, starts it at position 0 and applies the record.
    void ApplyTo(VelkorEngine::AnimationControl& control) const;
};

class SceneFadeSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    float time = 0.0f;
    float alphaFrom = 1.0f;
    float alphaTo = 1.0f;
    bool loop = false;
    float start = 0.0f;
};

// Model and shader records have the same layout; `name` is the model name
// resp. the shader name.
class SceneModelSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    SceneRangeRecord range;
    bool countedLoop = false;
    uint32_t loopCount = 0;
    uint32_t loopsDone = 0;
    std::string name;
};

class SceneShaderSubAnimationState : public SceneModelSubAnimationState {};

// The base record, then the video player's record when the layer had a video
// player when the state was made.
class SceneVideoSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    std::unique_ptr<GameTools::VideoPlayerState> video;
};

// Shared by the movement and scale records: the segment control, the segment
// indexes, the speed and the points.
struct ScenePointWalkRecord {
    SceneRangeRecord range;
    uint32_t fromIndex = 0;
    uint32_t toIndex = 0;
    float speed = 0.0f;
    std::vector<VelkorEngine::Vector2> points;

    void WriteControlPart(VelkorEngine::FileBinary& file) const;
    void ReadControlPart(VelkorEngine::FileBinary& file);
    void WritePoints(VelkorEngine::FileBinary& file) const;
    // The count is bounded by the bytes left (8 per point).
    void ReadPoints(VelkorEngine::FileBinary& file);
};

class SceneMovementSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    bool spline = false;
    bool loop = false;
    ScenePointWalkRecord walk;
    float start = 0.0f;
};

class SceneScaleSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    bool loop = false;
    ScenePointWalkRecord walk;
    // Written and read back, never used.
    uint32_t spare = 0;
};

class SceneRotateSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    float angleFrom = 0.0f;
    float start = 0.0f;
    float angleTo = 0.0f;
    float pivot[2] = {0.0f, 0.0f};
    float speed = 0.0f;
    bool loop = false;
};

class SceneFollowMouseSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    int32_t state = 0;
    float spare[2] = {0.0f, 0.0f};
    float home[2] = {0.0f, 0.0f};
    float offset[2] = {0.0f, 0.0f};
    float dropStart[2] = {0.0f, 0.0f};
    float progress = 0.0f;
};

// Text labels and edit boxes. The text is kept only with `storeText`, as
// u32 n and n + 1 UTF-16 units.
class SceneTextLabelSubAnimationState : public SceneSubAnimationState {
public:
    void Write(VelkorEngine::FileBinary& file) const override;
    void Read(VelkorEngine::FileBinary& file) override;

    float typingTime = 0.0f;
    float typingElapsed = 0.0f;
    bool storeText = false;
    std::wstring text;
};

} // namespace SceneTools
