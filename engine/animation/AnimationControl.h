#pragma once
// The frame clock of everything that plays numbered frames (model vertex
// frames and keyframes, animated material layers, particle systems, scene
// animations). Each Update turns the frame time into a pair of neighbouring
// frames and the weight of the second, inside the frame range chosen by id.
// Owners set the flags, speed, position and range id directly; to play
// range r from its start: currentRange = r, position = 0, completed = false,
// playing = true.
#include <cstdint>
#include <map>
#include <utility>

namespace VelkorEngine {

class FileBinary;

class AnimationControl {
public:
    // Size of the saved playback state.
    static constexpr uint32_t StateSize = 28;
    // The range every control has: the whole animation.
    static constexpr int32_t FullRange = -1;

    // mode 1: a looping or reversed range gets one extra step past its end,
    // so a looping full range closes back onto frame 0. A frame count of 0
    // counts as 1.
    explicit AnimationControl(uint32_t frameCount, int32_t mode = 0);
    AnimationControl(const AnimationControl& other) = default;
    AnimationControl& operator=(const AnimationControl& other) = default;
    virtual ~AnimationControl();

    // Inserts or replaces a range; first > last plays backwards.
    void SetRange(int32_t id, uint32_t first, uint32_t last);
    // The range under the current id; an id without a range plays the whole
    // animation.
    std::pair<uint32_t, uint32_t> GetCurrentRange() const;

    // Advances the position by speed x the timer manager's frame time (when
    // playing, not paused and faster than 0.0001 frames per second), wraps
    // or stops it at the range's end, and derives frameA, frameB and blend.
    void Update();
    // The same with the frame time given in seconds.
    void Update(float frameTime);

    // A uniform position between 0 and the current range's length (last
    // frame - first frame), from the shared random generator.
    void SetRandomPosition();

    // The 28-byte playback state: f32 speed, f32 position, u8 looping,
    // u8 interpolate, u8 playing, u8 completed, i32 range id, u32 frame A,
    // u32 frame B, f32 blend. Raise the file's errors.
    void SaveState(FileBinary& file) const;
    void LoadState(FileBinary& file);

    int32_t mode = 0;
    uint32_t frameCount = 1;
    float speed = 0.0f;    // frames per second
    float position = 0.0f; // frames from the start of the current range
    bool looping = false;
    bool interpolate = true; // off: blend is always 0
    bool playing = false;
    bool paused = false;    // while set the position does not advance
    bool completed = false; // a non-looping play reached its end
    int32_t currentRange = FullRange;
    uint32_t frameA = 0; // current frame
    uint32_t frameB = 0; // next frame
    float blend = 0.0f;  // weight of frame B
    std::map<int32_t, std::pair<uint32_t, uint32_t>> ranges;
    bool oneFramePerUpdate = false; // caps each advance at one frame
};

} // namespace VelkorEngine
