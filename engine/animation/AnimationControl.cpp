/*
 * Turns elapsed time into two neighbouring frame numbers and a blend weight. Update moves position
 * along the current range, wraps or stops it at the end, then maps it to frameA, frameB and blend.
 * Position is relative to the range, so changing the range id alone reinterprets the same number.
 * The frame outputs keep the latest result until the next Update or LoadState.
 */
#include "engine/animation/AnimationControl.h"

#include "engine/core/Math.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileBinary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VelkorEngine {

AnimationControl::AnimationControl(uint32_t frames, int32_t animationMode)
    : mode(animationMode), frameCount(frames == 0 ? 1 : frames)
{
    ranges[FullRange] = {0, frameCount - 1};
}

AnimationControl::~AnimationControl() = default;

void AnimationControl::SetRange(int32_t id, uint32_t first, uint32_t last)
{
    ranges[id] = {first, last};
}

std::pair<uint32_t, uint32_t> AnimationControl::GetCurrentRange() const
{
    auto it = ranges.find(currentRange);
    if (it != ranges.end())
        return it->second;
    return {0, frameCount - 1};
}

void AnimationControl::Update()
{
    const TimerManager* timers = TimerManager::instance;
    Update(timers != nullptr ? timers->frameTime : 0.0f);
}

void AnimationControl::Update(float frameTime)
{
    if (frameCount == 1)
        return;

    const auto [first, last] = GetCurrentRange();
    const bool reversed = first > last;
    const int64_t low = std::min(first, last);
    int64_t span = (reversed ? int64_t(first) - last : int64_t(last) - first) + 1;
    if (mode == 1 && (reversed || looping))
        span += 1;

    if (playing && !paused && speed > 0.0001f) {
        float step = speed * frameTime;
        if (oneFramePerUpdate)
            step = std::min(step, 1.0f);
        position += step;
    }
    // A position an owner or a saved state made unusable starts over.
    if (!std::isfinite(position))
        position = 0.0f;

    frameA = 0;
    frameB = 0;
    blend = 0.0f;

    const float n = float(span - 1);
    // A one-frame span gives n = 0, which would divide by zero and never leave the loop below, so
    // it takes the stopping branch even when looping. Otherwise, with n = 9, position 20 wraps to
    // 11 and then 2.
    if (looping && span != 1) {
        if (std::trunc(position) >= n) {
            // Whole laps at once when there are many (a long pause or a huge
            // stored position), so the loop below stays short.
            if (position / n > 64.0f)
                position = std::fmod(position, n);
            while (std::trunc(position) >= n)
                position -= n;
        }
    } else if (std::trunc(position) >= n) {
        playing = false;
        completed = true;
        position = n;
    }

    int64_t a = int64_t(std::trunc(position));
    int64_t b = a + 1;
    float weight = position - float(a);
    if (b >= span)
        b = a;
    // Backwards, the pair is mirrored and the weight inverted so that frameA stays the lower
    // frame. For range 9 to 5 at position 1.25, frames 1 and 2 become 7 and 8 with weight 0.75,
    // which is 9 - 1.25 = 7.75.
    if (reversed) {
        weight = 1.0f - weight;
        const int64_t oldA = a;
        a = span - 1 - b;
        b = span - 1 - oldA;
    }
    a += low;
    b += low;
    if (!interpolate)
        weight = 0.0f;
    // The extra step of mode 1 relies on this fallback: with 10 looping frames, position 9.5 gives
    // frames 9 and 10, and 10 becomes 0.
    frameA = (a < 0 || a >= int64_t(frameCount)) ? 0u : uint32_t(a);
    frameB = (b < 0 || b >= int64_t(frameCount)) ? 0u : uint32_t(b);
    blend = weight;
}

void AnimationControl::SetRandomPosition()
{
    const auto [first, last] = GetCurrentRange();
    const uint32_t length = first > last ? first - last : last - first;
    position = RandomUnit() * float(length);
}

void AnimationControl::SaveState(FileBinary& file) const
{
    // LoadState must read the same fields in the same order. The ranges, mode and pause flag are
    // not stored, so the owner has to supply them.
    WriteF32(file, speed);
    WriteF32(file, position);
    WriteBool(file, looping);
    WriteBool(file, interpolate);
    WriteBool(file, playing);
    WriteBool(file, completed);
    WriteI32(file, currentRange);
    WriteU32(file, frameA);
    WriteU32(file, frameB);
    WriteF32(file, blend);
}

void AnimationControl::LoadState(FileBinary& file)
{
    speed = ReadF32(file);
    position = ReadF32(file);
    looping = ReadBool(file);
    interpolate = ReadBool(file);
    playing = ReadBool(file);
    completed = ReadBool(file);
    currentRange = ReadI32(file);
    frameA = ReadU32(file);
    frameB = ReadU32(file);
    blend = ReadF32(file);
}

} // namespace VelkorEngine
