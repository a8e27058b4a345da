#pragma once
// The step by which per-frame code advances its fades, flights and clocks.
#include "engine/core/TimerManager.h"

namespace VelkorEngine {

// The running timer manager's scaled frame time in seconds; 0 while no
// manager runs, so nothing advances without a clock.
inline float CurrentFrameTime()
{
    return TimerManager::instance != nullptr ? TimerManager::instance->frameTime : 0.0f;
}

} // namespace VelkorEngine
