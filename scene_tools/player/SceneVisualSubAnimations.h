#pragma once
// Sub-animations that change how a layer looks: the fade of its alpha (and
// colour), frame animations of its model or of a private model copy that
// moves the layer, frame animations of a private shader copy, and play,
// pause and stop commands to the layer's video player.
#include "scene_tools/player/SceneAnimation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class AnimationControl;
class Model;
} // namespace VelkorEngine
namespace GameTools {
class VideoPlayer;
}

namespace SceneTools {

class SceneFadeSubAnimation : public SceneSubAnimation {
public:
    SceneFadeSubAnimation(const SceneAnimationContext& context, int32_t kind);
    void Update(float clock) override;
    void SetPaused(bool paused) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

    // The clock at which the fade starts.
    float GetStart() const { return start; }

private:
    float time = 0.0f;
    float alphaFrom = 1.0f;
    float alphaTo = 1.0f;
    bool loop = false;
    bool paused = false;
    float start = 0.0f;
};

// Repetition by count shared by the model, shader and video kinds.
class CountedLoop {
public:
    bool IsCounted() const { return counted; }
    // Plays asked for, and plays ended so far.
    uint32_t GetCount() const { return count; }
    uint32_t GetDone() const { return done; }
    // The clock of the last update while counted.
    float GetLastClock() const { return lastClock; }

    // Repeats by the kind's own flag: plays are no longer counted.
    void StopCounting() { counted = false; }
    // Counts `plays` plays from none.
    void StartCounting(uint32_t plays)
    {
        counted = true;
        count = plays;
        done = 0;
    }
    // A play ended: true while plays remain.
    bool EndPlay() { return ++done < count; }
    void SetLastClock(float clock) { lastClock = clock; }
    // What a saved state holds, with the clock the repetition restarts from.
    void Restore(bool isCounted, uint32_t plays, uint32_t playsDone, float clock)
    {
        counted = isCounted;
        count = plays;
        done = playsDone;
        lastClock = clock;
    }

private:
    bool counted = false;
    uint32_t count = 0;
    uint32_t done = 0;
    float lastClock = 0.0f;
};

class SceneModelSubAnimation : public SceneSubAnimation {
public:
    SceneModelSubAnimation(const SceneAnimationContext& context, int32_t kind);
    ~SceneModelSubAnimation() override;
    void Update(float clock) override;
    void SetPaused(bool paused) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

    // The copy's control, else the control of the sprite window's model.
    VelkorEngine::AnimationControl* GetControl() const;
    // The layer's private model copy, while the kind moves the layer by it.
    VelkorEngine::Model* GetModelCopy() const { return modelCopy.get(); }
    const CountedLoop& GetLoops() const { return loops; }

private:
    std::unique_ptr<VelkorEngine::Model> modelCopy;
    std::string modelName;
    CountedLoop loops;

    bool CopyHasBones() const;
    void MoveLayerByCopy();
};

class SceneShaderSubAnimation : public SceneSubAnimation {
public:
    SceneShaderSubAnimation(const SceneAnimationContext& context, int32_t kind);
    void Update(float clock) override;
    void SetPaused(bool paused) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

    // The sprite's frame animation control.
    VelkorEngine::AnimationControl* GetControl() const;

private:
    CountedLoop loops;
    std::string shaderName;
};

class SceneVideoSubAnimation : public SceneSubAnimation {
public:
    SceneVideoSubAnimation(const SceneAnimationContext& context, int32_t kind);
    void Update(float clock) override;
    void SetPaused(bool paused) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

    GameTools::VideoPlayer* GetPlayer() const;

private:
    CountedLoop loops;
};

// A speed value: one number, or two separated by a space for a random value
// between them. With `resolveFirst` a variable reference is resolved before
// the text is tested for a space, otherwise after.
void ReadSpeedValue(const SceneSubAnimation& owner, const char* text, bool resolveFirst, float& out);

} // namespace SceneTools
