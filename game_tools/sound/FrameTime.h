#pragma once
// The frame timer as the sound catalogue and the music box read it. Without a
// timer manager the time is 0 and a frame takes no time
// (VelkorEngine::CurrentFrameTime), so nothing fades or ends.
#include "engine/core/FrameTime.h"
#include "engine/core/TimerManager.h"

namespace GameTools::SoundFrameTime {

// The frame timer's time, in seconds.
inline double Now()
{
    auto* timers = VelkorEngine::TimerManager::instance;
    return timers != nullptr ? timers->GetTime() : 0.0;
}

} // namespace GameTools::SoundFrameTime
