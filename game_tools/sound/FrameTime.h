#pragma once
// The frame timer as the sound catalogue and the music box read it. Without a
// timer manager the time is 0 and a frame takes no time, so nothing fades or
// ends.
#include "engine/core/TimerManager.h"

namespace GameTools::SoundFrameTime {

// The frame timer's time, in seconds.
inline double Now()
{
    auto* timers = VelkorEngine::TimerManager::instance;
    return timers != nullptr ? timers->GetTime() : 0.0;
}

// The length of the current frame, in seconds.
inline float Step()
{
    auto* timers = VelkorEngine::TimerManager::instance;
    return timers != nullptr ? timers->frameTime : 0.0f;
}

} // namespace GameTools::SoundFrameTime
