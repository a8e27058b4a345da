#pragma once
// The engine's notion of time: a millisecond clock, timers that accumulate
// scaled time, and the manager that owns them, measures every frame and
// applies the global time scale.
//
// Time is accumulated in double precision from integer microseconds, so a
// timer stays exact over any realistic run length (single precision can no
// longer add one millisecond once it holds about nine hours).
#include "engine/core/GlobalPointerHolder.h"

#include <cstdint>
#include <set>

namespace VelkorEngine {

// The clock in milliseconds, wrapping around at 2^32. Both resolutions read
// the same monotonic clock on this platform; the flag is kept for callers.
uint32_t GetTimeMs(bool highResolution);

class TimerManager;

// A timer, created only through TimerManager::CreateTimer.
class Timer {
public:
    // Brings the time up to date with the clock: unless paused, the time
    // advances by speed x the real time passed since the last update.
    void Update();
    // Update, then the time in seconds.
    double GetTime();
    // Update, then set the time in seconds.
    void SetTime(double seconds);
    // When the state changes: update first (so time up to now still
    // counts, or time spent paused does not), then set it.
    void SetPaused(bool pause);

    bool paused = false;
    bool highResolution = true;
    float speed = 1.0f;
    uint64_t lastClock = 0; // clock reading in microseconds at the last update
    double time = 0.0;      // seconds

private:
    friend class TimerManager;
    Timer(double startTime, bool highResolution);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
};

class TimerManager : public GlobalPointerHolder<TimerManager> {
public:
    TimerManager();
    virtual ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    // A new timer starting at `startTime` seconds, running at the global
    // time scale, owned by the manager.
    Timer* CreateTimer(double startTime, bool highResolution);
    // Removes and deletes a timer of this manager; anything else is ignored.
    void DestroyTimer(Timer* timer);
    // The frame step, first thing in every frame: measures frameTime
    // (scaled, never below one millisecond while time runs) and fps.
    // While the frame timer stands still (scale 0 or paused) it returns
    // after one real millisecond with a frame time of 0.
    void Update();
    // Sets the global time scale and the speed of every timer; time already
    // accumulated stays as measured at the old speed.
    void SetSpeed(float scale);
    // The frame timer's time in seconds.
    double GetTime();

    std::set<Timer*> timers;
    Timer* frameTimer = nullptr;
    float speed = 1.0f;
    int32_t fps = 0;
    int32_t frameCount = 0;
    double secondTime = 0.0;
    float frameTime = 0.0f;     // seconds, scaled
    double lastFrameTime = 0.0; // frame timer value at the end of the last frame
};

} // namespace VelkorEngine
